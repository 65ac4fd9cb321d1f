// Builds small compound documents in memory for the tests: a header, the
// FAT, the directory sectors, and DIFAT sectors when the FAT is long.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cfbtest {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint8_t kStorage = 1, kStream = 2, kRoot = 5;

struct Entry {
    std::string name;  // ASCII
    uint8_t type;
    uint32_t left = kNone, right = kNone, child = kNone;
};

struct Layout {
    uint16_t shift = 9;
    // Further FAT sectors (all free) after the directory; beyond 109 FAT
    // sectors in all, the rest are listed in DIFAT sectors.
    size_t extraFat = 0;
};

inline void Put16(std::vector<uint8_t>& v, size_t off, uint32_t x) {
    v[off] = uint8_t(x);
    v[off + 1] = uint8_t(x >> 8);
}
inline void Put32(std::vector<uint8_t>& v, size_t off, uint32_t x) {
    Put16(v, off, x & 0xFFFF);
    Put16(v, off + 2, x >> 16);
}

// Sector n starts at (n + 1) << shift. Sector 0 is the FAT, sectors 1..d
// the directory, then the extra FAT sectors and the DIFAT sectors.
inline std::vector<uint8_t> Build(const std::vector<Entry>& entries, Layout layout = {}) {
    const size_t ss = size_t(1) << layout.shift;
    const size_t perSector = ss / 128;
    const size_t perDifat = ss / 4 - 1;
    const size_t dirSectors = (entries.size() + perSector - 1) / perSector;
    std::vector<uint32_t> fats{0};
    for (size_t i = 0; i < layout.extraFat; ++i) fats.push_back(uint32_t(1 + dirSectors + i));
    const size_t inDifat = fats.size() > 109 ? fats.size() - 109 : 0;
    const size_t difatSectors = (inDifat + perDifat - 1) / perDifat;
    const size_t firstDifat = 1 + dirSectors + layout.extraFat;
    const size_t sectors = firstDifat + difatSectors;
    std::vector<uint8_t> f((sectors + 1) * ss, 0);
    for (size_t s = 1; s <= sectors; ++s)
        if (s - 1 > dirSectors) std::fill(f.begin() + std::ptrdiff_t(s * ss), f.begin() + std::ptrdiff_t((s + 1) * ss), 0xFF);
    static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i) f[size_t(i)] = sig[i];
    Put16(f, 24, 0x3E);
    Put16(f, 26, layout.shift == 12 ? 4 : 3);
    Put16(f, 28, 0xFFFE);
    Put16(f, 30, layout.shift);
    Put16(f, 32, 6);
    Put32(f, 44, uint32_t(fats.size()));
    Put32(f, 48, 1);  // first directory sector
    Put32(f, 56, 4096);
    Put32(f, 60, kEnd);
    Put32(f, 68, difatSectors ? uint32_t(firstDifat) : kEnd);
    Put32(f, 72, uint32_t(difatSectors));
    for (size_t i = 0; i < 109; ++i) Put32(f, 76 + 4 * i, i < fats.size() ? fats[i] : kNone);
    for (size_t d = 0; d < difatSectors; ++d) {
        size_t off = (firstDifat + d + 1) * ss;
        for (size_t i = 0; i < perDifat; ++i) {
            size_t k = 109 + d * perDifat + i;
            Put32(f, off + 4 * i, k < fats.size() ? fats[k] : kNone);
        }
        Put32(f, off + 4 * perDifat, d + 1 < difatSectors ? uint32_t(firstDifat + d + 1) : kEnd);
    }
    // The FAT of the first sectors.
    size_t fat = ss;
    for (size_t i = 0; i < ss / 4; ++i) Put32(f, fat + 4 * i, kNone);
    Put32(f, fat, kFatSect);
    for (size_t s = 1; s <= dirSectors; ++s) Put32(f, fat + 4 * s, s == dirSectors ? kEnd : uint32_t(s + 1));
    for (size_t s = 1 + dirSectors; s < sectors && s < ss / 4; ++s) Put32(f, fat + 4 * s, s < firstDifat ? kFatSect : kDifSect);
    // The directory.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        size_t off = (1 + i / perSector + 1) * ss + (i % perSector) * 128;
        for (size_t k = 0; k < e.name.size() && k < 31; ++k) Put16(f, off + 2 * k, uint8_t(e.name[k]));
        Put16(f, off + 64, uint32_t(2 * (e.name.size() + 1)));
        f[off + 66] = e.type;
        f[off + 67] = 1;
        Put32(f, off + 68, e.left);
        Put32(f, off + 72, e.right);
        Put32(f, off + 76, e.child);
        Put32(f, off + 116, kEnd);
    }
    return f;
}

// The offset of directory entry i in a file built with Build.
inline size_t EntryOffset(size_t i, Layout layout = {}) {
    const size_t ss = size_t(1) << layout.shift;
    return (1 + i / (ss / 128) + 1) * ss + (i % (ss / 128)) * 128;
}

}  // namespace cfbtest
