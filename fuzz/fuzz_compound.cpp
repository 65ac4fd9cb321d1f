// Compound documents from other people: the directory walk of the
// presentation content test.
#include <cstddef>
#include <cstdint>

#include "platform/compound/compoundfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::CompoundFile::HasRootStream(data, size, "PowerPoint Document");
    plat::CompoundFile::HasRootStream(data, size, "PP40");
    return 0;
}
