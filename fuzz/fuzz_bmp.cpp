// Bitmap files from other people: the reader, the conversion to a surface,
// the pixel accessor and the palette, under the sanitizers.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gr/image/dibformat.h"
#include "gr/image/gdib.h"

namespace {

const std::string& ScratchFile() {
    static const std::string path = [] {
        char dir[] = "/tmp/fuzz_bmp_XXXXXX";
        const char* made = ::mkdtemp(dir);
        return std::string(made ? made : "/tmp") + "/input.bmp";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The in-memory reader first, then the same bytes through the codec.
    std::vector<uint8_t> block;
    if (dib::ReadBitmapFile(data, size, block)) (void)dib::ToImage(block);

    {
        std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    gDIB d;
    if (!d.Load(ScratchFile())) return 0;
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
