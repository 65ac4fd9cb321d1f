// The primitives' geometry, drawing and bounding rectangles. Their packets
// are in gprimpacket.cpp, the flood fill in gprfill.cpp.
#include "gr/inc/gprim.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "gr/inc/gconfig.h"

namespace {

const gConfig& Config() { return gConfig::Instance(); }

// Rectangles stay far inside int, whatever the points, so that widths and
// inflation never overflow.
constexpr int64_t kEdgeLimit = int64_t(1) << 29;

int64_t ClampEdge(int64_t v) { return std::clamp(v, -kEdgeLimit, kEdgeLimit); }

// From edges with left <= right and top <= bottom; right and bottom lie
// outside.
QRect Edges(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    left = ClampEdge(left);
    top = ClampEdge(top);
    right = ClampEdge(right);
    bottom = ClampEdge(bottom);
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

QRect Around(const QPoint& c, int64_t rx, int64_t ry) { return Edges(c.x() - rx, c.y() - ry, c.x() + rx, c.y() + ry); }

QRect Inflated(const QRect& r, int64_t by) {
    return Edges(int64_t(r.x()) - by, int64_t(r.y()) - by, int64_t(r.x()) + r.width() + by,
                 int64_t(r.y()) + r.height() + by);
}

// Saves the painter and sets up one of the two modes; the painter is put
// back when it goes.
class DrawMode {
public:
    DrawMode(QPainter& dc, bool rubber, bool filled) : dc_(dc) {
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setRenderHint(QPainter::TextAntialiasing, false);
        dc.setOpacity(1.0);
        if (rubber) {
            // Exclusive or with white inverts every colour exactly and keeps
            // the alpha byte, so a second draw restores the pixels.
            dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            dc.setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            dc.setBrush(Qt::NoBrush);
        } else {
            // Colours are opaque, so this copies.
            dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
            dc.setPen(Config().GetPen());
            dc.setBrush(filled ? Config().GetBrush() : QBrush(Qt::NoBrush));
        }
    }
    ~DrawMode() { dc_.restore(); }
    DrawMode(const DrawMode&) = delete;
    DrawMode& operator=(const DrawMode&) = delete;

private:
    QPainter& dc_;
};

// Like a line to: the end pixel stays clear, and a line of no length sets
// nothing (where the painter would set one pixel).
void Segment(QPainter& dc, const QPoint& a, const QPoint& b) {
    if (a != b) dc.drawLine(a, b);
}

// The painter covers one pixel more than a rectangle's width and height
// with its outline; the box's right and bottom edges must stay clear.
QRect OutlineOf(const QRect& box) { return box.adjusted(0, 0, -1, -1); }

// The code page's characters 0x80-0x9F; the others are Latin-1's.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QString DecodeText(const std::string& text) {
    QString out;
    out.reserve(qsizetype(text.size()));
    for (unsigned char c : text)
        out += QChar(c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : char16_t(c));
    return out;
}

namespace {

}  // namespace

// --- gPrim ---

gPrim::gPrim(int capacity) : capacity_(std::max(capacity, 0)), points_(size_t(capacity_)) {}

gPrim::gPrim(int n, const QPoint* points) : gPrim(points ? n : 0) {
    std::copy(points, points + capacity_, points_.begin());
    count_ = capacity_;
}

void gPrim::AddPoint(const QPoint& p) {
    if (count_ >= capacity_) return;
    points_[size_t(count_++)] = p;
    SetCurrentPoint(p);
}

void gPrim::SetCurrentPoint(const QPoint& p) {
    if (count_ < capacity_) points_[size_t(count_)] = p;
}

void gPrim::RemoveLast() {
    if (count_ > 0) --count_;
}

void gPrim::Clear() { count_ = 0; }

QPoint gPrim::GetPoint(int index) const {
    return index >= 0 && index < capacity_ ? points_[size_t(index)] : QPoint();
}

QRect gPrim::GetBoundingRect(bool inflate) const {
    if (count_ == 0) return QRect(0, 0, 0, 0);
    const auto end = points_.begin() + count_;
    const auto [minX, maxX] =
        std::minmax_element(points_.begin(), end, [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    const auto [minY, maxY] =
        std::minmax_element(points_.begin(), end, [](const QPoint& a, const QPoint& b) { return a.y() < b.y(); });
    const QRect r = Edges(minX->x(), minY->y(), maxX->x(), maxY->y());
    return inflate ? Inflated(r, Config().GetPenWidth()) : r;
}

// --- gPrPencil, gPrElastic ---

QRect gPrPencil::SquareAround(const QPoint& p) {
    const int64_t h = (int64_t(Config().GetPenWidth()) + 1) / 2;
    return Around(p, h, h);
}

void gPrPencil::Draw(QPainter& dc, bool rubber) const {
    // Never inverted: the stroke shows in the real pen while it grows.
    if (count_ == 0 || (count_ == 1 && rubber)) return;
    DrawMode mode(dc, false, false);
    if (count_ == 1) {
        dc.fillRect(SquareAround(Points()[0]), Config().GetPenColor().ToQColor());
        return;
    }
    // A stroke in progress is extended by its last few points at a time.
    const int n = rubber ? std::min(count_, 10) : count_;
    dc.drawPolyline(Points() + (count_ - n), n);
}

QRect gPrPencil::GetBoundingRect(bool inflate) const {
    if (count_ == 1 && !inflate) return SquareAround(Points()[0]);
    return gPrim::GetBoundingRect(inflate);
}

gPrElastic::gPrElastic() { SetCurrentPoint(QPoint(-1000, -1000)); }

void gPrElastic::Draw(QPainter& dc, bool rubber) const {
    gPrPencil::Draw(dc, rubber);
    // The eraser's square follows the pointer, also before the first point.
    if (!rubber || !HasFloatingPoint()) return;
    DrawMode mode(dc, true, false);
    dc.drawRect(OutlineOf(SquareAround(Points()[count_])));
}

// --- gPrLine ---

gPrLine::gPrLine(const QPoint& p0, const QPoint& p1) : gPrLine() {
    AddPoint(p0);
    AddPoint(p1);
}

void gPrLine::Draw(QPainter& dc, bool rubber) const {
    if (count_ == 0) return;
    DrawMode mode(dc, rubber, false);
    Segment(dc, Points()[0], Points()[1]);
}

// --- gPrShape: rectangle, circle, ellipse ---

gPrShape::gPrShape(const QPoint& p0, const QPoint& p1, bool filled) : gPrShape(filled) {
    AddPoint(p0);
    AddPoint(p1);
}

void gPrShape::Draw(QPainter& dc, bool rubber) const {
    if (count_ == 0) return;
    const QRect box = ShapeBox();
    if (box.isEmpty()) return;
    // The rubber band is the outline alone.
    DrawMode mode(dc, rubber, IsFilled() && !rubber);
    if (IsRound())
        dc.drawEllipse(OutlineOf(box));
    else
        dc.drawRect(OutlineOf(box));
}

QRect gPrShape::GetBoundingRect(bool inflate) const {
    if (!IsRound() || count_ == 0) return gPrim::GetBoundingRect(inflate);
    return inflate ? Inflated(ShapeBox(), Config().GetPenWidth()) : ShapeBox();
}

QRect gPrRect::ShapeBox() const {
    const QPoint a = Points()[0], b = Points()[1];
    return Edges(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y()));
}

int gPrCircle::GetRadius() const {
    if (count_ == 0) return 0;
    const double dx = double(Points()[1].x()) - Points()[0].x();
    const double dy = double(Points()[1].y()) - Points()[0].y();
    // Exact below 2^53, where the root of an integer may still round up
    // onto the next integer.
    const double square = dx * dx + dy * dy;
    int64_t r = std::min<int64_t>(int64_t(std::sqrt(square)), kEdgeLimit);
    while (r > 0 && double(r) * double(r) > square) --r;
    return int(r);
}

QRect gPrCircle::ShapeBox() const { return Around(Points()[0], GetRadius(), GetRadius()); }

QRect gPrEllipse::ShapeBox() const {
    const QPoint c = Points()[0];
    const int64_t dx = std::abs(int64_t(Points()[1].x()) - c.x());
    const int64_t dy = std::abs(int64_t(Points()[1].y()) - c.y());
    return Around(c, dx, dy);
}

// --- gPrPolyline, gPrPolygon ---

void gPrim::DrawFloatingSegment(QPainter& dc) const {
    if (count_ == 0 || !HasFloatingPoint()) return;
    DrawMode mode(dc, true, false);
    Segment(dc, Points()[count_ - 1], Points()[count_]);
}

void gPrPolyline::Draw(QPainter& dc, bool rubber) const {
    if (rubber) {
        DrawFloatingSegment(dc);
    } else if (count_ >= 2) {
        DrawMode mode(dc, false, false);
        dc.drawPolyline(Points(), count_);
    }
}

void gPrPolygon::Draw(QPainter& dc, bool rubber) const {
    if (rubber) {
        DrawFloatingSegment(dc);
    } else if (count_ == 1) {
        if (!HasFloatingPoint()) return;
        DrawMode mode(dc, false, false);
        Segment(dc, Points()[0], Points()[1]);
    } else if (count_ >= 2) {
        DrawMode mode(dc, false, IsFilled());
        dc.drawPolygon(Points(), count_, Qt::OddEvenFill);
    }
}

// --- gPrText ---

gPrText::gPrText(const QPoint& anchor, const std::string& text) : gPrText() {
    AddPoint(anchor);
    text_ = text;
}

void gPrText::RemoveLast() {
    if (!text_.empty()) text_.pop_back();
}

void gPrText::Clear() {
    gPrim::Clear();
    text_.clear();
}

void gPrText::Draw(QPainter& dc, bool) const {
    // The same in both modes, and never inverted.
    if (count_ == 0 || text_.empty()) return;
    DrawMode mode(dc, false, false);
    dc.setFont(Config().GetFont());
    dc.setPen(Config().GetTextColor().ToQColor());
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.drawText(Points()[0], DecodeText(text_));
}

QRect gPrText::GetBoundingRect(bool inflate) const {
    if (count_ == 0) return gPrim::GetBoundingRect(inflate);
    const QFontMetrics metrics(Config().GetFont());
    const QPoint p = Points()[0];
    const int64_t width = text_.empty() ? 0 : metrics.horizontalAdvance(DecodeText(text_));
    // The metric height, positive whatever the sign of the font height.
    const int64_t across = inflate ? metrics.averageCharWidth() : 0;
    const int64_t down = inflate ? metrics.height() : 0;
    return Edges(p.x() - across, p.y() - metrics.ascent() - down, p.x() + width + across,
                 p.y() + metrics.descent() + down);
}
