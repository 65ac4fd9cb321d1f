// Start-up's parts with the main frame: the document (behind the frame's
// document seam), its client and the frame with its panes.
#pragma once

#include <memory>

#include "app/ktappparts.h"

class CMainFrame;

std::unique_ptr<CKTAppParts> CreateMainFrameAppParts();

// The same with the application's document and panes; only where the
// document is part of the program (CreateMainFrameAppParts picks it then).
std::unique_ptr<CKTAppParts> CreateDocumentFrameParts();
