// Enhanced-metafile records. Offsets are those of the record layouts; every
// count is checked against the record's size before anything is built.
#include <algorithm>
#include <cmath>

#include "platform/metafile/gdicontext.h"

namespace plat::mf {

namespace {

// Above this count RegionData uses the region's bounding box instead of uniting the rectangles one
// by one.
constexpr size_t kMaxRegionRects = 4096;

// The corners are taken as stored, so width or height can be negative; RegionData normalizes for
// that reason. A failed read shows only in r.ok(), which the caller has to test before using the
// box.
QRectF Box(RecordView& r, uint64_t off) {
    double l = r.I32(off), t = r.I32(off + 4), rr = r.I32(off + 8), b = r.I32(off + 12);
    return QRectF(QPointF(l, t), QPointF(rr, b));
}

QPointF Point(RecordView& r, uint64_t off) { return QPointF(r.I32(off), r.I32(off + 4)); }

// Fills out from 16-bit pairs (4 bytes each) or 32-bit pairs (8 bytes each). The space check comes
// before the resize, so a false count cannot cause a large allocation. Counts come from 32-bit
// fields, so count * each cannot overflow 64 bits.
bool Points(RecordView& r, uint64_t off, uint64_t count, bool small, std::vector<QPointF>& out) {
    const uint64_t each = small ? 4 : 8;
    if (!r.Has(off, count * each)) return false;
    out.resize(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = off + i * each;
        out[size_t(i)] = small ? QPointF(r.I16(at), r.I16(at + 2)) : QPointF(r.I32(at), r.I32(at + 4));
    }
    return r.ok();
}

// Bounds(16), count, points.
bool PolyRecord(RecordView& r, bool small, std::vector<QPointF>& pts) {
    // Type and size take the first 8 bytes and the bounds the next 16, which puts the count at 24
    // and the points at 28.
    uint32_t n = r.U32(24);
    return r.ok() && Points(r, 28, n, small, pts);
}

// Bounds(16), number of polygons, total points, counts, points.
bool PolyPolyRecord(RecordView& r, bool small, std::vector<std::vector<QPointF>>& polys) {
    uint64_t nPolys = r.U32(24), total = r.U32(28);
    if (!r.ok() || !r.Has(32, nPolys * 4)) return false;
    // All points are read as one run and then cut up by the counts. With 2 polygons the counts lie
    // at 32 and 36 and the points begin at 40.
    std::vector<QPointF> all;
    if (!Points(r, 32 + nPolys * 4, total, small, all)) return false;
    uint64_t used = 0;
    polys.clear();
    polys.reserve(size_t(nPolys));
    for (uint64_t i = 0; i < nPolys; ++i) {
        uint64_t c = r.U32(32 + i * 4);
        // used never exceeds total, so the subtraction cannot wrap. With total 5 and counts 3 and
        // 3, the second count is above the 2 points left and the record is refused. polys may then
        // be partly filled and must not be drawn.
        if (c > total - used) return false;
        polys.emplace_back(all.begin() + ptrdiff_t(used), all.begin() + ptrdiff_t(used + c));
        used += c;
    }
    return true;
}

// Region data: a 32-byte header (size, type 1, count, bytes, bounds) and
// then count rectangles, all in the records' device space; mapped into the
// painter's device and cut to it.
bool RegionData(RecordView& r, uint64_t off, uint64_t size, const QTransform& toTarget, const QRect& device,
                QRegion& out) {
    if (size < 32 || !r.Has(off, size)) return false;
    uint64_t count = r.U32(off + 8);
    // Dividing gives the number of rectangles that fit after the header: a size of 64 allows 2.
    // With the range check above, this covers every rectangle read below.
    if (r.U32(off) < 32 || count > (size - 32) / 16) return false;
    // Cutting to the device plus one pixel keeps the values small enough for int. Edges are then
    // rounded outward, and the 1 is taken off because QRect's corner points are inclusive: 1.2 to
    // 3.5 becomes pixels 1 to 3. A rectangle outside the device gives an empty QRect, which adds
    // nothing to the region.
    auto mapRect = [&](uint64_t at) {
        QRectF f = toTarget.mapRect(Box(r, at).normalized());
        QRectF cut = f & QRectF(device.adjusted(-1, -1, 1, 1));
        if (cut.isEmpty()) return QRect();
        return QRect(QPoint(int(std::floor(cut.left())), int(std::floor(cut.top()))),
                     QPoint(int(std::ceil(cut.right())) - 1, int(std::ceil(cut.bottom())) - 1));
    };
    out = QRegion();
    if (count > kMaxRegionRects) {
        out = QRegion(mapRect(off + 16));  // the bounds
    } else {
        for (uint64_t i = 0; i < count; ++i) out |= QRegion(mapRect(off + 32 + i * 16));
    }
    return r.ok();
}

// Reads 2 * chars bytes without a check, so the caller must have obtained p through a checked
// range of that length. Units are stored low byte first: 0x41, 0x00 gives the letter A.
QString Utf16(const uint8_t* p, uint64_t chars) {
    QString s;
    s.resize(qsizetype(chars));
    for (uint64_t i = 0; i < chars; ++i) s[qsizetype(i)] = QChar(uint16_t(p[2 * i] | p[2 * i + 1] << 8));
    return s;
}

// Reads the font fields starting at off. Reads may have failed by the time it returns, so the
// caller tests r.ok() before storing the object.
GdiObject FontObject(RecordView& r, uint64_t off) {
    GdiObject o;
    o.type = GdiObject::Type::Font;
    o.font.height = r.I32(off);
    o.font.width = r.I32(off + 4);
    o.font.escapement = r.I32(off + 8);
    o.font.weight = r.I32(off + 16);
    o.font.italic = r.U8(off + 20) != 0;
    o.font.underline = r.U8(off + 21) != 0;
    o.font.strikeOut = r.U8(off + 22) != 0;
    if (const uint8_t* face = r.Bytes(off + 28, 64)) {
        // The face name is a fixed field of 32 units. It ends at the first zero unit, or fills the
        // whole field when there is none; whatever follows the zero is ignored.
        QString f = Utf16(face, 32);
        qsizetype nul = f.indexOf(QChar(0));
        o.font.face = nul < 0 ? f : f.left(nul);
    }
    return o;
}

// A bitmap of the record: header at offBmi (cbBmi bytes), pixels at
// offBits (cbBits bytes), both inside the record.
QImage RecordDib(RecordView& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits, bool& bottomUp) {
    // bottomUp is written only when both blocks are present and the header has at least 12 bytes;
    // otherwise the caller's starting value stands. That minimum also covers the height read at
    // offset 8.
    const uint8_t* bmi = r.Bytes(offBmi, cbBmi);
    const uint8_t* bits = r.Bytes(offBits, cbBits);
    if (!bmi || !bits || cbBmi < 12) return {};
    RecordView h(bmi, cbBmi);
    // The 12-byte header cannot express a top-down bitmap, so it counts as bottom-up without
    // looking at a height. In the larger headers the sign of the height decides.
    bottomUp = h.U32(0) == 12 || h.I32(8) > 0;
    return DecodeDib(bmi, cbBmi, bits, cbBits);
}

// Turns a source rectangle measured from the bottom row into one measured from the top, as QImage
// counts rows. In an image 100 high, ys 10 with cy 20 becomes 70.
QRectF SourceRect(const QImage& img, double xs, double ys, double cx, double cy, bool fromBottom) {
    if (fromBottom) ys = img.height() - ys - cy;
    return QRectF(xs, ys, cx, cy);
}

// Translates single records into calls on a GdiContext, which holds the drawing state between
// them. The context is kept by reference and must outlive the player.
class EmfPlayer {
public:
    EmfPlayer(GdiContext& dc, const QRect& device) : dc_(dc), device_(device) {}
    void Record(uint32_t type, RecordView& r);

private:
    GdiContext& dc_;
    QRect device_;
    // Scratch space reused from record to record to save allocations. Its contents mean nothing
    // once the record that filled it is done.
    std::vector<QPointF> pts_;
    std::vector<std::vector<QPointF>> polys_;
};

// Offsets count from the start of the record, whose first 8 bytes are type and size. The cases
// with fields read them first and test r.ok() before calling the context, so a record that is too
// short is skipped without effect and the next one still plays. New cases should keep that order.
void EmfPlayer::Record(uint32_t type, RecordView& r) {
    switch (type) {
        // Geometry: 32- and 16-bit point forms.
        case 2: case 85:
            // The higher type number of each pair is the 16-bit form, which the comparison passes
            // on as small.
            if (PolyRecord(r, type == 85, pts_)) dc_.PolyBezier(pts_);
            break;
        case 3: case 86:
            if (PolyRecord(r, type == 86, pts_)) dc_.Polygon(pts_);
            break;
        case 4: case 87:
            if (PolyRecord(r, type == 87, pts_)) dc_.Polyline(pts_);
            break;
        case 5: case 88:
            if (PolyRecord(r, type == 88, pts_)) dc_.PolyBezierTo(pts_);
            break;
        case 6: case 89:
            if (PolyRecord(r, type == 89, pts_)) dc_.PolylineTo(pts_);
            break;
        case 7: case 90:
            if (PolyPolyRecord(r, type == 90, polys_)) dc_.PolyPolyline(polys_);
            break;
        case 8: case 91:
            if (PolyPolyRecord(r, type == 91, polys_)) dc_.PolyPolygon(polys_);
            break;
        case 27: {
            QPointF p = Point(r, 8);
            if (r.ok()) dc_.MoveTo(p);
            break;
        }
        case 54: {
            QPointF p = Point(r, 8);
            if (r.ok()) dc_.LineTo(p);
            break;
        }
        case 42: {
            QRectF b = Box(r, 8);
            if (r.ok()) dc_.Ellipse(b);
            break;
        }
        case 43: {
            QRectF b = Box(r, 8);
            if (r.ok()) dc_.Rectangle(b);
            break;
        }
        case 44: {
            QRectF b = Box(r, 8);
            double cw = r.I32(24), ch = r.I32(28);
            if (r.ok()) dc_.RoundRect(b, cw, ch);
            break;
        }
        case 45: case 46: case 47: case 55: {
            QRectF b = Box(r, 8);
            // These points only give the directions from the centre at which the arc starts and
            // ends; they need not lie on the ellipse.
            QPointF s = Point(r, 24), e = Point(r, 32);
            if (!r.ok()) break;
            using K = GdiContext::ArcKind;
            dc_.ArcShape(type == 45 ? K::Arc : type == 46 ? K::Chord : type == 47 ? K::Pie : K::ArcTo, b, s, e);
            break;
        }
        case 15: {
            QPointF p = Point(r, 8);
            uint32_t c = r.U32(16);
            if (r.ok()) dc_.SetPixel(p, c);
            break;
        }

        // Mapping.
        case 9: case 10: case 11: case 12: {
            // The four records share one layout, an x and a y, and differ only in the setter they
            // reach.
            double x = r.I32(8), y = r.I32(12);
            if (!r.ok()) break;
            if (type == 9) dc_.SetWindowExt(x, y);
            if (type == 10) dc_.SetWindowOrg(x, y);
            if (type == 11) dc_.SetViewportExt(x, y);
            if (type == 12) dc_.SetViewportOrg(x, y);
            break;
        }
        case 31: case 32: {
            int32_t xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
            if (!r.ok()) break;
            if (type == 31) dc_.ScaleViewportExt(xn, xd, yn, yd);
            else dc_.ScaleWindowExt(xn, xd, yn, yd);
            break;
        }
        case 17: {
            uint32_t m = r.U32(8);
            if (r.ok()) dc_.SetMapMode(m);
            break;
        }
        case 35: case 36: {
            QTransform t(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
            // Type 35 ends after the six matrix values at offset 32. Reading a mode there would
            // run past the record, so 0 is passed to mean that the matrix replaces the current
            // one.
            uint32_t mode = type == 35 ? 0 : r.U32(32);
            if (r.ok()) dc_.ModifyWorldTransform(t, mode);
            break;
        }

        // Attributes and state.
        case 18: case 19: case 20: case 22: case 24: case 25: case 57: {
            // Seven records carry a single value at the same offset, so it is read and checked
            // once; the inner switch only picks the setter.
            uint32_t v = r.U32(8);
            if (!r.ok()) break;
            switch (type) {
                case 18: dc_.SetBkMode(v); break;
                case 19: dc_.SetPolyFillMode(v); break;
                case 20: dc_.SetRop2(v); break;
                case 22: dc_.SetTextAlign(v); break;
                case 24: dc_.SetTextColor(v); break;
                case 25: dc_.SetBkColor(v); break;
                default: dc_.SetArcDirection(v); break;
            }
            break;
        }
        case 33: dc_.SaveDC(); break;
        case 34: {
            int32_t n = r.I32(8);
            if (r.ok()) dc_.RestoreDC(n);
            break;
        }

        // Objects.
        case 37: case 40: {
            uint32_t ih = r.U32(8);
            if (!r.ok()) break;
            // Deletion is tested first, so a handle in a delete record is passed on whole. When
            // selecting, a set top bit marks a stock object: 0x80000005 selects stock object 5,
            // while 5 selects slot 5.
            if (type == 40) dc_.DeleteObject(ih);
            else if (ih & 0x80000000u) dc_.SelectStockObject(ih & 0x7FFFFFFFu);
            else dc_.SelectObject(ih);
            break;
        }
        case 38: {
            GdiObject o;
            o.type = GdiObject::Type::Pen;
            uint32_t ih = r.U32(8);
            o.penStyle = r.U32(12);
            // The width is stored as a point; only its x is used, and the colour follows the
            // unused y at 24.
            o.penWidth = r.I32(16);
            o.color = ColorFromRef(r.U32(24));
            if (r.ok()) dc_.StoreObject(ih, o);
            break;
        }
        case 95: {
            GdiObject o;
            o.type = GdiObject::Type::Pen;
            uint32_t ih = r.U32(8);
            o.penStyle = r.U32(28);
            // The width field is used only for geometric pens; other pens get 0.
            o.penWidth = (o.penStyle & kPsGeometric) ? double(r.U32(32)) : 0.0;
            o.color = ColorFromRef(r.U32(40));
            // A pen whose brush is null draws nothing, so its style bits are replaced by the null
            // style while the other flags stay.
            if (r.U32(36) == kBsNull) o.penStyle = (o.penStyle & ~kPsStyleMask) | kPsNull;
            if (r.ok()) dc_.StoreObject(ih, o);
            break;
        }
        case 39: {
            GdiObject o;
            o.type = GdiObject::Type::Brush;
            uint32_t ih = r.U32(8);
            o.brushStyle = r.U32(12);
            o.color = ColorFromRef(r.U32(16));
            o.hatch = r.U32(20);
            // Brush styles other than null and hatched are drawn as solid in the record's colour.
            if (o.brushStyle != kBsNull && o.brushStyle != kBsHatched) o.brushStyle = kBsSolid;
            if (r.ok()) dc_.StoreObject(ih, o);
            break;
        }
        case 93: case 94: {
            GdiObject o;
            o.type = GdiObject::Type::Brush;
            o.brushStyle = kBsDibPatternPt;
            uint32_t ih = r.U32(8), usage = r.U32(12);
            uint32_t offBmi = r.U32(16), cbBmi = r.U32(20), offBits = r.U32(24), cbBits = r.U32(28);
            if (!r.ok()) break;
            bool bottomUp = true;
            // Only usage 0, real colour values, is decoded. Otherwise the pattern stays null and
            // the solid fallback below takes the slot, so a later select of this handle still
            // finds a brush. The row order does not matter for a pattern, so bottomUp goes unused.
            if (usage == 0) o.pattern = RecordDib(r, offBmi, cbBmi, offBits, cbBits, bottomUp);
            if (o.pattern.isNull()) o.brushStyle = kBsSolid;  // colour stays black
            dc_.StoreObject(ih, o);
            break;
        }
        case 82: {
            uint32_t ih = r.U32(8);
            GdiObject o = FontObject(r, 12);
            if (r.ok()) dc_.StoreObject(ih, o);
            break;
        }
        case 49: {
            // A palette takes its slot; colours are taken as given.
            uint32_t ih = r.U32(8);
            GdiObject o;
            o.type = GdiObject::Type::Other;
            if (r.ok()) dc_.StoreObject(ih, o);
            break;
        }

        // Clipping.
        case 29: case 30: {
            QRectF b = Box(r, 8);
            if (!r.ok()) break;
            if (type == 30) dc_.IntersectClipRect(b);
            else dc_.ExcludeClipRect(b);
            break;
        }
        case 26: {
            double dx = r.I32(8), dy = r.I32(12);
            if (r.ok()) dc_.OffsetClip(dx, dy);
            break;
        }
        case 75: {
            uint32_t cb = r.U32(8), mode = r.U32(12);
            if (!r.ok()) break;
            // Without region data only mode 5 has an effect; it passes an empty region with the
            // last argument true. Other modes leave the clip as it was.
            if (cb == 0) {
                if (mode == 5) dc_.SelectClipRegion(QRegion(), 5, true);
                break;
            }
            QRegion rgn;
            // The rectangles are mapped to the painter's device here, so the context receives a
            // region that needs no further mapping. If the data is refused, the clip does not
            // change.
            if (RegionData(r, 16, cb, dc_.DeviceToTarget(), device_, rgn)) dc_.SelectClipRegion(rgn, mode, false);
            break;
        }
        case 67: {
            uint32_t mode = r.U32(8);
            if (r.ok()) dc_.SelectClipPath(mode);
            break;
        }
        case 71: case 74: {
            uint32_t cb = r.U32(24);
            // Type 71 has a brush handle at 28, which moves its region data to 32. Type 74 has
            // none: its data starts at 28, and the last argument of FillRegion tells the context
            // to ignore the handle.
            uint32_t ih = type == 71 ? r.U32(28) : 0;
            QRegion rgn;
            if (r.ok() && RegionData(r, type == 71 ? 32 : 28, cb, dc_.DeviceToTarget(), device_, rgn))
                dc_.FillRegion(rgn, ih, type == 74);
            break;
        }

        // Paths.
        case 59: dc_.BeginPath(); break;
        case 60: dc_.EndPath(); break;
        case 61: dc_.CloseFigure(); break;
        case 62: dc_.FillPath(); break;
        case 63: dc_.StrokeAndFillPath(); break;
        case 64: dc_.StrokePath(); break;
        case 68: dc_.AbortPath(); break;

        // Text.
        case 83: case 84: {
            QPointF ref = Point(r, 36);
            uint64_t n = r.U32(44), offString = r.U32(48);
            uint32_t options = r.U32(52);
            QRectF rect = Box(r, 56);
            uint64_t offDx = r.U32(72);
            if (!r.ok()) break;
            const bool wide = type == 84;
            // The length is worked out in 64 bits, so a large count fails the range check instead
            // of wrapping. Passing it also meets what Utf16 requires.
            const uint8_t* s = r.Bytes(offString, n * (wide ? 2 : 1));
            if (!s) break;
            // Both forms give one character per stored unit, so text and dx have the same length
            // and advance i belongs to character i.
            QString text = wide ? Utf16(s, n) : QString::fromLatin1(reinterpret_cast<const char*>(s), qsizetype(n));
            std::vector<double> dx;
            // With the PDY option each advance is an (x, y) pair.
            const uint64_t step = (options & 0x2000) ? 8 : 4;
            // Advances that are absent or do not fit leave dx empty, and the text is drawn all the
            // same.
            if (offDx != 0 && r.Has(offDx, n * step)) {
                dx.resize(size_t(n));
                // Only the x of a pair is kept: with step 8, advance 2 is read at offDx + 16 and
                // the y at offDx + 20 is passed over.
                for (uint64_t i = 0; i < n; ++i) dx[size_t(i)] = r.I32(offDx + i * step);
            }
            dc_.Text(ref, text, dx, options, rect);
            break;
        }

        // Bitmaps.
        case 76: case 77: {
            double xd = r.I32(24), yd = r.I32(28), cxd = r.I32(32), cyd = r.I32(36);
            uint32_t rop = r.U32(40);
            double xs = r.I32(44), ys = r.I32(48);
            uint32_t offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
            if (!r.ok()) break;
            QRectF dest(xd, yd, cxd, cyd);
            // Without a bitmap the raster operation works on the destination alone, with the
            // current brush.
            if (cbBmi == 0) {
                dc_.PatBlt(dest, rop);
                break;
            }
            // Type 76 has no source size and copies one to one, so the destination size serves.
            // Type 77 adds the size at 100 and 104, beyond the fields checked so far, hence the
            // second test of r.ok().
            double cxs = cxd, cys = cyd;
            if (type == 77) {
                cxs = r.I32(100);
                cys = r.I32(104);
                if (!r.ok()) break;
            }
            bool bottomUp = true;
            QImage img = RecordDib(r, offBmi, cbBmi, offBits, cbBits, bottomUp);
            if (!img.isNull()) dc_.DrawBitmap(dest, img, QRectF(xs, ys, cxs, cys), rop);
            break;
        }
        case 81: {
            double xd = r.I32(24), yd = r.I32(28), xs = r.I32(32), ys = r.I32(36), cxs = r.I32(40), cys = r.I32(44);
            uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
            uint32_t usage = r.U32(64), rop = r.U32(68);
            double cxd = r.I32(72), cyd = r.I32(76);
            if (!r.ok()) break;
            QRectF dest(xd, yd, cxd, cyd);
            // As above, a record without a bitmap becomes a pattern fill. This comes before the
            // usage test, since a fill needs no colour table.
            if (cbBmi == 0 || cbBits == 0) {
                dc_.PatBlt(dest, rop);
                break;
            }
            if (usage != 0) break;  // palette-relative colours: no palette is kept
            bool bottomUp = true;
            QImage img = RecordDib(r, offBmi, cbBmi, offBits, cbBits, bottomUp);
            // The source rectangle counts from the bottom row when the bitmap is stored bottom-up,
            // so SourceRect turns it over to match the decoded image.
            if (!img.isNull()) dc_.DrawBitmap(dest, img, SourceRect(img, xs, ys, cxs, cys, bottomUp), rop);
            break;
        }
        case 80: {
            double xd = r.I32(24), yd = r.I32(28), xs = r.I32(32), ys = r.I32(36), cxs = r.I32(40), cys = r.I32(44);
            uint32_t offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60);
            uint32_t usage = r.U32(64);
            // Unlike type 81, this record has no destination size and no raster code is read from
            // it. The destination takes the source size and the operation is fixed.
            if (!r.ok() || usage != 0) break;
            bool bottomUp = true;
            QImage img = RecordDib(r, offBmi, cbBmi, offBits, cbBits, bottomUp);
            if (!img.isNull())
                dc_.DrawBitmap(QRectF(xd, yd, cxs, cys), img, SourceRect(img, xs, ys, cxs, cys, bottomUp), 0x00CC0020);
            break;
        }

        default:
            // Comments (and the drawing they may carry), palettes, colour
            // adjustment and everything else: skipped by size.
            break;
    }
}

}  // namespace

// Returns false when the header cannot be read in full, the target is empty or the picture has no
// area. Once playing starts the result is true, even if a malformed record ends it early, so what
// was drawn up to there stays.
bool PlayEmf(const uint8_t* data, size_t size, QPainter& painter, const QRect& target) {
    RecordView h(data, size);
    // The smaller of the declared and the actual size bounds the loop below, so a header that
    // claims too much cannot lead it past the data.
    const uint64_t nBytes = std::min<uint64_t>(h.U32(48), size);
    const uint32_t handles = h.U16(56);
    QRectF bounds = Box(h, 8), frame = Box(h, 24);
    double devW = h.I32(72), devH = h.I32(76), mmW = h.I32(80), mmH = h.I32(84);
    if (!h.ok() || target.isEmpty()) return false;
    // Pixels per millimetre for a 96 dpi device, about 3.78, used unless the header gives all four
    // device sizes as positive. A device 1920 pixels and 480 mm wide gives 4.
    QSizeF ppmm(96 / 25.4, 96 / 25.4);
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) ppmm = QSizeF(devW / mmW, devH / mmH);

