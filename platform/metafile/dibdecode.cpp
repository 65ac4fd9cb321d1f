/*
 * Decodes a bitmap, given as one block of header and colours and one block of pixels, into a
 * QImage. Header fields are read through a RecordView and held to fixed ranges before any size is
 * worked out from them. The accepted parts are then laid out in one buffer as a complete BMP file,
 * and Qt's loader does the actual decoding. Every refusal gives a null image, so callers need only
 * test isNull().
 */
#include <cstring>
#include <vector>

#include "platform/metafile/gdicontext.h"

namespace plat::mf {

namespace {
// Both limits are needed: two sides of 16384 would make 268 million pixels, while 16384 by 4096
// just meets kMaxPixels. At 32 bits that is 2^28 bytes, so the file size still fits the int passed
// to Qt.
constexpr int64_t kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(64) * 1024 * 1024;

// Writes low byte first whatever the host's byte order. The caller must make sure at + 3 lies
// inside v.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
    v[at + 2] = uint8_t(x >> 16);
    v[at + 3] = uint8_t(x >> 24);
}
}  // namespace

// The header is checked here and rewritten as a plain 40-byte one (newer
// header versions carry nothing the player uses but the bit masks); the
// pixels are then read by the toolkit's bitmap reader from a file image.
QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize) {
    if (!info || infoSize < 12) return {};
    RecordView h(info, infoSize);
    const uint32_t hs = h.U32(0);
    int64_t w, ht;
    uint32_t planes, bpp, compression = 0, used = 0;
    // The 12-byte header has unsigned 16-bit sides and no compression or colour count, so those
    // two stay 0.
    if (hs == 12) {
        w = h.U16(4);
        ht = h.U16(6);
        planes = h.U16(8);
        bpp = h.U16(10);
    } else if (hs >= 40 && hs <= infoSize) {
        w = h.I32(4);
        ht = h.I32(8);
        planes = h.U16(12);
        bpp = h.U16(14);
        compression = h.U32(16);
        used = h.U32(32);
    } else {
        return {};
    }
    if (!h.ok() || planes != 1) return {};
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
    switch (compression) {
        case 0: break;
        case 1: if (bpp != 8) return {}; break;
        case 2: if (bpp != 4) return {}; break;
        case 3: if (bpp != 16 && bpp != 32) return {}; break;
        default: return {};
    }
    // The height is held in 64 bits, so even the lowest 32-bit value can be negated.
    const int64_t absH = ht < 0 ? -ht : ht;
    if (w <= 0 || absH <= 0 || w > kMaxSide || absH > kMaxSide || w * absH > kMaxPixels) return {};
    if (compression != 0 && ht < 0) return {};  // compressed bitmaps are bottom-up only
    uint64_t colours = 0;
    if (bpp <= 8) {
        // A count of 0 means a full table: 256 colours at 8 bits.
        uint64_t full = uint64_t(1) << bpp;
        if (used > full) return {};
        colours = used ? used : full;
    } else if (used > 256) {
        return {};
    } else {
        colours = used;
    }
    const uint64_t entry = hs == 12 ? 3 : 4;
    const uint64_t masks = compression == 3 ? 12 : 0;
    // Masks follow a 40-byte header; newer headers hold them at the same
    // place, inside.
    const uint64_t maskAt = 40;
    // With a 40-byte header and masks the table starts at 52; with a 108-byte header it starts at
    // 108.
    const uint64_t tableAt = hs + (hs == 40 ? masks : 0);
    if (compression == 3 && !h.Has(maskAt, masks)) return {};
    if (!h.Has(tableAt, colours * entry)) return {};
    // Rows are padded to 4 bytes: 5 pixels at 24 bits need 15 bytes and take 16.
    const uint64_t stride = ((uint64_t(bpp) * uint64_t(w) + 31) / 32) * 4;
    if (!bits) return {};
    if (compression == 0 || compression == 3) {
        if (stride * uint64_t(absH) > bitsSize) return {};
        // Bytes after the last row are dropped.
        bitsSize = size_t(stride * uint64_t(absH));
    } else if (bitsSize == 0 || bitsSize > (size_t(1) << 28)) {
        return {};
    }

    // File header, 40-byte header, masks, colour table (4-byte entries),
    // pixels.
    const uint64_t table4 = colours * 4;
    const uint64_t offBits = 14 + 40 + masks + table4;
    std::vector<uint8_t> file(size_t(offBits) + bitsSize, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, uint32_t(file.size()));
    Put32(file, 10, uint32_t(offBits));
    Put32(file, 14, 40);
    Put32(file, 18, uint32_t(int32_t(w)));
    // A negative height is kept, so the loader still sees top-down rows.
    Put32(file, 22, uint32_t(int32_t(ht)));
    file[26] = 1;
    file[28] = uint8_t(bpp);
    Put32(file, 30, compression);
    Put32(file, 34, uint32_t(bitsSize));
    Put32(file, 46, uint32_t(colours));
    size_t at = 54;
    if (masks) {
        std::memcpy(&file[at], info + maskAt, size_t(masks));
        at += size_t(masks);
    }
    // Three-byte entries are widened to four here, the last byte written as 0.
    for (uint64_t i = 0; i < colours; ++i) {
        const uint8_t* e = info + tableAt + i * entry;
        file[at++] = e[0];
        file[at++] = e[1];
        file[at++] = e[2];
        file[at++] = 0;
    }
    std::memcpy(&file[at], bits, bitsSize);
    QImage img;
    if (!img.loadFromData(file.data(), int(file.size()), "BMP")) return {};
    return img;
}

}  // namespace plat::mf
