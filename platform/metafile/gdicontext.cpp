/*
 * Replays GDI-style drawing calls on a QPainter, holding the device context itself in s_: selected
 * pen, brush and font, mapping, clip, current position and open path. Most figures are built as
 * painter paths in logical coordinates; they then either join the open path or go through Prepare,
 * which loads the painter from s_, and a range check before they are drawn. The clip is kept in
 * device pixels and handed to the painter again whenever it changes. Objects live in a table that
 * must be sized before anything is stored in it, and selecting one copies it into s_. A path is
 * opened by BeginPath, collects figures, and is used up by the fill, stroke or clip call that ends
 * it.
 */
#include "platform/metafile/gdicontext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>

namespace plat::mf {

namespace {

// Saves past this depth are ignored, so a long run of saves without restores cannot grow the stack
// without end.
constexpr size_t kMaxSavedStates = 1024;
// Beyond this a shape or text has no sensible rendering on any surface we
// make; it is dropped instead of handed to the rasteriser.
constexpr double kMaxDeviceExtent = 1e8;
// Wider pens are narrowed to this width, whereas text above the font limit below is not drawn.
constexpr double kMaxPenPixels = 4096;
constexpr double kMaxFontPixels = 4096;
constexpr double kPi = 3.14159265358979323846;

bool Finite(const QTransform& t) {
    const double v[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// NaN and infinity fail here as well as large values. Extents are tested only from above, which
// suits the rectangles returned by mapRect, whose width and height are not negative.
bool Sane(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height()) &&
           std::fabs(r.x()) < kMaxDeviceExtent && std::fabs(r.y()) < kMaxDeviceExtent &&
           r.width() < kMaxDeviceExtent && r.height() < kMaxDeviceExtent;
}

QPainterPath PolyPath(const std::vector<QPointF>& pts, bool close) {
    QPainterPath p;
    if (pts.empty()) return p;
    p.moveTo(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) p.lineTo(pts[i]);
    if (close) p.closeSubpath();
    return p;
}

// Each curve starts where the path currently ends and takes three points: two controls and an end.
// An incomplete last group is dropped: with first = 1 and 8 points, the curves use points 1 to 3
// and 4 to 6, and point 7 is left over.
void AddBeziers(QPainterPath& p, const std::vector<QPointF>& pts, size_t first) {
    for (size_t i = first; i + 2 < pts.size(); i += 3) p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
}

// A hatch number outside 0 to 5 falls back to a solid fill in the brush colour.
Qt::BrushStyle HatchStyle(uint32_t hatch) {
    switch (hatch) {
        case 0: return Qt::HorPattern;
        case 1: return Qt::VerPattern;
        case 2: return Qt::FDiagPattern;
        case 3: return Qt::BDiagPattern;
        case 4: return Qt::CrossPattern;
        case 5: return Qt::DiagCrossPattern;
        default: return Qt::SolidPattern;
    }
}

// Builds the object afresh on each call, so stock objects take no slot in the object table. A
// number without a case, such as 9 or 15, returns an object that still has its default type.
GdiObject StockObject(uint32_t n) {
    GdiObject o;
    auto brush = [&](int grey, uint32_t style) {
        o.type = GdiObject::Type::Brush;
        o.brushStyle = style;
        o.color = QColor(grey, grey, grey);
    };
    auto pen = [&](int grey, uint32_t style) {
        o.type = GdiObject::Type::Pen;
        o.penStyle = style;
        o.color = QColor(grey, grey, grey);
    };
    switch (n) {
        case 0: brush(255, kBsSolid); break;
        case 1: brush(192, kBsSolid); break;
        case 2: brush(128, kBsSolid); break;
        case 3: brush(64, kBsSolid); break;
        case 4: brush(0, kBsSolid); break;
        case 5: brush(0, kBsNull); break;
        case 6: pen(255, kPsSolid); break;
        case 7: pen(0, kPsSolid); break;
        case 8: pen(0, kPsNull); break;
        case 10: case 11: case 12: case 13: case 14: case 16: case 17:
            o.type = GdiObject::Type::Font;
            // The sign matters to Text: 16 is a cell height, from which the character size is
            // worked out, while -11 is a character height used directly.
            o.font.height = (n == 17) ? -11 : 16;
            o.font.weight = (n == 13) ? 700 : 400;
            o.font.face = (n == 10 || n == 11 || n == 16) ? QStringLiteral("Monospace") : QStringLiteral("Sans");
            break;
        case 18: brush(255, kBsSolid); break;
        case 19: pen(0, kPsSolid); break;
        default: break;
    }
    return o;
}

}  // namespace

// Copies the bits of the 32-bit word instead of casting a pointer, which would break the aliasing
// rules. Range checking is left to U32.
float RecordView::F32(uint64_t off) {
    uint32_t u = U32(off);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// The save here is paired with the restore in the destructor, so the painter must outlive this
// object, and other saves made on it in between must be balanced.
GdiContext::GdiContext(QPainter& painter, const QTransform& deviceToTarget, QSizeF pixelsPerMm)
    : painter_(painter), deviceToTarget_(deviceToTarget), pxPerMm_(pixelsPerMm) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Until something else is selected, drawing uses a solid black pen, a solid white brush and
    // the bold sans font.
    s_.pen = StockObject(7);
    s_.brush = StockObject(0);
    s_.font = StockObject(13);
    // Fonts need the GUI application; without one text records are skipped.
    textAllowed_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    ApplyClip();
}

GdiContext::~GdiContext() { painter_.restore(); }

// Fixes the mapping to independent x and y scales from window to viewport. Afterwards the map mode
// and the viewport setters do nothing, while window origin and extent can still change. The flag
// lies outside s_, so RestoreDC does not lift it.
void GdiContext::LockViewport(const QRectF& window, const QRectF& viewport) {
    viewportLocked_ = true;
    s_.mapMode = 8;
    s_.winOrg = window.topLeft();
    // A zero window extent becomes 1 because PageTransform divides by it.
    s_.winExt = QPointF(window.width() == 0 ? 1 : window.width(), window.height() == 0 ? 1 : window.height());
    s_.vpOrg = viewport.topLeft();
    s_.vpExt = QPointF(viewport.width(), viewport.height());
}

// ---- objects ----------------------------------------------------------------

void GdiContext::SetObjectCount(size_t count) { objects_.assign(count, GdiObject{}); }

// Replaces whatever the slot held. An index outside the table changes nothing and returns false.
bool GdiContext::StoreObject(size_t index, GdiObject object) {
    if (index >= objects_.size()) return false;
    objects_[index] = std::move(object);
    return true;
}

// Takes the lowest empty slot, so a deleted object's index is used again by the next one stored.
// When the table is full the object is dropped.
void GdiContext::StoreInFirstFree(GdiObject object) {
    for (auto& slot : objects_)
        if (slot.type == GdiObject::Type::Empty) {
            slot = std::move(object);
            return;
        }
}

// The kind of object decides which selection it replaces. An index out of range or an empty slot
// leaves the current selection as it was.
void GdiContext::SelectObject(size_t index) {
    if (index >= objects_.size()) return;
    const GdiObject& o = objects_[index];
    switch (o.type) {
        case GdiObject::Type::Pen: s_.pen = o; break;
        case GdiObject::Type::Brush: s_.brush = o; break;
        case GdiObject::Type::Font: s_.font = o; break;
        default: break;
    }
}

void GdiContext::SelectStockObject(uint32_t stock) {
    GdiObject o = StockObject(stock);
    switch (o.type) {
        case GdiObject::Type::Pen: s_.pen = o; break;
        case GdiObject::Type::Brush: s_.brush = o; break;
        case GdiObject::Type::Font: s_.font = o; break;
        default: break;
    }
}

void GdiContext::DeleteObject(size_t index) {
    // A selected object stays in use: the state holds its own copy.
    if (index < objects_.size()) objects_[index] = GdiObject{};
}

void GdiContext::SaveDC() {
    if (saved_.size() < kMaxSavedStates) saved_.push_back(s_);
}

// With three saves, -1 gives target 2, the latest, and 1 gives target 0, the oldest. Zero gives -1
// and is refused, as is a target beyond the stack.
void GdiContext::RestoreDC(int32_t which) {
    if (saved_.empty()) return;
    // Negative: relative to the last save; positive: the n-th save.
    int64_t target = which < 0 ? int64_t(saved_.size()) + which : int64_t(which) - 1;
    if (target < 0 || target >= int64_t(saved_.size())) return;
    s_ = saved_[size_t(target)];
    // The restored save and those made after it are gone, so the same level cannot be restored
    // twice.
    saved_.resize(size_t(target));
    // Pen, brush and mapping reach the painter at the next Prepare, but the clip does not, so it
    // has to be applied here.
    ApplyClip();
}

// ---- mapping ----------------------------------------------------------------

QTransform GdiContext::PageTransform() const {
    double sx = 1, sy = 1;
    const double mmX = pxPerMm_.width(), mmY = pxPerMm_.height();
    // The fixed-unit modes 2 to 6 negate y because their logical y axis points up while device y
    // points down. With 4 pixels per mm, mode 2 gives sx = 0.4 and sy = -0.4.
    switch (s_.mapMode) {
        case 2: sx = mmX * 0.1; sy = -mmY * 0.1; break;             // 0.1 mm
        case 3: sx = mmX * 0.01; sy = -mmY * 0.01; break;           // 0.01 mm
        case 4: sx = mmX * 0.254; sy = -mmY * 0.254; break;         // 0.01 inch
        case 5: sx = mmX * 0.0254; sy = -mmY * 0.0254; break;       // 0.001 inch
        case 6: sx = mmX * 25.4 / 1440; sy = -mmY * 25.4 / 1440; break;  // twips
        case 7:
        case 8:
            // The division relies on the extent setters and LockViewport, which refuse or replace
            // zero window extents.
            sx = s_.vpExt.x() / s_.winExt.x();
            sy = s_.vpExt.y() / s_.winExt.y();
            // Mode 7 keeps both axes at the same scale by taking the smaller magnitude, and each
            // axis keeps its own direction: 2 and -3 become 2 and -2.
            if (s_.mapMode == 7) {
                double m = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        default: break;
    }
    // The offset makes the window origin land on the viewport origin. With sx = 2, window x 10 and
    // viewport x 5 the offset is -15, and 10 * 2 - 15 = 5.
    return QTransform(sx, 0, 0, sy, s_.vpOrg.x() - s_.winOrg.x() * sx, s_.vpOrg.y() - s_.winOrg.y() * sy);
}

void GdiContext::SetMapMode(uint32_t mode) {
    if (viewportLocked_ || mode < 1 || mode > 8) return;
    // Only a change from a fixed mode needs new extents; going between 7 and 8 keeps those already
    // set.
    if ((mode == 7 || mode == 8) && s_.mapMode < 7) {
        // The extents of the previous mode are kept, as scale factors.
        QTransform t = PageTransform();
        s_.winExt = QPointF(1000, 1000);
        // The ratio to the window extent of 1000 reproduces the old scale, so the picture does not
        // jump: scales of 0.4 and -0.4 give 400 and -400.
        s_.vpExt = QPointF(1000 * t.m11(), 1000 * t.m22());
    }
    s_.mapMode = mode;
}

void GdiContext::SetWindowOrg(double x, double y) { s_.winOrg = QPointF(x, y); }
void GdiContext::SetViewportOrg(double x, double y) {
    if (!viewportLocked_) s_.vpOrg = QPointF(x, y);
}
void GdiContext::OffsetWindowOrg(double dx, double dy) { s_.winOrg += QPointF(dx, dy); }
void GdiContext::OffsetViewportOrg(double dx, double dy) {
    if (!viewportLocked_) s_.vpOrg += QPointF(dx, dy);
}

// Extents count only in modes 7 and 8 and are ignored in the others. Zero is refused because
// PageTransform divides by the window extent.
void GdiContext::SetWindowExt(double x, double y) {
    if (x == 0 || y == 0 || (s_.mapMode != 7 && s_.mapMode != 8)) return;
    s_.winExt = QPointF(x, y);
}

// A zero here would flatten an axis and leave the transform without an inverse, which MakeBrush
// needs for hatches and patterns.
void GdiContext::SetViewportExt(double x, double y) {
    if (viewportLocked_ || x == 0 || y == 0 || (s_.mapMode != 7 && s_.mapMode != 8)) return;
    s_.vpExt = QPointF(x, y);
}

namespace {
// Works in doubles, so the products cannot overflow as integers would. A zero denominator or a
// zero result leaves the extent untouched; otherwise 1000 scaled by 3/2 becomes 1500.
bool Scaled(QPointF& ext, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
    if (xDenom == 0 || yDenom == 0) return false;
    QPointF e(ext.x() * xNum / xDenom, ext.y() * yNum / yDenom);
    if (e.x() == 0 || e.y() == 0) return false;
    ext = e;
    return true;
}
}  // namespace

void GdiContext::ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
    if (s_.mapMode == 7 || s_.mapMode == 8) Scaled(s_.winExt, xNum, xDenom, yNum, yDenom);
}

void GdiContext::ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
    if (!viewportLocked_ && (s_.mapMode == 7 || s_.mapMode == 8)) Scaled(s_.vpExt, xNum, xDenom, yNum, yDenom);
}

// In Qt's matrix order the left factor is applied first. Mode 2 therefore puts t before the
// present world transform and mode 3 puts it after; modes 0 and 4 replace it, and an unknown mode
// changes nothing.
void GdiContext::ModifyWorldTransform(const QTransform& t, uint32_t mode) {
    if (!Finite(t)) return;
    switch (mode) {
        case 1: s_.world = QTransform(); break;
        case 2: s_.world = t * s_.world; break;
        case 3: s_.world = s_.world * t; break;
        case 0:
        case 4: s_.world = t; break;
        default: break;
    }
}

// ---- clipping ---------------------------------------------------------------

QRegion GdiContext::DeviceRect() const {
    const QPaintDevice* d = painter_.device();
    return d ? QRegion(0, 0, d->width(), d->height()) : QRegion();
}

// The painter reads a clip region through its current transform, so the transform must be identity
// before a clip in device pixels is set. It stays identity afterwards, and drawing in logical
// coordinates needs Prepare first.
void GdiContext::ApplyClip() {
    painter_.setTransform(QTransform());
    if (s_.hasClip)
        painter_.setClipRegion(s_.clip);
    else
        painter_.setClipping(false);
}

// Having no clip counts as the whole device, so excluding a region from it leaves the device minus
// that region. The result is kept within the device, and an empty result is still a clip that
// hides everything. An unknown mode returns before any state changes.
void GdiContext::CombineClip(const QRegion& rgn, uint32_t mode) {
    QRegion cur = s_.hasClip ? s_.clip : DeviceRect();
    switch (mode) {
        case 1: cur &= rgn; break;
        case 2: cur |= rgn; break;
        case 3: cur ^= rgn; break;
        case 4: cur -= rgn; break;
        case 5: cur = rgn; break;
        default: return;
    }
    s_.clip = cur & DeviceRect();
    s_.hasClip = true;
    ApplyClip();
}

namespace {
// Beyond this many points a path is not made into a region: the scan
// conversion of one record stays small whatever the path holds.
constexpr int kMaxRegionPoints = 16384;

// One closed polygon cut to the box, edge by edge, and clamped into it:
// far-off coordinates lose precision in the cut, and none may reach the
// integer conversion outside the box.
QPolygon CutToBox(const QPolygonF& poly, const QRectF& box) {
    // Each pass cuts the polygon against one side of the box and hands its output to the next
    // pass, stopping early once nothing is left.
    std::vector<QPointF> in(poly.begin(), poly.end()), out;
    for (int edge = 0; edge < 4 && !in.empty(); ++edge) {
        auto inside = [&](QPointF p) {
            switch (edge) {
                case 0: return p.x() >= box.left();
                case 1: return p.x() <= box.right();
                case 2: return p.y() >= box.top();
                default: return p.y() <= box.bottom();
            }
        };
        // The crossing lies on the edge exactly; only the other coordinate
        // is interpolated, so a far-off edge along an axis stays exact.
        auto cross = [&](QPointF a, QPointF b) {
            const double at = edge == 0 ? box.left() : edge == 1 ? box.right() : edge == 2 ? box.top() : box.bottom();
            const bool vertical = edge < 2;
            const double from = vertical ? a.x() : a.y(), to = vertical ? b.x() : b.y();
            // The two ends lie on opposite sides of the edge, so the divisor is not zero, but huge
            // coordinates can overflow it; hence the checks below. From (-10, 0) to (30, 40) with
            // the left side at -1, t is 9/40 and the crossing is (-1, 9).
            double t = (at - from) / (to - from);
            if (!std::isfinite(t)) t = 0;
            t = std::clamp(t, 0.0, 1.0);
            return vertical ? QPointF(at, a.y() + (b.y() - a.y()) * t) : QPointF(a.x() + (b.x() - a.x()) * t, at);
        };
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            // The last point is paired with the first, so the outline is treated as closed even if
            // its end does not repeat its start.
            QPointF a = in[i], b = in[(i + 1) % in.size()];
            // A point inside is kept, and a crossing is added only where the outline changes
            // sides. An edge wholly outside adds nothing.
            if (inside(a)) {
                out.push_back(a);
                if (!inside(b)) out.push_back(cross(a, b));
            } else if (inside(b)) {
                out.push_back(cross(a, b));
            }
        }
        in.swap(out);
    }
    QPolygon result;
    result.reserve(qsizetype(in.size()));
    for (QPointF p : in)
        result << QPoint(int(std::lround(std::clamp(p.x(), box.left(), box.right()))),
                         int(std::lround(std::clamp(p.y(), box.top(), box.bottom()))));
    return result;
}

// A device-space path as a region inside the device. False when the path is
// unusable (a coordinate not finite, too many points): the record is then
// ignored.
bool PathRegion(const QPainterPath& devicePath, const QRect& device, QRegion& out) {
    // The box is one pixel larger than the device on each side, so edges made by the cut fall
    // outside the visible area and are trimmed by the last intersection.
    const QRectF box = QRectF(device).adjusted(-1, -1, 1, 1);
    QList<QPolygonF> subpaths = devicePath.toSubpathPolygons();
    qsizetype points = 0;
    for (const QPolygonF& poly : subpaths) {
        points += poly.size();
        // Curves are already flattened here, so the limit counts their line segments too. Counting
        // and the finite check come before any cutting.
        if (points > kMaxRegionPoints) return false;
        for (QPointF p : poly)
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return false;
    }
    // One polygon for all subpaths, each returning to the first point, so
    // that the fill rule treats them together and the joins cancel out.
    QPolygon all;
    for (const QPolygonF& poly : subpaths) {
        QPolygon cut = CutToBox(poly, box);
        if (cut.size() < 3) continue;
        // For triangles A and B the points run A0 A1 A2 A0, A0 B0 B1 B2 B0, A0. The joining edge
        // A0 to B0 is walked once each way and encloses nothing.
        if (!all.isEmpty()) all << all.first();
        all << cut << cut.first();
    }
    if (all.size() > 1) all << all.first();
    // An empty region is a valid answer and still returns true. Intersecting the clip with a
    // figure wholly off the device must hide everything, not be ignored.
    out = all.size() < 3 ? QRegion() : QRegion(all, devicePath.fillRule()) & QRegion(device);
    return true;
}
}  // namespace

