// Compound documents from other people, read from a file as the
// presentation filter's content test reads them.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzzsupport.h"
#include "gr/image/gppt.h"
#include "platform/compound/compoundfile.h"

namespace {
fuzzing::ScratchFile* gFile = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static fuzzing::ScratchFile file("input.ppt");
    gFile = &file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gFile->Write(data, size)) return 0;
    plat::CompoundFile::HasRootStream(gFile->Path(), "PowerPoint Document");
    gPPT::IsPPTFile(gFile->Path());
    return 0;
}
