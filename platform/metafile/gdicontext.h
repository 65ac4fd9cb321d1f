// The drawing state both metafile players drive: a device context of the
// kind the records were written for (mapping, objects, clipping, paths)
// carried out on a QPainter. Internal to the metafile player.
#pragma once

#include <cstdint>
#include <vector>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QString>
#include <QTransform>

namespace plat::mf {

// Bounded little-endian access to one record. A read outside the record
// yields 0 and marks the view bad; handlers read their fields and then test
// ok() once before acting.
class RecordView {
public:
    RecordView(const uint8_t* data, size_t size) : p_(data), n_(size) {}

    size_t size() const { return n_; }
    bool ok() const { return ok_; }
    bool Has(uint64_t offset, uint64_t length) const { return offset <= n_ && length <= n_ - offset; }

    uint8_t U8(uint64_t off) { return Has(off, 1) ? p_[off] : Bad<uint8_t>(); }
    uint16_t U16(uint64_t off) { return Has(off, 2) ? uint16_t(p_[off] | p_[off + 1] << 8) : Bad<uint16_t>(); }
    int16_t I16(uint64_t off) { return int16_t(U16(off)); }
    uint32_t U32(uint64_t off) {
        if (!Has(off, 4)) return Bad<uint32_t>();
        return uint32_t(p_[off]) | uint32_t(p_[off + 1]) << 8 | uint32_t(p_[off + 2]) << 16 |
               uint32_t(p_[off + 3]) << 24;
    }
    int32_t I32(uint64_t off) { return int32_t(U32(off)); }
    float F32(uint64_t off);
    // The bytes [off, off+length) or null (and bad) when they are not all
    // inside the record.
    const uint8_t* Bytes(uint64_t off, uint64_t length) { return Has(off, length) ? p_ + off : Bad<const uint8_t*>(); }

private:
    template <class T>
    T Bad() {
        ok_ = false;
        return T{};
    }
    const uint8_t* p_;
    size_t n_;
    bool ok_ = true;
};

inline QColor ColorFromRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A packed bitmap of a record (information header, colour table, pixels)
// as an image; null when the header is unsound or the pixels run short.
QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);

struct LogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;
};

struct GdiObject {
    enum class Type { Empty, Pen, Brush, Font, Other };
    Type type = Type::Empty;
    // Pen: style bits and width in logical units (0: one device pixel).
    uint32_t penStyle = 0;
    double penWidth = 0;
    QColor color;
    // Brush: style and hatch, or the pattern of a pattern brush.
    uint32_t brushStyle = 0;
    uint32_t hatch = 0;
    QImage pattern;
    LogFont font;
};

// Pen and brush styles, hatch kinds and modes as the records carry them.
enum : uint32_t {
    kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4, kPsNull = 5,
    kPsStyleMask = 0xF, kPsEndcapMask = 0xF00, kPsEndcapSquare = 0x100, kPsEndcapFlat = 0x200,
    kPsJoinMask = 0xF000, kPsJoinBevel = 0x1000, kPsJoinMiter = 0x2000, kPsGeometric = 0x10000,
    kBsSolid = 0, kBsNull = 1, kBsHatched = 2, kBsPattern = 3, kBsDibPattern = 5, kBsDibPatternPt = 6,
};

class GdiContext {
public:
    // deviceToTarget maps the records' device space into the painter's
    // device; pixelsPerMm is that device space's resolution, for the
    // metric and English mapping modes.
    GdiContext(QPainter& painter, const QTransform& deviceToTarget, QSizeF pixelsPerMm);
    ~GdiContext();
    GdiContext(const GdiContext&) = delete;
    GdiContext& operator=(const GdiContext&) = delete;

    // A Windows metafile maps its window onto the target with the viewport
    // fixed; its mapping-mode and viewport records are then ignored.
    void LockViewport(const QRectF& window, const QRectF& viewport);

    // Object table.
    void SetObjectCount(size_t count);
    bool StoreObject(size_t index, GdiObject object);
    // The first empty slot, as a Windows metafile numbers its objects.
    void StoreInFirstFree(GdiObject object);
    void SelectObject(size_t index);
    void SelectStockObject(uint32_t stock);
    void DeleteObject(size_t index);

    // Attributes.
    void SetTextColor(uint32_t c) { s_.textColor = ColorFromRef(c); }
    void SetBkColor(uint32_t c) { s_.bkColor = ColorFromRef(c); }
    void SetBkMode(uint32_t mode) { s_.opaque = mode == 2; }
    void SetPolyFillMode(uint32_t mode) { s_.winding = mode == 2; }
    void SetTextAlign(uint32_t align) { s_.textAlign = align; }
    void SetRop2(uint32_t rop) { s_.rop2 = rop; }
    void SetArcDirection(uint32_t dir) { s_.clockwise = dir == 2; }
    void SaveDC();
    void RestoreDC(int32_t which);

