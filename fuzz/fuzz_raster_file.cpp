// A file opened as the picture dialog opens one: the filter table's content
// tests pick the codec, which loads the file; the picture then becomes a
// bitmap.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QImage>

#include "fuzz/fuzzsupport.h"
#include "gr/image/gfilter.h"
#include "gr/image/gpalette.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
fuzzing::ScratchFile* gFile = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::StartGui("fuzz_raster_file");
    fuzzing::CapPictures();
    RegisterStandardFilters();
    static fuzzing::ScratchFile file("input");
    gFile = &file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gFile->Write(data, size)) return 0;
    std::unique_ptr<gRaster> raster = CreateRasterForFile(gFile->Path());
    if (!raster || !raster->Load(gFile->Path())) return 0;
    QImage bitmap;
    gPalette palette;
    (void)raster->GetSize();
    raster->ToBitmap(bitmap, palette);
    QCoreApplication::processEvents();
    return 0;
}
