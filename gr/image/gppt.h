// The presentation codec. Only its content test exists so far; the filter
// makes no codec yet.
#pragma once

#include <string>

#include "gr/image/graster.h"

class gPPT : public gMultiRaster {
    SYS_DECLARE_DYNAMIC(gPPT, gMultiRaster)

    // A compound document whose root storage holds a stream named
    // "PowerPoint Document" or, failing that, "PP40".
    static bool IsPPTFile(const std::string& path);
};
