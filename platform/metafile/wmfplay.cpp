// Windows-metafile records. Parameters are 16-bit words, most of them in
// reverse order (the last argument first); the view starts at the first
// parameter, after the record's size and function words.
#include <algorithm>

#include "platform/metafile/gdicontext.h"

namespace plat::mf {

namespace {

// The pixels of a packed bitmap start after its header and colour table.
size_t PackedInfoSize(RecordView& r, uint64_t off) {
    uint32_t hs = r.U32(off);
    if (!r.ok()) return 0;
    // The 12-byte core header has its bit count at offset 10 and a full table of three-byte
    // colours: at 8 bits, 12 + 256 * 3 = 780 bytes.
    if (hs == 12) {
        uint32_t bpp = r.U16(off + 10);
        uint64_t colours = bpp <= 8 ? (uint64_t(1) << bpp) : 0;
        return r.Has(off, 12 + colours * 3) ? size_t(12 + colours * 3) : 0;
    }
    if (hs < 40) return 0;
    uint32_t bpp = r.U16(off + 14), compression = r.U32(off + 16), used = r.U32(off + 32);
    if (!r.ok() || bpp > 32) return 0;
    // A zero count means a full table up to 8 bits per pixel and no table above that. A count
    // given for a deeper bitmap still has to be stepped over.
    uint64_t colours = used ? used : (bpp <= 8 ? (uint64_t(1) << bpp) : 0);
    // Compression 3 puts three 4-byte masks after a plain 40-byte header; longer headers hold them
    // inside. A 4-bit bitmap with a zero count gives 40 + 16 * 4 = 104.
    uint64_t size = uint64_t(hs) + (compression == 3 && hs == 40 ? 12 : 0) + colours * 4;
    return r.Has(off, size) ? size_t(size) : 0;
}

QImage PackedDib(RecordView& r, uint64_t off) {
    // Every failure ends in a null image, so callers need only test isNull(). Everything after the
    // colour table is handed over as pixels, and DecodeDib decides whether that is enough.
    size_t info = PackedInfoSize(r, off);
    if (info == 0) return {};
    const uint8_t* p = r.Bytes(off, info);
    uint64_t bitsAt = off + info;
    if (!p || bitsAt > r.size()) return {};
    return DecodeDib(p, info, r.Bytes(bitsAt, r.size() - bitsAt), size_t(r.size() - bitsAt));
}

// bottom, right, top, left
QRectF ReverseBox(RecordView& r, uint64_t off) {
    // The words 50, 100, 10, 20 give left 20, top 10, right 100, bottom 50. The box is not
    // normalized here, so swapped corners give a negative size.
    return QRectF(QPointF(r.I16(off + 6), r.I16(off + 4)), QPointF(r.I16(off + 2), r.I16(off)));
}

bool Points(RecordView& r, uint64_t off, uint64_t count, std::vector<QPointF>& out) {
    // The length is tested before the resize, so a false count cannot cause a large allocation.
    // Unlike most parameters, points are stored x first.
    if (!r.Has(off, count * 4)) return false;
    out.resize(size_t(count));
    for (uint64_t i = 0; i < count; ++i) out[size_t(i)] = QPointF(r.I16(off + i * 4), r.I16(off + i * 4 + 2));
    return r.ok();
}

// Turns one record at a time into calls on the context. The drawing state lasts between records
// only in the context; pts_ is a scratch buffer that saves allocations.
class WmfPlayer {
public:
    explicit WmfPlayer(GdiContext& dc) : dc_(dc) {}
    void Record(uint16_t function, RecordView& r);

private:
    void Blit(RecordView& r, uint64_t at, QRectF dest, QRectF src, uint32_t rop);