void GdiContext::IntersectClipRect(const QRectF& logical) {
    QTransform t = Full();
    if (!Finite(t)) return;
    // The rectangle goes through a path because a rotated or sheared transform turns it into a
    // general quadrilateral. If no region can be made, the clip stays as it was.
    QPainterPath p;
    p.addRect(Normal(logical));
    QRegion rgn;
    if (PathRegion(t.map(p), DeviceRect().boundingRect(), rgn)) CombineClip(rgn, 1);
}

void GdiContext::ExcludeClipRect(const QRectF& logical) {
    QTransform t = Full();
    if (!Finite(t)) return;
    QPainterPath p;
    p.addRect(Normal(logical));
    QRegion rgn;
    if (PathRegion(t.map(p), DeviceRect().boundingRect(), rgn)) CombineClip(rgn, 4);
}

// The region is already in device pixels, so the mapping is not applied. A reset ignores region
// and mode and removes the clip, which differs from an empty clip that lets nothing through.
void GdiContext::SelectClipRegion(const QRegion& device, uint32_t mode, bool reset) {
    if (reset) {
        s_.hasClip = false;
        s_.clip = QRegion();
        ApplyClip();
        return;
    }
    CombineClip(device, mode);
}

void GdiContext::OffsetClip(double dx, double dy) {
    if (!s_.hasClip) return;
    QTransform t = Full();
    // Subtracting the mapped origin leaves a pure displacement without the translation. With scale
    // 2 and translation 5, an offset of 10 gives 25 - 5 = 20 pixels.
    QPointF d = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
    // The limit also keeps the rounded values within int.
    if (!std::isfinite(d.x()) || !std::isfinite(d.y()) || std::fabs(d.x()) > kMaxDeviceExtent ||
        std::fabs(d.y()) > kMaxDeviceExtent)
        return;
    s_.clip.translate(int(std::lround(d.x())), int(std::lround(d.y())));
    // What moves off the device is cut away, and an opposite offset does not bring it back.
    s_.clip &= DeviceRect();
    ApplyClip();
}

