// Logical palettes. On a truecolour surface a palette never changes a
// pixel; codecs fill and read it, and it travels with every picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct gPaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;

    // 0x00BBGGRR
    uint32_t ToColorRef() const { return red | (uint32_t(green) << 8) | (uint32_t(blue) << 16); }
    static gPaletteEntry FromColorRef(uint32_t c) {
        return {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
    }
    bool operator==(const gPaletteEntry&) const = default;
};

// "Holds a handle" is `valid`; a valid palette has 1 to 65535 entries.
struct gPalette {
    static constexpr uint16_t kVersion = 0x300;
    static constexpr size_t kMaxEntries = 0xFFFF;

    bool valid = false;
    std::vector<gPaletteEntry> entries;

    // Replaces the palette; false (and no handle) for 0 or too many entries.
    bool Create(std::vector<gPaletteEntry> newEntries);
    void Delete() {
        valid = false;
        entries.clear();
    }
};

// Free palette helpers; colours are 0x00BBGGRR.
bool MakePalette(gPalette& palette, int count, const uint32_t colours[]);
bool MakeSystemPalette(gPalette& palette);
bool DeletePalette(gPalette& palette);
bool IsPaletteValid(const gPalette& palette);
bool CopyPalette(gPalette& dst, const gPalette& src);
int GetPaletteSize(const gPalette& palette);
