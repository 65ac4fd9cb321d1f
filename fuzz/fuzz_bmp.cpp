// Bitmap files from other people: the reader, the conversion to a surface,
// the pixel accessor and the palette, under the sanitizers.
#include <cstdint>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "gr/image/dibformat.h"
#include "gr/image/gdib.h"

namespace {
fuzzing::ScratchFile* gFile = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::CapPictures();
    static fuzzing::ScratchFile file("input.bmp");
    gFile = &file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The in-memory reader first, then the same bytes through the codec.
    std::vector<uint8_t> block;
    if (dib::ReadBitmapFile(data, size, block)) (void)dib::ToImage(block);

    if (!gFile->Write(data, size)) return 0;
    gDIB d;
    if (!d.Load(gFile->Path())) return 0;
    QImage bitmap;
    gPalette palette;
    d.ToBitmap(bitmap, palette);
    d.PaletteFromImage(palette);
    d.PaletteToImage(palette);
    gDIBDevice dev(d);
    if (dev.IsValid()) {
        std::vector<int> row(size_t(dev.GetWidth()) + 2);
        for (int y = -1; y <= dev.GetHeight(); y += 1 + dev.GetHeight() / 8)
            dev.GetRow(-1 + (y & 1), y, int(row.size()), row.data());
    }
    uint8_t header[dib::kFileHeaderSize];
    size_t bytes = 0;
    std::vector<uint8_t> copy = d.GetHandle();
    dib::PrepareBitmapFile(copy, header, bytes);
    return 0;
}