    // Mapping.
    void SetMapMode(uint32_t mode);
    void SetWindowOrg(double x, double y);
    void SetWindowExt(double x, double y);
    void SetViewportOrg(double x, double y);
    void SetViewportExt(double x, double y);
    void OffsetWindowOrg(double dx, double dy);
    void OffsetViewportOrg(double dx, double dy);
    void ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);
    void ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);
    // mode 0 sets; 1 identity, 2 left multiply, 3 right multiply, 4 set.
    void ModifyWorldTransform(const QTransform& t, uint32_t mode);
    // Records' device space to the painter's device.
    const QTransform& DeviceToTarget() const { return deviceToTarget_; }

    // Clipping. Region modes: 1 and, 2 or, 3 xor, 4 diff, 5 copy.
    void IntersectClipRect(const QRectF& logical);
    void ExcludeClipRect(const QRectF& logical);
    // A region in the records' device space; an empty region with mode 5
    // removes the clip.
    void SelectClipRegion(const QRegion& device, uint32_t mode, bool reset);
    void OffsetClip(double dx, double dy);

    // Drawing, in logical coordinates.
    void MoveTo(QPointF p);
    void LineTo(QPointF p);
    void Polyline(const std::vector<QPointF>& pts);
    void PolylineTo(const std::vector<QPointF>& pts);
    void PolyBezier(const std::vector<QPointF>& pts);
    void PolyBezierTo(const std::vector<QPointF>& pts);
    void Polygon(const std::vector<QPointF>& pts);
    void PolyPolygon(const std::vector<std::vector<QPointF>>& polys);
    void PolyPolyline(const std::vector<std::vector<QPointF>>& lines);
    void Rectangle(const QRectF& box);
    void RoundRect(const QRectF& box, double cornerW, double cornerH);
    void Ellipse(const QRectF& box);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void ArcShape(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
    void SetPixel(QPointF p, uint32_t colour);
    // dx: advances in logical units (may be empty); rect used for the
    // opaque (2) and clipped (4) options; glyph-index text (16) is not
    // drawn.
    void Text(QPointF ref, const QString& text, const std::vector<double>& dx, uint32_t options,
              const QRectF& rect);
    // Rectangle fills by raster operation without a source.
    void PatBlt(const QRectF& dest, uint32_t rop);
    // A bitmap stretched into the destination (logical); srcRect in image
    // pixels from the top left.
    void DrawBitmap(const QRectF& dest, const QImage& image, const QRectF& srcRect, uint32_t rop);
    // A region in the records' device space filled with a brush (current
    // one when brushIndex is out of range).
    void FillRegion(const QRegion& device, size_t brushIndex, bool useCurrent);

    // Path bracket.
    void BeginPath();
    void EndPath() { s_.inPath = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(uint32_t mode);

private:
    struct State {
        uint32_t mapMode = 1;
        QPointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
        QTransform world;
        GdiObject pen, brush, font;
        QColor textColor{0, 0, 0}, bkColor{255, 255, 255};
        bool opaque = true;
        bool winding = false;
        uint32_t textAlign = 0;
        uint32_t rop2 = 13;
        bool clockwise = false;
        QPointF cur{0, 0};
        bool hasClip = false;
        QRegion clip;  // in the painter's device
        bool inPath = false;
        QPainterPath path;  // logical
    };

    QTransform PageTransform() const;
    QTransform Full() const { return s_.world * PageTransform() * deviceToTarget_; }
    // Prepares the painter; false when the drawing would be invisible or
    // absurd (null pen and brush, degenerate transform).
    bool Prepare(bool withPen, bool withBrush);
    QPen MakePen() const;
    QBrush MakeBrush(const GdiObject& b) const;
    void ApplyClip();
    QRegion DeviceRect() const;
    void CombineClip(const QRegion& rgn, uint32_t mode);
    // Fills and strokes a closed shape, or adds it to the path bracket.
    void Shape(const QPainterPath& shape, bool fill);
    void Stroke(const QPainterPath& shape);
    QRectF Normal(const QRectF& r) const { return r.normalized(); }

    QPainter& painter_;
    QTransform deviceToTarget_;
    QSizeF pxPerMm_;
    bool viewportLocked_ = false;
    State s_;
    std::vector<State> saved_;
    std::vector<GdiObject> objects_;
    bool textAllowed_ = false;
};

// The players themselves; data is the whole metafile.
bool PlayEmf(const uint8_t* data, size_t size, QPainter& painter, const QRect& target);
bool PlayPlaceableWmf(const uint8_t* data, size_t size, QPainter& painter, const QRect& target);

}  // namespace plat::mf
