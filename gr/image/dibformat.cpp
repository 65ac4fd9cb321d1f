/*
 * Turns packed bitmap blocks, and the bitmap files that wrap them, into checked layouts and
 * converts between blocks and QImage. ParseHeader validates the header and works out where table
 * and pixels start; Parse adds the test that the pixel bytes are present, and the readers, writers
 * and ToImage index the block only after it succeeds. CreateBlock makes a new block whose header
 * fits the same rules, and FromImage fills one. Blocks store the bottom row first while QImage
 * starts at the top, so both conversions flip the rows. Nothing is shared between calls; failures
 * come back as false, nullopt or a null image.
 */
#include "gr/image/dibformat.h"

#include <bit>
#include <cstring>
#include <new>

#include "gr/image/gdib.h"

namespace dib {

namespace {

// ParseHeader reads the same field offsets, up to byte 35, for each of these sizes.
bool KnownInfoHeaderSize(uint32_t size) {
    // The information header and its later, longer forms.
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// Uncompressed data passes at any depth because ParseHeader has already limited the depth to its
// own list.
bool CompressionSuitsDepth(uint32_t compression, uint16_t bits) {
    switch (compression) {
        case kRGB: return true;
        case kRLE8: return bits == 8;
        case kRLE4: return bits == 4;
        case kBitFields: return bits == 16 || bits == 32;
        default: return false;
    }
}

// One colour channel out of a bit-field pixel, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    // The mask moved down to bit 0, which is the largest raw value the channel can hold; 0 marks
    // an empty mask.
    uint64_t max = 0;

    // An empty mask keeps shift at 0, since countr_zero would give 32 and shifting a 32-bit value
    // that far is undefined.
    explicit Channel(uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    // Scales by 255 / max in 64 bits, as a wide mask times 255 overflows 32. With mask 0x7C00 the
    // shift is 10 and max 31, so raw 31 gives 255 and raw 16 gives 131. An empty mask yields 0
    // instead of dividing by zero.
    int Get(uint32_t v) const { return max ? int(uint64_t((v & mask) >> shift) * 255 / max) : 0; }
};

// Run-length data into one index per pixel (row 0 is the bottom row).
// Pixels past the right edge are dropped, and decoding stops at the end of
// the data or above the top row.
void DecodeRLE(const uint8_t* p, size_t n, bool four, int w, int h, std::vector<uint8_t>& idx) {
    // 64-bit, as moves add to both without a bounds test; put and the loop conditions do the
    // testing.
    int64_t x = 0, y = 0;
    size_t pos = 0;
    auto put = [&](uint8_t v) {
        if (x < w && y < h) idx[size_t(y) * size_t(w) + size_t(x)] = v;
        ++x;
    };
    while (pos + 2 <= n && y < h) {
        uint8_t a = p[pos], b = p[pos + 1];
        pos += 2;
        if (a > 0) {
            // A run of a pixels. In the 4-bit form the two halves of b alternate, high half first:
            // a = 3 and b = 0x5A give 5, 10, 5.
            for (int i = 0; i < a && x < w; ++i) put(four ? uint8_t((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            continue;
        }
        if (b == 0) {  // end of line
            x = 0;
            ++y;
        } else if (b == 1) {  // end of picture
            break;
        } else if (b == 2) {  // move right and up
            // The distances are unsigned, so a move never goes left or down. Skipped pixels keep
            // the index idx was filled with.
            if (pos + 2 > n) break;
            x += p[pos];
            y += p[pos + 1];
            pos += 2;
        } else {  // b literal pixels, padded to a whole word
            // Five 4-bit literals take 3 bytes and are padded to 4; three 8-bit literals also take
            // 3 and are padded to 4.
            size_t bytes = four ? (size_t(b) + 1) / 2 : b;
            size_t padded = (bytes + 1) & ~size_t(1);
            // Tests the real bytes, not the padding, so a last run without its pad byte still
            // decodes. pos may then pass n, which ends the loop.
            if (pos + bytes > n) break;
            for (int i = 0; i < b && x < w; ++i) {
                uint8_t v = four ? uint8_t((i & 1) ? (p[pos + size_t(i / 2)] & 0x0F) : (p[pos + size_t(i / 2)] >> 4))
                                 : p[pos + size_t(i)];
                put(v);
            }
            pos += padded;
        }
    }
}

}  // namespace

// A core header has no colours-used field, so clrUsed is ignored for it. A depth of 8 with clrUsed
// 0 gives 256, with clrUsed 20 gives 20. The result is not capped here; ParseHeader does that
// before calling.
uint32_t ColourCount(uint32_t headerSize, uint16_t bitCount, uint32_t clrUsed) {
    if (headerSize != kCoreHeaderSize && clrUsed != 0) return clrUsed;
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

std::optional<Layout> ParseHeader(const uint8_t* p, size_t n) {
    // Four bytes are enough to read the header size, which decides how many more are needed.
    if (!p || n < 4) return std::nullopt;
    Layout l;
    l.headerSize = U32(p);
    uint32_t clrUsed = 0;
    if (l.headerSize == kCoreHeaderSize) {
        if (n < kCoreHeaderSize) return std::nullopt;
        // Core sizes are unsigned 16-bit values, so they can't come out negative as those of the
        // longer headers can.
        l.width = int32_t(U16(p + 4));
        l.height = int32_t(U16(p + 6));
        l.planes = uint16_t(U16(p + 8));
        l.bitCount = uint16_t(U16(p + 10));
        l.compression = kRGB;
        l.entrySize = 3;
        if (l.bitCount != 1 && l.bitCount != 4 && l.bitCount != 8 && l.bitCount != 24) return std::nullopt;
    } else if (KnownInfoHeaderSize(l.headerSize)) {
        if (n < l.headerSize) return std::nullopt;
        l.width = int32_t(U32(p + 4));
        l.height = int32_t(U32(p + 8));
        l.planes = uint16_t(U16(p + 12));
        l.bitCount = uint16_t(U16(p + 14));
        l.compression = U32(p + 16);
        l.sizeImage = U32(p + 20);
        clrUsed = U32(p + 32);
        l.entrySize = 4;
        switch (l.bitCount) {
            case 1: case 4: case 8: case 16: case 24: case 32: break;
            default: return std::nullopt;
        }
        if (!CompressionSuitsDepth(l.compression, l.bitCount)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (l.planes != 1) return std::nullopt;
    // Top-down pictures (negative height) are refused with the empty ones.
    if (!IsImageSizeAllowed(l.width, l.height)) return std::nullopt;
    // Above 8 bits a table is optional, and 256 is the limit. With this cap ToImage's 256-entry
    // table holds any accepted table; a 4-bit block claiming 17 colours is refused.
    uint32_t maxColours = l.bitCount <= 8 ? (1u << l.bitCount) : 256u;
    if (clrUsed > maxColours) return std::nullopt;
    l.colourCount = ColourCount(l.headerSize, l.bitCount, clrUsed);

    size_t off = l.headerSize;
    if (l.compression == kBitFields) {
        // After a 40-byte header the three masks follow it; the longer
        // headers hold them.
        if (n < kInfoHeaderSize + 12) return std::nullopt;
        // Offset 40 serves both cases: it is the first byte after a 40-byte header and the mask
        // field inside a longer one. Only the first case moves the colour table, by 12 bytes.
        for (int i = 0; i < 3; ++i) l.masks[i] = U32(p + 40 + 4 * i);
        if (l.headerSize == kInfoHeaderSize) off += 12;
    }
    l.tableOffset = off;
    // An 8-bit block with a 40-byte header and a full table has its pixels at 40 + 256 x 4 = 1064.
    uint64_t bitsOffset = uint64_t(off) + uint64_t(l.colourCount) * l.entrySize;
    if (bitsOffset > n) return std::nullopt;
    l.bitsOffset = size_t(bitsOffset);
    // Counts everything up to the end of the input, so it can exceed what the picture needs.
    l.bitsSize = n - l.bitsOffset;
    l.stride = size_t(Stride(l.bitCount, uint64_t(l.width)));
    return l;
}

std::optional<Layout> Parse(const uint8_t* p, size_t n) {
    std::optional<Layout> l = ParseHeader(p, n);
    if (!l) return std::nullopt;
    // Run-length rows have no fixed length, so the header's image size is the only measure and
    // must be set. Otherwise rows are counted: 5 x 3 pixels at 24 bits have a stride of 16 and
    // need 48 bytes.
    if (l->IsRLE()) {
        if (l->sizeImage == 0 || l->sizeImage > l->bitsSize) return std::nullopt;
    } else if (uint64_t(l->stride) * uint64_t(l->height) > l->bitsSize) {
        return std::nullopt;
    }
    return l;
}

// The file bytes must not lie in block, which is emptied first and is left empty on every failure.
bool ReadBitmapFile(const uint8_t* file, size_t length, std::vector<uint8_t>& block) {
    block.clear();
    if (!file || length < kFileHeaderSize || file[0] != 'B' || file[1] != 'M') return false;
    const uint8_t* body = file + kFileHeaderSize;
    size_t bodySize = length - kFileHeaderSize;
    // Only the header is parsed here, because the pixels may lie elsewhere and a run-length size
    // may still need setting.
    std::optional<Layout> l = ParseHeader(body, bodySize);
    if (!l) return false;
    uint64_t offBits = U32(file + 10);
    uint64_t contiguous = kFileHeaderSize + uint64_t(l->bitsOffset);
    try {
        // An offset that points into the header or table, or past the end of the file, is ignored
        // and the pixels are taken to follow the table directly.
        if (offBits > contiguous && offBits <= length) {
            // A gap between the colour table and the pixels.
            block.reserve(l->bitsOffset + size_t(length - offBits));
            block.assign(body, body + l->bitsOffset);
            block.insert(block.end(), file + offBits, file + length);
        } else {
            block.assign(body, body + bodySize);
        }
    } catch (const std::bad_alloc&) {
        block.clear();
        return false;
    }
    if (l->IsRLE()) {
        // Measured on the rebuilt block, so a gap that was cut out isn't counted. If no bytes are
        // present the size becomes 0 and Parse refuses the block.
        size_t present = block.size() - l->bitsOffset;
        if (l->sizeImage == 0 || l->sizeImage > present) PutU32(block.data() + 20, uint32_t(present));
    }
    if (!Parse(block)) {
        block.clear();
        return false;
    }
    return true;
}

// The block changes only once all checks have passed. Bytes after the pixels are left out of
// blockBytes. For 5 x 3 pixels at 24 bits the block part is 40 + 48 = 88, the file size 102 and
// the pixel offset 54.
bool PrepareBitmapFile(std::vector<uint8_t>& block, uint8_t fileHeader[kFileHeaderSize], size_t& blockBytes) {
    std::optional<Layout> l = Parse(block);
    if (!l || l->headerSize != kInfoHeaderSize) return false;
    uint64_t pixels = l->IsRLE() ? l->sizeImage : uint64_t(l->stride) * uint64_t(l->height);
    uint64_t s = uint64_t(l->bitsOffset) + pixels;
    // The file header stores the total size in 32 bits, so a larger one can't be written.
    if (s > block.size() || s + kFileHeaderSize > 0xFFFFFFFFu) return false;
    if (!l->IsRLE()) PutU32(block.data() + 20, uint32_t(pixels));
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    PutU32(fileHeader + 2, uint32_t(s + kFileHeaderSize));
    PutU16(fileHeader + 6, 0);
    PutU16(fileHeader + 8, 0);
    PutU32(fileHeader + 10, uint32_t(kFileHeaderSize + l->bitsOffset));
    blockBytes = size_t(s);
    return true;
}

// Rounds up to the next depth CreateBlock can make; 16 and 32 both end at 24, and zero or less at
// 1.
int RaiseBitCount(int bits) {
    if (bits <= 1) return 1;
    if (bits <= 4) return 4;
    if (bits <= 8) return 8;
    return 24;
}

bool CreateBlock(std::vector<uint8_t>& block, int width, int height, int bitCount) {
    block.clear();
    if (!IsImageSizeAllowed(width, height)) return false;
    int bits = RaiseBitCount(bitCount);
    uint32_t colours = bits <= 8 ? (1u << bits) : 0u;
    uint64_t stride = Stride(uint64_t(bits), uint64_t(width));
    uint64_t image = stride * uint64_t(height);
    uint64_t size = kInfoHeaderSize + uint64_t(colours) * 4 + image;
    try {
        // Zeroing also clears the colours-used field, which makes the table full size, and leaves
        // the row padding zero for FromImage.
        block.assign(size_t(size), 0);
    } catch (const std::bad_alloc&) {
        block.clear();
        return false;
    }
    uint8_t* p = block.data();
    PutU32(p, kInfoHeaderSize);
    PutU32(p + 4, uint32_t(width));
    PutU32(p + 8, uint32_t(height));
    PutU16(p + 12, 1);
    PutU16(p + 14, uint32_t(bits));
    PutU32(p + 16, kRGB);
    PutU32(p + 20, uint32_t(image));
    return true;
}

QImage ToImage(const uint8_t* block, size_t size) {
    std::optional<Layout> lo = Parse(block, size);
    if (!lo) return QImage();
    const Layout& l = *lo;
    const int w = l.width, h = l.height;
    QImage img(w, h, QImage::Format_RGB32);
    if (img.isNull()) return QImage();

    // A pixel byte can name any of 256 entries while the block may have fewer, so the rest stay 0
    // and lookups need no test.
    QRgb table[256] = {};
    uint32_t entries = l.colourCount < 256 ? l.colourCount : 256;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = block + l.tableOffset + size_t(i) * l.entrySize;
        table[i] = qRgb(e[2], e[1], e[0]);
    }
    const uint8_t* bits = block + l.bitsOffset;

    if (l.IsRLE()) {
        std::vector<uint8_t> idx;
        try {
            // Pixels the run-length data skips or never reaches keep index 0 and so take the first
            // table colour.
            idx.assign(size_t(w) * size_t(h), 0);
        } catch (const std::bad_alloc&) {
            return QImage();
        }
        DecodeRLE(bits, l.sizeImage, l.compression == kRLE4, w, h, idx);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = idx.data() + size_t(h - 1 - y) * size_t(w);
            QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) dst[x] = table[src[x]];
        }
        return img;
    }

    const bool fields = l.compression == kBitFields;
    // Without bit fields a 16-bit pixel has five bits for each channel. These channels are used
    // only for 16-bit pixels and 32-bit ones with masks.
    const Channel r(fields ? l.masks[0] : (l.bitCount == 16 ? 0x7C00u : 0xFF0000u));
    const Channel g(fields ? l.masks[1] : (l.bitCount == 16 ? 0x03E0u : 0x00FF00u));
    const Channel b(fields ? l.masks[2] : (l.bitCount == 16 ? 0x001Fu : 0x0000FFu));
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bits + size_t(h - 1 - y) * l.stride;
        QRgb* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        switch (l.bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts by 7 - 2 =
                // 5.
                for (int x = 0; x < w; ++x) dst[x] = table[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                for (int x = 0; x < w; ++x) dst[x] = table[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)];
                break;
            case 8:
                for (int x = 0; x < w; ++x) dst[x] = table[src[x]];
                break;
            case 16:
                for (int x = 0; x < w; ++x) {
                    uint32_t v = U16(src + 2 * x);
                    dst[x] = qRgb(r.Get(v), g.Get(v), b.Get(v));
                }
                break;
            case 24:
                for (int x = 0; x < w; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
                break;
            case 32:
                // Plain 32-bit pixels are stored blue, green, red, and the fourth byte is ignored.
                if (!fields) {
                    for (int x = 0; x < w; ++x, src += 4) dst[x] = qRgb(src[2], src[1], src[0]);
                } else {
                    for (int x = 0; x < w; ++x) {
                        uint32_t v = U32(src + 4 * x);
                        dst[x] = qRgb(r.Get(v), g.Get(v), b.Get(v));
                    }
                }
                break;
        }
    }
    return img;
}

bool FromImage(const QImage& image, std::vector<uint8_t>& block) {
    block.clear();
    if (image.isNull() || !IsImageSizeAllowed(image.width(), image.height())) return false;
    QImage src = image;
    // Both formats hold a pixel as one QRgb, so they can be read without conversion; alpha is
    // dropped.
    if (src.format() != QImage::Format_RGB32 && src.format() != QImage::Format_ARGB32)
        src = image.convertToFormat(QImage::Format_RGB32);
    if (src.isNull()) return false;
    const int w = src.width(), h = src.height();
    if (!CreateBlock(block, w, h, 24)) return false;
    const size_t stride = size_t(Stride(24, uint64_t(w)));
    uint8_t* bits = block.data() + kInfoHeaderSize;
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        // d restarts from the stride for each row, which steps over the padding after the last
        // pixel.
        uint8_t* d = bits + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x, d += 3) {
            d[0] = uint8_t(qBlue(s[x]));
            d[1] = uint8_t(qGreen(s[x]));
            d[2] = uint8_t(qRed(s[x]));
        }
    }
    return true;
}

}  // namespace dib
