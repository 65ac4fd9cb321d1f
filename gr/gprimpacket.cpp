// Primitives to drawing packets and back.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "foundation/sysutil.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gprim.h"
#include "protocol/packets/pdraw.h"

namespace {

// A POLYLINE holds at most 1024 points; the next one starts on its last
// point, so the receiver's polylines join up.
constexpr int kSegmentsPerPacket = 1023;
// A received polyline or polygon keeps this many points.
constexpr size_t kMaxReceivedPoints = 7680;

// A full polygon stays below kMaxReceivedPoints, 7100 against 7680, so MovedPoints does not cut it
// short on the receiving side.
static_assert(gPrPolygon::kCapacity == 7100);

const gConfig& Config() { return gConfig::Instance(); }

// Clamped before narrowing, because a cast alone would wrap: an index of -1 would go out as 255.
uint8_t ColourByte() { return uint8_t(std::clamp(Config().GetColorIndex(), 0, gConfig::kPaletteSize - 1)); }
uint8_t WidthByte() { return uint8_t(std::clamp(Config().GetPenWidth(), 1, 255)); }

WirePoint ToWire(const QPoint& p) { return WirePoint(p.x(), p.y()); }

void FillWire(std::vector<WirePoint>& out, const QPoint* points, int n) {
    out.resize(size_t(n));
    std::transform(points, points + n, out.begin(), ToWire);
}

// Consecutive packets share a point, so the count goes by segments: 2000 points are 1999 segments,
// and 1999 / 1023 + 1 gives 2 packets. A single point has no segment but still counts as one
// packet, which the pencil needs for its dot.
int SplitPacketCount(int count) { return count == 0 ? 0 : (count - 1) / kSegmentsPerPacket + 1; }

std::unique_ptr<pPacket> SplitPolylinePacket(const QPoint* points, int count, int index) {
    if (count < 2 || index < 0 || index >= SplitPacketCount(count)) return nullptr;
    // With 2000 points, index 0 takes points 0 to 1023 and index 1 takes 1023 to 1999; the extra
    // one in the end is the shared point.
    const int first = index * kSegmentsPerPacket;
    const int end = std::min(first + kSegmentsPerPacket + 1, count);
    auto packet = std::make_unique<pPolylinePacket>();
    packet->Colour = ColourByte();
    packet->Thick = WidthByte();
    FillWire(packet->Points, points + first, end - first);
    return packet;
}

// The sum is taken in 64 bits because int overflow is undefined; INT_MAX plus 5 stays INT_MAX.
int SaturatedSum(int32_t v, int d) { return int(std::clamp<int64_t>(int64_t(v) + d, INT_MIN, INT_MAX)); }

QPoint Moved(const WirePoint& p, int dx, int dy) { return QPoint(SaturatedSum(p.x, dx), SaturatedSum(p.y, dy)); }

std::vector<QPoint> MovedPoints(const std::vector<WirePoint>& points, int dx, int dy) {
    std::vector<QPoint> out(std::min(points.size(), kMaxReceivedPoints));
    for (size_t i = 0; i < out.size(); ++i) out[i] = Moved(points[i], dx, dy);
    return out;
}

// The sender's palette index; one this palette lacks draws in colour 0.
int PaletteIndexOf(uint8_t colour) { return colour < gConfig::kPaletteSize ? colour : 0; }

// The packet as its class, its pen taken into the drawing state first.
template <class Packet>
const Packet* WithPen(gConfig& config, const pPacket& packet) {
    // The type code alone does not prove the class, so a packet of another class gives null and
    // leaves the configuration as it was.
    const auto* p = dynamic_cast<const Packet*>(&packet);
    if (p) {
        config.SetPaletteIndex(PaletteIndexOf(p->Colour));
        config.SetPenWidth(p->Thick);
    }
    return p;
}

template <class Prim>
std::unique_ptr<gPrim> ShapeFrom(gConfig& config, const pPacket& packet, int dx, int dy) {
    // Circles and ellipses pass through this cast too, so their packet classes must derive from
    // pRectPacket; otherwise the result is null and the shape is lost.
    const auto* p = WithPen<pRectPacket>(config, packet);
    if (!p) return nullptr;
    return std::make_unique<Prim>(Moved(p->Point1, dx, dy), Moved(p->Point2, dx, dy), p->IsFilled != 0);
}

std::unique_ptr<gPrim> TextFrom(gConfig& config, const pGrTextPacket& p, int dx, int dy) {
    config.SetPaletteIndex(PaletteIndexOf(p.Color));
    // Font lists may differ between members: a face this list lacks becomes
    // the first, rather than losing the text.
    if (config.GetFontCount() > 0) config.SetFontIndex(p.Family < config.GetFontCount() ? p.Family : 0);
    // The packet carries only the magnitude of the height, so the sign is set to negative here: 12
    // becomes -12, and 0 the default height.
    config.SetFontHeight(p.Size ? -int(p.Size) : -gConfig::kDefaultFontPixels);
    // The bits mirror those gPrText::CreatePacket sets, so both places change together; a style of
    // 5 is bold and underlined.
    config.SetBold(p.Style & 1);
    config.SetItalic(p.Style & 2);
    config.SetUnderline(p.Style & 4);
    config.SetStrikeOut(p.Style & 8);
    return std::make_unique<gPrText>(Moved(p.Point, dx, dy), p.Text);
}

}  // namespace

// --- primitive to packets ---

int gPrPencil::GetPacketCount() const { return SplitPacketCount(count_); }