// ---- painter set-up ---------------------------------------------------------

QPen GdiContext::MakePen() const {
    const GdiObject& p = s_.pen;
    uint32_t style = p.penStyle & kPsStyleMask;
    if (style == kPsNull) return QPen(Qt::NoPen);
    QPen pen(p.color);
    double width = p.penWidth;
    if (width <= 0) {
        pen.setWidth(0);  // one device pixel whatever the mapping
    } else {
        // The root of the determinant is the mean scale of both axes. With scales 2 and 8 it is 4,
        // so a width of 2000 would be 8000 pixels and is reduced to 4096 / 4 = 1024.
        double scale = std::sqrt(std::fabs(Full().determinant()));
        if (scale > 0 && width * scale > kMaxPenPixels) width = kMaxPenPixels / scale;
        pen.setWidthF(width);
    }
    switch (style) {
        case kPsDash: pen.setStyle(Qt::DashLine); break;
        case kPsDot: pen.setStyle(Qt::DotLine); break;
        case kPsDashDot: pen.setStyle(Qt::DashDotLine); break;
        case kPsDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
        default: pen.setStyle(Qt::SolidLine); break;
    }
    switch (p.penStyle & kPsEndcapMask) {
        case kPsEndcapSquare: pen.setCapStyle(Qt::SquareCap); break;
        case kPsEndcapFlat: pen.setCapStyle(Qt::FlatCap); break;
        // One-pixel lines get flat ends unless the style asks for square ones; round ends apply
        // only to pens with a real width.
        default: pen.setCapStyle(width > 0 ? Qt::RoundCap : Qt::FlatCap); break;
    }
    switch (p.penStyle & kPsJoinMask) {
        case kPsJoinBevel: pen.setJoinStyle(Qt::BevelJoin); break;
        case kPsJoinMiter: pen.setJoinStyle(Qt::MiterJoin); break;
        default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

QBrush GdiContext::MakeBrush(const GdiObject& b) const {
    QBrush brush;
    switch (b.brushStyle) {
        case kBsNull: return QBrush(Qt::NoBrush);
        case kBsHatched: brush = QBrush(b.color, HatchStyle(b.hatch)); break;
        case kBsPattern:
        case kBsDibPattern:
        case kBsDibPatternPt:
            // A pattern brush without a picture paints its plain colour.
            if (b.pattern.isNull()) return QBrush(b.color);
            brush = QBrush(b.pattern);
            break;
        default: return QBrush(b.color);
    }
    // Hatches and patterns keep their device size, as on the original.
    bool invertible = false;
    // The painter applies its transform to the brush as well, so the inverse cancels it out. If
    // there is no usable inverse, the pattern scales with the drawing.
    QTransform inv = Full().inverted(&invertible);
    if (invertible && Finite(inv)) brush.setTransform(inv);
    return brush;
}

// Sets the painter up anew for each drawing call, so nothing left by an earlier one leaks in. On
// false nothing may be drawn; on true painter_.transform() is the full mapping, which callers use
// for their range checks.
bool GdiContext::Prepare(bool withPen, bool withBrush) {
    QTransform t = Full();
    if (!Finite(t) || s_.rop2 == 11 /* no operation */) return false;
    painter_.setTransform(t);
    painter_.setPen(withPen ? MakePen() : QPen(Qt::NoPen));
    painter_.setBrush(withBrush ? MakeBrush(s_.brush) : QBrush(Qt::NoBrush));
    painter_.setBackgroundMode(s_.opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(s_.bkColor);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// While a path is open the figure is only collected and nothing is drawn. Its fill rule does not
// matter then, because the call that uses up the path sets the rule from the state at that time.
void GdiContext::Shape(const QPainterPath& shape, bool fill) {
    if (s_.inPath) {
        s_.path.addPath(shape);
        return;
    }
    if (!Prepare(true, fill)) return;
    if (!Sane(painter_.transform().mapRect(shape.boundingRect()))) return;
    painter_.drawPath(shape);
}

void GdiContext::Stroke(const QPainterPath& shape) { Shape(shape, false); }

// ---- drawing ----------------------------------------------------------------

void GdiContext::MoveTo(QPointF p) {
    s_.cur = p;
    if (s_.inPath) s_.path.moveTo(p);
}

void GdiContext::LineTo(QPointF p) {
    if (s_.inPath) {
        // An empty painter path would start its first line at (0, 0), so the current position has
        // to be entered first. PolylineTo, PolyBezierTo and ArcTo do the same.
        if (s_.path.elementCount() == 0) s_.path.moveTo(s_.cur);
        s_.path.lineTo(p);
    } else {
        QPainterPath path(s_.cur);
        path.lineTo(p);
        Stroke(path);
    }
    s_.cur = p;
}

void GdiContext::Polyline(const std::vector<QPointF>& pts) {
    if (pts.size() >= 2) Stroke(PolyPath(pts, false));
}

void GdiContext::PolylineTo(const std::vector<QPointF>& pts) {
    if (pts.empty()) return;
    if (s_.inPath) {
        if (s_.path.elementCount() == 0) s_.path.moveTo(s_.cur);
        for (const QPointF& p : pts) s_.path.lineTo(p);
    } else {
        QPainterPath path(s_.cur);
        for (const QPointF& p : pts) path.lineTo(p);
        Stroke(path);
    }
    // The position moves even when Stroke drew nothing, so later relative figures still start in
    // the right place.
    s_.cur = pts.back();
}

void GdiContext::PolyBezier(const std::vector<QPointF>& pts) {
    if (pts.size() < 4) return;
    QPainterPath path(pts[0]);
    AddBeziers(path, pts, 1);
    Stroke(path);
}

void GdiContext::PolyBezierTo(const std::vector<QPointF>& pts) {
    if (pts.size() < 3) return;
    if (s_.inPath) {
        if (s_.path.elementCount() == 0) s_.path.moveTo(s_.cur);
        AddBeziers(s_.path, pts, 0);
    } else {
        QPainterPath path(s_.cur);
        AddBeziers(path, pts, 0);
        Stroke(path);
    }
    // The position is the end of the last complete curve. With 7 points the index is 2 * 3 - 1 =
    // 5, and the seventh point is ignored just as AddBeziers ignores it.
    s_.cur = pts[(pts.size() / 3) * 3 - 1];
}

void GdiContext::Polygon(const std::vector<QPointF>& pts) {
    if (pts.size() < 2) return;
    QPainterPath p = PolyPath(pts, true);
    p.setFillRule(s_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    Shape(p, true);
}

void GdiContext::PolyPolygon(const std::vector<std::vector<QPointF>>& polys) {
    // The polygons share one path so that the fill rule works across them, and an inner polygon
    // can cut a hole in an outer one. Those with fewer than two points are skipped.
    QPainterPath p;
    for (const auto& poly : polys)
        if (poly.size() >= 2) p.addPath(PolyPath(poly, true));
    p.setFillRule(s_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    Shape(p, true);
}

void GdiContext::PolyPolyline(const std::vector<std::vector<QPointF>>& lines) {
    QPainterPath p;
    for (const auto& line : lines)
        if (line.size() >= 2) p.addPath(PolyPath(line, false));
    Stroke(p);
}

void GdiContext::Rectangle(const QRectF& box) {
    QPainterPath p;
    p.addRect(Normal(box));
    Shape(p, true);
}

void GdiContext::RoundRect(const QRectF& box, double cornerW, double cornerH) {
    QPainterPath p;
    // The corner sizes are the full width and height of the corner ellipse, while Qt wants radii,
    // hence the halves.
    p.addRoundedRect(Normal(box), std::fabs(cornerW) / 2, std::fabs(cornerH) / 2);
    Shape(p, true);
}

void GdiContext::Ellipse(const QRectF& box) {
    QPainterPath p;
    p.addEllipse(Normal(box));
    Shape(p, true);
}

void GdiContext::ArcShape(ArcKind kind, const QRectF& box, QPointF start, QPointF end) {
    QRectF b = Normal(box);
    // Written as a negated test so that NaN is refused too; a zero radius would divide by zero in
    // the angle computation.
    if (!(b.width() > 0 && b.height() > 0)) return;
    QPointF c = b.center();
    double rx = b.width() / 2, ry = b.height() / 2;
    // Angles of the rays through the two points, as parameters of the
    // ellipse, counter-clockwise on the screen.
    auto angle = [&](QPointF p) { return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / kPi; };
    double a0 = angle(start), a1 = angle(end);
    // The sweep is brought to the wanted direction. From 0 to 90 degrees it is 90
    // counter-clockwise and 90 - 360 = -270 clockwise. Equal angles give a full turn in either
    // direction, not an empty arc.
    double sweep = std::fmod(a1 - a0, 360.0);
    if (s_.clockwise) {
        if (sweep >= 0) sweep -= 360;
    } else if (sweep <= 0) {
        sweep += 360;
    }
    QPainterPath p;
    switch (kind) {
        case ArcKind::Arc:
            p.arcMoveTo(b, a0);
            p.arcTo(b, a0, sweep);
            Stroke(p);
            break;
        case ArcKind::ArcTo:
            // Starting at the current position makes arcTo add a straight line to the beginning of
            // the arc. With a path open, connectPath continues the present figure instead of
            // starting a new one.
            p.moveTo(s_.cur);
            p.arcTo(b, a0, sweep);
            if (s_.inPath) {
                if (s_.path.elementCount() == 0) s_.path.moveTo(s_.cur);
                s_.path.connectPath(p);
            } else {
                Stroke(p);
            }
            s_.cur = p.currentPosition();
            break;
        case ArcKind::Chord:
            p.arcMoveTo(b, a0);
            p.arcTo(b, a0, sweep);
            p.closeSubpath();
            Shape(p, true);
            break;
        case ArcKind::Pie:
            // Starting at the centre gives the first straight side, and closing the figure gives
            // the second. A chord starts on the ellipse, so closing it joins the arc's two ends.
            p.moveTo(c);
            p.arcTo(b, a0, sweep);
            p.closeSubpath();
            Shape(p, true);
            break;
    }
}

void GdiContext::SetPixel(QPointF p, uint32_t colour) {
    if (s_.inPath || !Prepare(false, false)) return;
    QPointF d = Full().map(p);
    if (!std::isfinite(d.x()) || !std::isfinite(d.y()) || std::fabs(d.x()) > kMaxDeviceExtent ||
        std::fabs(d.y()) > kMaxDeviceExtent)
        return;
    // The square is painted in device space, so it stays one pixel whatever the scale. Rounding
    // down keeps negative positions apart from zero: -0.5 falls in pixel -1.
    painter_.setTransform(QTransform());
    painter_.fillRect(QRect(int(std::floor(d.x())), int(std::floor(d.y())), 1, 1), ColorFromRef(colour));
}

void GdiContext::Text(QPointF ref, const QString& text, const std::vector<double>& dx, uint32_t options,
                      const QRectF& rect) {
    if (s_.inPath) return;
    QTransform t = Full();
    if (!Finite(t)) return;
    const bool clipped = (options & 4) != 0;
    // The rectangle is painted before the tests on the text, so a call with an empty string still
    // fills it.
    if (options & 2) {  // opaque: the rectangle gets the background colour
        if (!Prepare(false, false) || !Sane(t.mapRect(Normal(rect)))) return;
        painter_.fillRect(Normal(rect), s_.bkColor);
    }
    // Glyph indices name glyphs of the recording system's font, not
    // characters; drawn as characters they would be garbage.
    if (!textAllowed_ || text.isEmpty() || (options & 0x10)) return;
    if (s_.textAlign & 1) ref = s_.cur;  // update current position

    // Text is laid out in device pixels, upright, whatever the mapping.
    QPointF o = t.map(ref);
    // The mapped unit steps give the pixels per logical unit along the text and across it, leaving
    // out rotation and mirroring.
    QPointF ux = t.map(ref + QPointF(1, 0)) - o;
    QPointF uy = t.map(ref + QPointF(0, 1)) - o;
    double sx = std::hypot(ux.x(), ux.y()), sy = std::hypot(uy.x(), uy.y());
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy) || std::fabs(o.x()) > kMaxDeviceExtent ||
        std::fabs(o.y()) > kMaxDeviceExtent)
        return;

    const LogFont& lf = s_.font.font;
    // A height of zero means 16 units. With sy = 2 a height of -12 gives 24 pixels.
    double px = (lf.height == 0 ? 16.0 : std::fabs(double(lf.height))) * sy;
    if (!(px >= 0.5) || px > kMaxFontPixels) return;
    QFont font(lf.face.isEmpty() ? QStringLiteral("Sans") : lf.face);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(std::max(1, int(std::lround(px))));
    if (lf.height > 0) {
        // A positive height is the cell height, not the character height.
        QFontMetricsF cell(font);
        // Scales the size by wanted over measured height. If 20 pixels were wanted and the font
        // set at 20 has a cell of 25, the size becomes 20 * 20 / 25 = 16.
        if (cell.height() > 0) font.setPixelSize(std::max(1, int(std::lround(px * px / cell.height()))));
    }
    font.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 100, 900)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    QFontMetricsF fm(font);

    double advance = 0;
    // Given spacings are logical units and need scaling, while the font metrics are already in
    // device pixels.
    if (!dx.empty()) {
        for (double d : dx) advance += d * sx;
    } else {
        advance = fm.horizontalAdvance(text);
    }
    double x0 = 0;
    // The shift runs along the text from the reference point: for an advance of 80 it is -80 for
    // right and -40 for centre alignment.
    switch (s_.textAlign & 6) {
        case 2: x0 = -advance; break;      // right
        case 6: x0 = -advance / 2; break;  // centre
        default: break;
    }
    double y0 = 0;
    // Qt draws from the baseline, so a reference point at the top moves the baseline down by the
    // ascent, and one at the bottom moves it up by the descent.
    switch (s_.textAlign & 24) {
        case 0: y0 = fm.ascent(); break;    // top
        case 8: y0 = -fm.descent(); break;  // bottom
        default: break;                     // baseline
    }
    // Escapement is in tenths of a degree counter-clockwise, while the painter rotates clockwise
    // for positive angles, hence the subtraction: 900 turns the text by -90 degrees to read
    // upwards.
    double angle = std::atan2(ux.y(), ux.x()) * 180 / kPi - lf.escapement / 10.0;

    if (!Prepare(false, false)) return;
    // The rectangle is in logical coordinates, so it must be set as a clip while the painter still
    // has the full transform, before the text's own transform replaces it.
    if (clipped && Sane(t.mapRect(Normal(rect)))) painter_.setClipRect(Normal(rect), Qt::IntersectClip);
    QTransform tt;
    tt.translate(o.x(), o.y());
    tt.rotate(angle);
    painter_.setTransform(tt);
    painter_.setFont(font);
    painter_.setPen(s_.textColor);
    if (dx.empty()) {
        painter_.drawText(QPointF(x0, y0), text);
    } else {
        double x = x0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is one character and must be drawn in one call, but it uses up two
            // spacing entries, one for each code unit.
            qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
            painter_.drawText(QPointF(x, y0), text.mid(i, n));
            for (qsizetype k = 0; k < n && size_t(i + k) < dx.size(); ++k) x += dx[size_t(i + k)] * sx;
            i += n - 1;
        }
    }
    // Drops the temporary rectangle by setting the clip from the state again.
    if (clipped) ApplyClip();
    if (s_.textAlign & 1) {
        // The advance goes back to logical units because the current position is logical.
        // Left-aligned text moves it forward, right-aligned text moves it back, and centred text
        // leaves it in place.
        double logical = advance / sx;
        if ((s_.textAlign & 6) == 0) s_.cur.rx() += logical;
        if ((s_.textAlign & 6) == 2) s_.cur.rx() -= logical;
    }
}

void GdiContext::PatBlt(const QRectF& dest, uint32_t rop) {
    if (s_.inPath || !Prepare(false, false)) return;
    QRectF r = Normal(dest);
    if (!Sane(painter_.transform().mapRect(r))) return;
    switch (rop) {
        case 0x00000042: painter_.fillRect(r, Qt::black); break;  // blackness
        case 0x00FF0062: painter_.fillRect(r, Qt::white); break;  // whiteness
        case 0x00550009:                                          // invert the destination
            // This mode inverts what is on the surface, and the fill colour plays no part in the
            // result.
            painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter_.fillRect(r, Qt::white);
            break;
        case 0x005A0049:  // pattern xor destination
            painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter_.fillRect(r, MakeBrush(s_.brush));
            break;
        case 0x00AA0029: break;  // destination unchanged
        // Codes not listed are painted as a plain fill with the current brush.
        default: painter_.fillRect(r, MakeBrush(s_.brush)); break;
    }
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiContext::DrawBitmap(const QRectF& dest, const QImage& image, const QRectF& srcRect, uint32_t rop) {
    if (s_.inPath || image.isNull() || !Prepare(false, false)) return;
    QRectF d = Normal(dest);
    if (d.isEmpty() || !Sane(painter_.transform().mapRect(d))) return;
    // The source is cut to the picture. If nothing remains, the whole picture is used.
    QRectF src = srcRect.normalized() & QRectF(image.rect());
    if (src.isEmpty()) src = QRectF(image.rect());
    // A negative extent mirrors the picture.
    QImage img = image.mirrored(dest.width() < 0, dest.height() < 0);
    // The source rectangle has to be mirrored with the picture. In a picture 100 wide, a part from
    // 10 to 40 moves to 100 - 40 = 60 and covers 60 to 90.
    if (dest.width() < 0) src.moveLeft(image.width() - src.right());
    if (dest.height() < 0) src.moveTop(image.height() - src.bottom());
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
        case 0x00EE0086: mode = QPainter::RasterOp_SourceOrDestination; break;
        case 0x008800C6: mode = QPainter::RasterOp_SourceAndDestination; break;
        case 0x00660046: mode = QPainter::RasterOp_SourceXorDestination; break;
        case 0x00330008: mode = QPainter::RasterOp_NotSource; break;
        case 0x00440328: mode = QPainter::RasterOp_SourceAndNotDestination; break;
        case 0x00AA0029: return;
        default: break;
    }
    painter_.setCompositionMode(mode);
    // RGB32 carries no alpha, so a plain copy covers the destination fully.
    painter_.drawImage(d, img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32), src);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void GdiContext::FillRegion(const QRegion& device, size_t brushIndex, bool useCurrent) {
    if (s_.inPath) return;
    const GdiObject* b = &s_.brush;
    // The named object must exist and be a brush, and it is used without becoming the selected
    // one.
    if (!useCurrent) {
        if (brushIndex >= objects_.size() || objects_[brushIndex].type != GdiObject::Type::Brush) return;
        b = &objects_[brushIndex];
    }
    if (!Prepare(false, false)) return;
    QBrush brush = MakeBrush(*b);
    painter_.setTransform(QTransform());
    // The region is in device pixels and is painted without a transform, so the inverse that
    // MakeBrush put in to cancel the mapping must go, or the pattern would be distorted.
    brush.setTransform(QTransform());
    for (const QRect& r : device & DeviceRect()) painter_.fillRect(r, brush);
}

// ---- paths ------------------------------------------------------------------

void GdiContext::BeginPath() {
    s_.inPath = true;
    s_.path = QPainterPath();
}

void GdiContext::AbortPath() {
    s_.inPath = false;
    s_.path = QPainterPath();
}

void GdiContext::CloseFigure() {
    if (s_.inPath) s_.path.closeSubpath();
}

// The path is copied first because AbortPath clears it, and it counts as used up even if nothing
// can be drawn. Its points are logical, so the mapping in force now decides where it lands, not
// the one in force when it was recorded.
void GdiContext::FillPath() {
    QPainterPath p = s_.path;
    AbortPath();
    p.setFillRule(s_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    if (Prepare(false, true) && Sane(painter_.transform().mapRect(p.boundingRect()))) painter_.drawPath(p);
}

// Open figures are stroked as they are, without a closing line, and no fill rule is needed.
void GdiContext::StrokePath() {
    QPainterPath p = s_.path;
    AbortPath();
    if (Prepare(true, false) && Sane(painter_.transform().mapRect(p.boundingRect()))) painter_.drawPath(p);
}

void GdiContext::StrokeAndFillPath() {
    QPainterPath p = s_.path;
    AbortPath();
    p.setFillRule(s_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    if (Prepare(true, true) && Sane(painter_.transform().mapRect(p.boundingRect()))) painter_.drawPath(p);
}

// Works like a fill, but the result becomes a region combined with the clip. An empty path gives
// an empty region, so mode 1 then hides everything; an unusable path leaves the clip alone.
void GdiContext::SelectClipPath(uint32_t mode) {
    QPainterPath p = s_.path;
    AbortPath();
    QTransform t = Full();
    if (!Finite(t)) return;
    p.setFillRule(s_.winding ? Qt::WindingFill : Qt::OddEvenFill);
    QPainterPath dev = t.map(p);
    // PathRegion takes the fill rule from the path it is given, so the mapped path must carry it.
    dev.setFillRule(p.fillRule());
    QRegion rgn;
    if (PathRegion(dev, DeviceRect().boundingRect(), rgn)) CombineClip(rgn, mode);
}

}  // namespace plat::mf