    // The picture frame (hundredths of a millimetre) is what is fitted to
    // the target; without one, the bounds.
    QRectF src(QPointF(frame.left() / 100 * ppmm.width(), frame.top() / 100 * ppmm.height()),
               QPointF(frame.right() / 100 * ppmm.width(), frame.bottom() / 100 * ppmm.height()));
    if (!(src.width() > 0 && src.height() > 0)) src = bounds;
    // Needed before the divisions below, which use both sides of src.
    if (!(src.width() > 0 && src.height() > 0)) return false;
    // Qt applies the factors from left to right: to the origin, scale, then to the target. With
    // src from 400 to 800 and a target at 50 that is 200 wide, x 600 goes to 200, to 100 and ends
    // at 150.
    QTransform toTarget = QTransform::fromTranslate(-src.left(), -src.top()) *
                          QTransform::fromScale(target.width() / src.width(), target.height() / src.height()) *
                          QTransform::fromTranslate(target.left(), target.top());

    GdiContext dc(painter, toTarget, ppmm);
    dc.SetObjectCount(std::max<uint32_t>(handles, 1));
    // The device rectangle limits the regions built in RegionData; a painter without a device
    // falls back to the target.
    const QPaintDevice* dev = painter.device();
    EmfPlayer player(dc, dev ? QRect(0, 0, dev->width(), dev->height()) : target);
    uint64_t off = 0;
    // off starts at 0, so the header passes through the loop as a record too. The condition
    // guarantees that type and size can be read.
    while (off + 8 <= nBytes) {
        uint32_t type = h.U32(off), rsize = h.U32(off + 4);
        // A size under 8 could stop off from advancing and loop forever. off never exceeds nBytes,
        // so the subtraction cannot wrap, and the record is known to lie inside the data before a
        // view of it is made.
        if (rsize < 8 || rsize % 4 != 0 || rsize > nBytes - off) break;
        if (type == 14) break;  // end of file
        // The view covers this record alone, so a wrong offset or count inside it cannot reach
        // into the next one.
        RecordView r(data + off, rsize);
        player.Record(type, r);
        off += rsize;
    }
    return true;
}

}  // namespace plat::mf