    GdiContext& dc_;
    std::vector<QPointF> pts_;
};

void WmfPlayer::Blit(RecordView& r, uint64_t at, QRectF dest, QRectF src, uint32_t rop) {
    // The packed bitmap starts at byte offset at of the record, and one that cannot be decoded
    // draws nothing.
    QImage img = PackedDib(r, at);
    if (img.isNull()) return;
    // Source rows count from the bottom of a bottom-up bitmap.
    bool bottomUp = r.U32(at) == 12 || r.I32(at + 8) > 0;
    // DrawBitmap counts from the top left. In a bottom-up image 100 rows high, a source 30 rows
    // high starting at row 10 gets top 100 - 10 - 30 = 60. A top-down bitmap keeps its source
    // rectangle.
    if (bottomUp) src.moveTop(img.height() - src.top() - src.height());
    dc_.DrawBitmap(dest, img, src, rop);
}

void WmfPlayer::Record(uint16_t function, RecordView& r) {
    // Each case reads its fields first and tests ok() before it acts, so a record too short for
    // its fixed fields changes nothing. Offsets are in bytes from the first parameter.
    switch (function) {
        case 0x0201: { uint32_t c = r.U32(0); if (r.ok()) dc_.SetBkColor(c); break; }
        case 0x0209: { uint32_t c = r.U32(0); if (r.ok()) dc_.SetTextColor(c); break; }
        case 0x0102: { uint32_t v = r.U16(0); if (r.ok()) dc_.SetBkMode(v); break; }
        case 0x0106: { uint32_t v = r.U16(0); if (r.ok()) dc_.SetPolyFillMode(v); break; }
        case 0x012E: { uint32_t v = r.U16(0); if (r.ok()) dc_.SetTextAlign(v); break; }
        case 0x0104: { uint32_t v = r.U16(0); if (r.ok()) dc_.SetRop2(v); break; }

        case 0x020B: case 0x020C: case 0x020F: {
            double y = r.I16(0), x = r.I16(2);
            if (!r.ok()) break;
            if (function == 0x020B) dc_.SetWindowOrg(x, y);
            else if (function == 0x020C) dc_.SetWindowExt(x, y);
            else dc_.OffsetWindowOrg(x, y);
            break;
        }
        case 0x0410: {
            // The words run y denominator, y numerator, x denominator, x numerator, and are turned
            // round for the call.
            int32_t yd = r.I16(0), yn = r.I16(2), xd = r.I16(4), xn = r.I16(6);
            if (r.ok()) dc_.ScaleWindowExt(xn, xd, yn, yd);
            break;
        }

        case 0x0213: case 0x0214: {
            QPointF p(r.I16(2), r.I16(0));
            if (!r.ok()) break;
            if (function == 0x0213) dc_.LineTo(p);
            else dc_.MoveTo(p);
            break;
        }
        case 0x0418: { QRectF b = ReverseBox(r, 0); if (r.ok()) dc_.Ellipse(b); break; }
        case 0x041B: { QRectF b = ReverseBox(r, 0); if (r.ok()) dc_.Rectangle(b); break; }
        case 0x061C: {
            // The corner size comes before the box, height first, so the box starts at byte 4.
            double h = r.I16(0), w = r.I16(2);
            QRectF b = ReverseBox(r, 4);
            if (r.ok()) dc_.RoundRect(b, w, h);
            break;
        }
        case 0x0817: case 0x081A: case 0x0830: {
            // The three arc records share one layout: end point, start point, then the box at byte
            // 8. Only the way the outline is closed differs.
            QPointF e(r.I16(2), r.I16(0)), s(r.I16(6), r.I16(4));
            QRectF b = ReverseBox(r, 8);
            if (!r.ok()) break;
            using K = GdiContext::ArcKind;
            dc_.ArcShape(function == 0x0817 ? K::Arc : function == 0x081A ? K::Pie : K::Chord, b, s, e);
            break;
        }
        case 0x041F: {
            uint32_t c = r.U32(0);
            QPointF p(r.I16(6), r.I16(4));
            if (r.ok()) dc_.SetPixel(p, c);
            break;
        }
        case 0x0324: case 0x0325: {
            uint32_t n = r.U16(0);
            if (!r.ok() || !Points(r, 2, n, pts_)) break;
            if (function == 0x0324) dc_.Polygon(pts_);
            else dc_.Polyline(pts_);
            break;
        }
        case 0x0538: {
            uint64_t nPolys = r.U16(0);
            // The table of counts must fit before the loop sums it.
            if (!r.ok() || !r.Has(2, nPolys * 2)) break;
            uint64_t total = 0;
            for (uint64_t i = 0; i < nPolys; ++i) total += r.U16(2 + i * 2);
            std::vector<QPointF> all;
            // All polygons' points lie together after the counts, and checking the total once
            // keeps the slices below inside the vector. Counts 3 and 4 put the points at byte 6,
            // and the slices are [0,3) and [3,7).
            if (!Points(r, 2 + nPolys * 2, total, all)) break;
            std::vector<std::vector<QPointF>> polys;
            uint64_t used = 0;
            for (uint64_t i = 0; i < nPolys; ++i) {
                uint64_t c = r.U16(2 + i * 2);
                polys.emplace_back(all.begin() + ptrdiff_t(used), all.begin() + ptrdiff_t(used + c));
                used += c;
            }
            dc_.PolyPolygon(polys);
            break;
        }

        case 0x0521: {
            uint64_t n = r.U16(0);
            const uint8_t* s = r.Bytes(2, n);
            // The position follows the string, which is padded to a whole word: 5 characters take
            // 6 bytes, so y is at byte 8 and x at byte 10.
            uint64_t at = 2 + ((n + 1) & ~uint64_t(1));
            QPointF p(r.I16(at + 2), r.I16(at));
            if (!s || !r.ok()) break;
            dc_.Text(p, QString::fromLatin1(reinterpret_cast<const char*>(s), qsizetype(n)), {}, 0, QRectF());
            break;
        }
        case 0x0A32: {
            QPointF p(r.I16(2), r.I16(0));
            uint64_t n = r.U16(4);
            uint32_t options = r.U16(6);
            uint64_t at = 8;
            QRectF rect;
            // The rectangle is present only with the opaque (2) or clipped (4) option, and it
            // moves the string from byte 8 to 16. Its words run left, top, right, bottom, so
            // ReverseBox does not fit.
            if (options & 6) {
                rect = QRectF(QPointF(r.I16(8), r.I16(10)), QPointF(r.I16(12), r.I16(14)));
                at = 16;
            }
            const uint8_t* s = r.Bytes(at, n);
            if (!s || !r.ok()) break;
            at += (n + 1) & ~uint64_t(1);
            std::vector<double> dx;
            // The advances are optional. When the record ends before a full set, dx stays empty
            // and the text is still drawn.
            if (n > 0 && r.Has(at, n * 2)) {
                dx.resize(size_t(n));
                for (uint64_t i = 0; i < n; ++i) dx[size_t(i)] = r.I16(at + i * 2);
            }
            dc_.Text(p, QString::fromLatin1(reinterpret_cast<const char*>(s), qsizetype(n)), dx, options, rect);
            break;
        }

        case 0x0415: case 0x0416: {
            QRectF b = ReverseBox(r, 0);
            if (!r.ok()) break;
            if (function == 0x0416) dc_.IntersectClipRect(b);
            else dc_.ExcludeClipRect(b);
            break;
        }
        case 0x0220: {
            double y = r.I16(0), x = r.I16(2);
            if (r.ok()) dc_.OffsetClip(x, y);
            break;
        }

        case 0x001E: dc_.SaveDC(); break;
        // The signed read matters: the word 0xFFFF must arrive as -1, which counts back from the
        // latest saved state.
        case 0x0127: { int32_t n = r.I16(0); if (r.ok()) dc_.RestoreDC(n); break; }
        case 0x012D: { uint32_t i = r.U16(0); if (r.ok()) dc_.SelectObject(i); break; }
        // A freed slot is the next candidate for StoreInFirstFree, so creations and deletions must
        // run in record order for later indexes to match.
        case 0x01F0: { uint32_t i = r.U16(0); if (r.ok()) dc_.DeleteObject(i); break; }

        case 0x02FA: {
            GdiObject o;
            o.type = GdiObject::Type::Pen;
            o.penStyle = r.U16(0);
            // The width is stored as a point. Only its x is used; the y at byte 4 is passed over
            // and the colour follows at byte 6.
            o.penWidth = r.I16(2);
            o.color = ColorFromRef(r.U32(6));
            if (r.ok()) dc_.StoreInFirstFree(o);
            break;
        }
        case 0x02FC: {
            GdiObject o;
            o.type = GdiObject::Type::Brush;
            o.brushStyle = r.U16(0);
            o.color = ColorFromRef(r.U32(2));
            o.hatch = r.U16(6);
            // This record carries no picture, so any style other than null or hatched is painted
            // as a solid brush in its colour.
            if (o.brushStyle != kBsNull && o.brushStyle != kBsHatched) o.brushStyle = kBsSolid;
            if (r.ok()) dc_.StoreInFirstFree(o);
            break;
        }
        case 0x02FB: {
            GdiObject o;
            o.type = GdiObject::Type::Font;
            o.font.height = r.I16(0);
            o.font.width = r.I16(2);
            o.font.escapement = r.I16(4);
            o.font.weight = r.I16(8);
            o.font.italic = r.U8(10) != 0;
            o.font.underline = r.U8(11) != 0;
            o.font.strikeOut = r.U8(12) != 0;
            if (!r.ok()) break;
            // The face name may fill its 32 bytes without a terminator or be cut short by the
            // record, so both limits apply. With 26 parameter bytes, 8 are left for the name.
            size_t faceLen = std::min<size_t>(32, r.size() > 18 ? r.size() - 18 : 0);
            if (const uint8_t* f = r.Bytes(18, faceLen)) {
                size_t len = 0;
                while (len < faceLen && f[len] != 0) ++len;
                o.font.face = QString::fromLatin1(reinterpret_cast<const char*>(f), qsizetype(len));
            }
            dc_.StoreInFirstFree(o);
            break;
        }
        case 0x0142: {
            GdiObject o;
            o.type = GdiObject::Type::Brush;
            o.brushStyle = kBsDibPatternPt;
            uint32_t usage = r.U16(2);
            if (!r.ok()) break;
            // Only usage 0, a table of real colours, is decoded. Otherwise the brush turns solid
            // but is still stored, because it must take its slot.
            if (usage == 0) o.pattern = PackedDib(r, 4);
            if (o.pattern.isNull()) o.brushStyle = kBsSolid;
            dc_.StoreInFirstFree(o);
            break;
        }
        case 0x00F7: case 0x06FF: case 0x01F9: {
            // Palettes, regions and old pattern brushes are not drawn with,
            // but they take their slot, which later indexes depend on.
            GdiObject o;
            o.type = GdiObject::Type::Other;
            dc_.StoreInFirstFree(o);
            break;
        }

        case 0x061D: {
            uint32_t rop = r.U32(0);
            double h = r.I16(4), w = r.I16(6), y = r.I16(8), x = r.I16(10);
            if (r.ok()) dc_.PatBlt(QRectF(x, y, w, h), rop);
            break;
        }
        case 0x0940: {
            uint32_t rop = r.U32(0);
            // Without a bitmap the record has an unused word at byte 8, so the height is at 10
            // here but at 8 below. The exact length tells the two forms apart.
            if (r.size() == 9 * 2) {  // no bitmap: a pattern fill
                double h = r.I16(10), w = r.I16(12), y = r.I16(14), x = r.I16(16);
                if (r.ok()) dc_.PatBlt(QRectF(x, y, w, h), rop);
                break;
            }
            double ys = r.I16(4), xs = r.I16(6), h = r.I16(8), w = r.I16(10), yd = r.I16(12), xd = r.I16(14);
            // The copy is not scaled, so one width and height serve both source and destination.
            if (r.ok()) Blit(r, 16, QRectF(xd, yd, w, h), QRectF(xs, ys, w, h), rop);
            break;
        }
        case 0x0B41: {
            uint32_t rop = r.U32(0);
            // The form without a bitmap again has an unused word, here at byte 12, which moves the
            // destination fields two bytes on.
            if (r.size() == 11 * 2) {
                double h = r.I16(14), w = r.I16(16), y = r.I16(18), x = r.I16(20);
                if (r.ok()) dc_.PatBlt(QRectF(x, y, w, h), rop);
                break;
            }
            double hs = r.I16(4), ws = r.I16(6), ys = r.I16(8), xs = r.I16(10);
            double hd = r.I16(12), wd = r.I16(14), yd = r.I16(16), xd = r.I16(18);
            if (r.ok()) Blit(r, 20, QRectF(xd, yd, wd, hd), QRectF(xs, ys, ws, hs), rop);
            break;
        }
        case 0x0F43: {
            uint32_t rop = r.U32(0), usage = r.U16(4);
            double hs = r.I16(6), ws = r.I16(8), ys = r.I16(10), xs = r.I16(12);
            double hd = r.I16(14), wd = r.I16(16), yd = r.I16(18), xd = r.I16(20);
            // With another usage the colour table would hold palette indexes, not the four-byte
            // colours that PackedInfoSize counts, so the record is skipped.
            if (r.ok() && usage == 0) Blit(r, 22, QRectF(xd, yd, wd, hd), QRectF(xs, ys, ws, hs), rop);
            break;
        }
        case 0x0D33: {
            uint32_t usage = r.U16(0);
            double ys = r.I16(6), xs = r.I16(8), h = r.I16(10), w = r.I16(12), yd = r.I16(14), xd = r.I16(16);
            // This record carries no raster operation, so the plain source copy is passed.
            if (r.ok() && usage == 0) Blit(r, 18, QRectF(xd, yd, w, h), QRectF(xs, ys, w, h), 0x00CC0020);
            break;
        }

        default:
            // Mapping mode and viewport (the placement fixes them), escapes,
            // palettes, region drawing and everything else: skipped.
            break;
    }
}

}  // namespace

bool PlayPlaceableWmf(const uint8_t* data, size_t size, QPainter& painter, const QRect& target) {
    RecordView h(data, size);
    QRectF box(QPointF(h.I16(6), h.I16(8)), QPointF(h.I16(10), h.I16(12)));
    uint32_t inch = h.U16(14);
    uint32_t headerWords = h.U16(24);
    // The end comes from the metafile's own size in words, not from the size of the data, so
    // trailing bytes are never read as records.
    uint64_t end = 22 + uint64_t(h.U32(28)) * 2;
    uint32_t objects = h.U16(32);
    if (!h.ok() || target.isEmpty() || end > size || headerWords < 9 || inch == 0) return false;
    // The corners may come in either order. A box without area is refused because it could not be
    // scaled onto the target.
    box = box.normalized();
    if (box.isEmpty()) return false;

    // 1440 units per inch give about 56.7 units per millimetre.
    double perMm = inch / 25.4;
    GdiContext dc(painter, QTransform(), QSizeF(perMm, perMm));
    // The window and the table size must be set before the first record, since records change the
    // window and store objects. The target is already in painter pixels, hence the identity
    // transform above.
    dc.LockViewport(box, QRectF(target));
    dc.SetObjectCount(objects);
    WmfPlayer player(dc);
    // The usual header of 9 words puts the first record at 22 + 18 = 40.
    uint64_t off = 22 + uint64_t(headerWords) * 2;
    while (off + 6 <= end) {
        uint64_t bytes = uint64_t(h.U32(off)) * 2;
        uint16_t function = h.U16(off + 4);
        // A record's size includes its own 6 bytes of size and function. A smaller one would wrap
        // the subtraction below or, at zero, loop forever; one past the end stops the play. What
        // was drawn so far stays, and the result is still true.
        if (bytes < 6 || bytes > end - off) break;
        if (function == 0) break;  // end of file
        RecordView r(data + off + 6, size_t(bytes - 6));
        player.Record(function, r);
        off += bytes;
    }
    return true;
}

}  // namespace plat::mf