std::unique_ptr<pPacket> gPrPencil::CreatePacket(int index) const {
    if (count_ != 1) return SplitPolylinePacket(Points(), count_, index);
    if (index != 0) return nullptr;
    // A click without a move is a dot, sent as the filled square drawn here.
    const QRect dot = SquareAround(Points()[0]);
    // The second corner is x plus width, not QRect::right(), because gPrRect takes its right and
    // bottom edges as outside. With a pen of 3 the dot at (10, 10) runs from (8, 8) to (12, 12),
    // and the receiver's filled rectangle with a pen of 1 covers the same 4 by 4 pixels.
    return std::make_unique<pRectPacket>(ColourByte(), 1, 0, 1, WirePoint(dot.x(), dot.y()),
                                         WirePoint(dot.x() + dot.width(), dot.y() + dot.height()));
}

int gPrPolyline::GetPacketCount() const { return SplitPacketCount(count_); }

std::unique_ptr<pPacket> gPrPolyline::CreatePacket(int index) const {
    return SplitPolylinePacket(Points(), count_, index);
}

std::unique_ptr<pPacket> gPrLine::CreatePacket(int index) const {
    // With one point the line runs to the floating point.
    if (index != 0 || count_ < 1) return nullptr;
    return std::make_unique<pLinePacket>(ColourByte(), WidthByte(), 0, ToWire(Points()[0]), ToWire(Points()[1]));
}

template <class Packet>
std::unique_ptr<pPacket> gPrShape::ShapePacket(int index) const {
    if (index != 0 || count_ < 2) return nullptr;
    // The defining points travel, not the box: a circle from (0, 0) through (3, 4) goes out as
    // these two, and the receiver works out the radius 5 itself.
    return std::make_unique<Packet>(ColourByte(), WidthByte(), 0, uint8_t(filled_), ToWire(Points()[0]),
                                    ToWire(Points()[1]));
}

std::unique_ptr<pPacket> gPrRect::CreatePacket(int index) const { return ShapePacket<pRectPacket>(index); }
std::unique_ptr<pPacket> gPrCircle::CreatePacket(int index) const { return ShapePacket<pCirclePacket>(index); }
std::unique_ptr<pPacket> gPrEllipse::CreatePacket(int index) const { return ShapePacket<pEllipsePacket>(index); }

std::unique_ptr<pPacket> gPrPolygon::CreatePacket(int index) const {
    if (index != 0 || count_ < 2) return nullptr;
    // A polygon cannot be split as a polyline is, since the receiver would close and fill each
    // piece on its own.
    if (count_ > kCapacity) {
        WriteDebugLog("Polygon of %d points refused: too large for one packet", count_);
        return nullptr;
    }
    auto packet = std::make_unique<pPolygonPacket>();
    packet->Colour = ColourByte();
    packet->Thick = WidthByte();
    packet->IsFilled = filled_ ? 1 : 0;
    FillWire(packet->Points, Points(), count_);
    return packet;
}

std::unique_ptr<pPacket> gPrText::CreatePacket(int index) const {
    if (index != 0 || count_ < 1 || text_.empty()) return nullptr;
    const gConfig& c = Config();
    const uint8_t style = uint8_t((c.GetBold() ? 1 : 0) | (c.GetItalic() ? 2 : 0) | (c.GetUnderline() ? 4 : 0) |
                                  (c.GetStrikeOut() ? 8 : 0));
    // Widened first, since negating INT_MIN as an int would overflow. Only the magnitude is sent,
    // at most 255.
    const int64_t height = c.GetFontHeight();
    const uint8_t size = uint8_t(std::min<int64_t>(height < 0 ? -height : height, 255));
    const uint8_t family = uint8_t(std::clamp(c.GetFontIndex(), 0, 255));
    return std::make_unique<pGrTextPacket>(text_.c_str(), style, size, family, ColourByte(), ToWire(Points()[0]));
}

// --- packet to primitive ---

std::unique_ptr<gPrim> PrimFromPacket(const pPacket& packet, int dx, int dy) {
    if (packet.GetFamily() != FAMILY_DRAW) return nullptr;
    // Pen and font settings go into the shared gConfig, not into the primitive, whose Draw and
    // GetBoundingRect read them when called. The result therefore has to be drawn before the next
    // packet is converted, and the local settings are overwritten unless the caller keeps them.
    gConfig& config = gConfig::Instance();
    switch (packet.GetType()) {
        case LINE:
            if (const auto* p = WithPen<pLinePacket>(config, packet))
                return std::make_unique<gPrLine>(Moved(p->Point1, dx, dy), Moved(p->Point2, dx, dy));
            return nullptr;
        case RECT:
            return ShapeFrom<gPrRect>(config, packet, dx, dy);
        case CIRCLE:
            return ShapeFrom<gPrCircle>(config, packet, dx, dy);
        case ELLIPSE:
            return ShapeFrom<gPrEllipse>(config, packet, dx, dy);
        case POLYLINE:
            // Pencil strokes arrive here as well, because gPrPencil sends the same packet; a
            // pencil dot comes back as a gPrRect.
            if (const auto* p = WithPen<pPolylinePacket>(config, packet)) {
                const std::vector<QPoint> points = MovedPoints(p->Points, dx, dy);
                return std::make_unique<gPrPolyline>(int(points.size()), points.data());
            }
            return nullptr;
        case POLYGON:
            if (const auto* p = WithPen<pPolygonPacket>(config, packet)) {
                const std::vector<QPoint> points = MovedPoints(p->Points, dx, dy);
                return std::make_unique<gPrPolygon>(int(points.size()), points.data(), p->IsFilled != 0);
            }
            return nullptr;
        case GR_TEXT:
            if (const auto* p = dynamic_cast<const pGrTextPacket*>(&packet)) return TextFrom(config, *p, dx, dy);
            return nullptr;
        default:
            // WIPE is the client's own business.
            return nullptr;
    }
}
