#include "gr/image/gppt.h"

#include "platform/compound/compoundfile.h"

bool gPPT::IsPPTFile(const std::string& path) {
    return plat::CompoundFile::HasRootStream(path, "PowerPoint Document") ||
           plat::CompoundFile::HasRootStream(path, "PP40");
}
