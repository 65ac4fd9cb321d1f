/*
 * Checks the headers of enhanced and placeable metafiles and keeps a copy of just the bytes each
 * header claims, so playing and exporting work from one trimmed buffer. Bad input gives an empty
 * optional instead of an exception. Play picks the player by kind. EmfBytes returns an enhanced
 * metafile as it is; a placeable one it first plays onto a white image, which FromImage then
 * writes out by hand as a header, one bitmap record and an end record.
 */
#include "platform/metafile/metafile.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "platform/metafile/gdicontext.h"

namespace plat {

namespace {

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kEmfHeaderMin = 88;
constexpr int kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(64) * 1024 * 1024;

// At the full side of 16384 the other side may reach 4096, since 16384 x 4096 is exactly
// kMaxPixels. The limit also keeps the 32-bit size sums in FromImage from overflowing.
bool SizeAllowed(int64_t w, int64_t h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

std::optional<Metafile> Metafile::FromEmf(std::span<const uint8_t> bytes) {
    mf::RecordView h(bytes.data(), bytes.size());
    uint32_t type = h.U32(0), headerSize = h.U32(4), signature = h.U32(40), nBytes = h.U32(48);
    QRect bounds(QPoint(h.I32(8), h.I32(12)), QPoint(h.I32(16), h.I32(20)));
    // One ok() test covers all the reads above; data shorter than 52 bytes fails here.
    if (!h.ok() || type != 1 || signature != kEmfSignature) return std::nullopt;
    if (headerSize < kEmfHeaderMin || headerSize % 4 != 0 || headerSize > bytes.size()) return std::nullopt;
    if (nBytes < headerSize || nBytes > bytes.size()) return std::nullopt;
    // QRect's own width is right - left + 1; keep the header's corners.
    return Metafile(Kind::Enhanced, std::vector<uint8_t>(bytes.begin(), bytes.begin() + nBytes), bounds);
}

std::optional<Metafile> Metafile::FromPlaceableWmf(std::span<const uint8_t> bytes) {
    mf::RecordView h(bytes.data(), bytes.size());
    uint32_t key = h.U32(0);
    int64_t left = h.I16(6), top = h.I16(8), right = h.I16(10), bottom = h.I16(12);
    int64_t inch = h.U16(14);
    uint32_t headerWords = h.U16(24);
    uint64_t words = h.U32(28);
    if (!h.ok() || key != kPlaceableKey || inch == 0) return std::nullopt;
    const uint64_t length = words * 2;
    // ok() has already proved at least 32 bytes, so the subtraction of 22 cannot wrap.
    if (length < 18 || length > bytes.size() - 22 || headerWords < 9 || uint64_t(headerWords) * 2 > length)
        return std::nullopt;
    // With 1440 units per inch, a right edge of 2880 becomes 2880 * 96 / 1440 = 192 pixels.
    QRect bounds(QPoint(ClampInt(left * 96 / inch), ClampInt(top * 96 / inch)),
                 QPoint(ClampInt(right * 96 / inch), ClampInt(bottom * 96 / inch)));
    return Metafile(Kind::PlaceableWmf, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 22 + length), bounds);
}

std::optional<Metafile> Metafile::FromImage(const QImage& image) {
    if (image.isNull() || !SizeAllowed(image.width(), image.height())) return std::nullopt;
    QImage img = image.convertToFormat(QImage::Format_RGB32);
    const uint32_t w = uint32_t(img.width()), h = uint32_t(img.height());
    const uint32_t bitsSize = w * h * 4;
    // 80 bytes of record fields and a 40-byte bitmap header precede the pixels. A 2 x 1 image has
    // 8 pixel bytes, a 128-byte record and a total of 88 + 128 + 20 = 236.
    const uint32_t dibRecord = 80 + 40 + bitsSize;
    const uint32_t total = 88 + dibRecord + 20;

    std::vector<uint8_t> v;
    v.reserve(total);
    // Header: bounds as the program measures pictures (right - left is the
    // width), frame in hundredths of a millimetre at 96 pixels per inch.
    for (uint32_t x : {1u, 88u, 0u, 0u, w, h, 0u, 0u, w * 2540 / 96, h * 2540 / 96, kEmfSignature, 0x10000u, total,
                       3u, 1u /* handles; reserved 0 */, 0u, 0u, 0u, 960u, 960u, 254u, 254u})
        Put32(v, x);
    // One bitmap record: a 32-bit bottom-up picture copied at its own size.
    for (uint32_t x : {81u, dibRecord, 0u, 0u, w - 1, h - 1, 0u, 0u, 0u, 0u, w, h, 80u, 40u, 120u, bitsSize, 0u,
                       0x00CC0020u, w, h})
        Put32(v, x);
    for (uint32_t x : {40u, w, h})
        Put32(v, x);
    for (uint8_t b : {1, 0, 32, 0}) v.push_back(b);
    for (uint32_t x : {0u, bitsSize, 0u, 0u, 0u, 0u})
        Put32(v, x);
    // The positive height written above means bottom-up, so the last scan line goes first. Four
    // bytes per pixel need no row padding.
    for (int y = int(h) - 1; y >= 0; --y) {
        const uint8_t* row = img.constScanLine(y);
        v.insert(v.end(), row, row + size_t(w) * 4);
    }
    for (uint32_t x : {14u, 20u, 0u, 16u, 20u})
        Put32(v, x);
    return Metafile(Kind::Enhanced, std::move(v), QRect(QPoint(0, 0), QPoint(int(w), int(h))));
}

bool Metafile::Play(QPainter& painter, const QRect& target) const {
    if (!painter.isActive()) return false;
    if (kind_ == Kind::Enhanced) return mf::PlayEmf(bytes_.data(), bytes_.size(), painter, target);
    return mf::PlayPlaceableWmf(bytes_.data(), bytes_.size(), painter, target);
}

std::vector<uint8_t> Metafile::EmfBytes() const {
    if (kind_ == Kind::Enhanced) return bytes_;
    // The width is right - left, as FromImage and FromEmf store it; QRect::width() would be one
    // too large.
    const int64_t w = int64_t(bounds_.right()) - bounds_.left(), h = int64_t(bounds_.bottom()) - bounds_.top();
    if (!SizeAllowed(w, h)) return {};
    QImage img(int(w), int(h), QImage::Format_RGB32);
    if (img.isNull()) return {};
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before FromImage reads the image.
        QPainter p(&img);
        Play(p, QRect(0, 0, int(w), int(h)));
    }
    std::optional<Metafile> m = FromImage(img);
    return m ? m->bytes_ : std::vector<uint8_t>{};
}

}  // namespace plat

