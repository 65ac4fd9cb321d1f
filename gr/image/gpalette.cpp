#include "gr/image/gpalette.h"

bool gPalette::Create(std::vector<gPaletteEntry> newEntries) {
    Delete();
    if (newEntries.empty() || newEntries.size() > kMaxEntries) return false;
    entries = std::move(newEntries);
    valid = true;
    return true;
}

bool MakePalette(gPalette& palette, int count, const uint32_t colours[]) {
    if (count <= 0 || !colours) {
        palette.Delete();
        return false;
    }
    std::vector<gPaletteEntry> e(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) e[size_t(i)] = gPaletteEntry::FromColorRef(colours[i]);
    return palette.Create(std::move(e));
}

// Truecolour screens have no fixed system entries; an image still needs a
// palette, so it gets the 256 colours an 8-bit display would show: red and
// green in 3 bits, blue in 2.
bool MakeSystemPalette(gPalette& palette) {
    std::vector<gPaletteEntry> e(256);
    for (int i = 0; i < 256; ++i) {
        int r = (i >> 5) & 7, g = (i >> 2) & 7, b = i & 3;
        e[size_t(i)] = {uint8_t(r * 255 / 7), uint8_t(g * 255 / 7), uint8_t(b * 255 / 3), 0};
    }
    return palette.Create(std::move(e));
}

bool DeletePalette(gPalette& palette) {
    bool had = palette.valid;
    palette.Delete();
    return had;
}

bool IsPaletteValid(const gPalette& palette) { return palette.valid; }

bool CopyPalette(gPalette& dst, const gPalette& src) {
    if (!src.valid) return false;
    if (&dst == &src) return true;
    return dst.Create(src.entries);
}

int GetPaletteSize(const gPalette& palette) { return palette.valid ? int(palette.entries.size()) : 0; }
