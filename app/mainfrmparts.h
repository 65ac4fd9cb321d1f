// Start-up's parts with the main frame: the document (behind the frame's
// document seam), its client and the frame with its panes.
#pragma once

#include <memory>

#include "app/ktappparts.h"

class CMainFrame;

std::unique_ptr<CKTAppParts> CreateMainFrameAppParts();
