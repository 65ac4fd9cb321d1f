// The parts start-up creates once the document exists: the document with
// its client and the whiteboard view, shown in a plain window until the
// main frame takes its place.
#pragma once

#include <memory>

#include "app/ktappparts.h"

std::unique_ptr<CKTAppParts> CreateDocumentAppParts();
