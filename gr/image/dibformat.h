// The bytes of packed device-independent bitmaps and bitmap files: the one
// place that parses them. Every block a gDIB holds has passed ParseDIB, so
// the rest of the library may trust its layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>

namespace dib {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3;

struct Layout {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t colourCount = 0;  // entries in the colour table
    uint32_t entrySize = 0;    // 4 after a 40-byte header, 3 after a core one
    size_t tableOffset = 0;
    size_t bitsOffset = 0;
    size_t stride = 0;
    size_t bitsSize = 0;       // bytes present from bitsOffset on
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue for bit-field blocks

    bool IsRLE() const { return compression == kRLE8 || compression == kRLE4; }
};

// The header, the colour table and, for bit-field blocks, the masks;
// pixel bytes are not required yet. Refuses what the library cannot show
// safely: odd header sizes, planes other than 1, depths other than 1, 4, 8,
// 16, 24, 32, a compression that does not suit the depth, more colours than
// the depth allows, top-down or empty pictures and sizes beyond the caps.
std::optional<Layout> ParseHeader(const uint8_t* block, size_t size);
// ParseHeader, and the pixels are all there.
std::optional<Layout> Parse(const uint8_t* block, size_t size);
inline std::optional<Layout> Parse(const std::vector<uint8_t>& block) { return Parse(block.data(), block.size()); }

// The colour count the header alone gives (colours used, else 2^bits up to
// 8 bits, else 0).
uint32_t ColourCount(uint32_t headerSize, uint16_t bitCount, uint32_t clrUsed);
// ((bits x width + 31) / 32) x 4 in 64 bits.
inline uint64_t Stride(uint64_t bitCount, uint64_t width) { return ((bitCount * width + 31) / 32) * 4; }

// Takes a bitmap file apart: "BM", then the block. When the file header's
// pixel offset points past the colour table, the pixels are taken from
// there. A run-length block whose image size is missing or too large is
// given the size of the data that is there.
bool ReadBitmapFile(const uint8_t* file, size_t length, std::vector<uint8_t>& block);
// The 14-byte file header and the bytes of the block a bitmap file holds;
// only blocks with a 40-byte header are written. Sets the block's image
// size for uncompressed blocks, as the file format has it.
bool PrepareBitmapFile(std::vector<uint8_t>& block, uint8_t fileHeader[kFileHeaderSize], size_t& blockBytes);

// A new zeroed block with a 40-byte header.
bool CreateBlock(std::vector<uint8_t>& block, int width, int height, int bitCount);
// The bit count a block of this depth gets: 1, 4, 8 or 24.
int RaiseBitCount(int bits);

// The picture as a screen surface (Format_RGB32); null when the block is
// not usable.
QImage ToImage(const uint8_t* block, size_t size);
inline QImage ToImage(const std::vector<uint8_t>& block) { return ToImage(block.data(), block.size()); }
// A 24-bit block of the image's pixels.
bool FromImage(const QImage& image, std::vector<uint8_t>& block);

// Little-endian fields.
inline uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutU16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace dib
