/*
 * Sizes, writes, reads, copies and dumps the bodies of drawing and pointer packets, and picks the
 * class for a received frame. On the way in, a factory tests the family byte and DecodePacketAs
 * makes an empty packet, whose fields are then filled in wire order; a failed read yields null
 * instead of a half-filled packet. On the way out, GetBodySize must give exactly the bytes that
 * WriteBody emits. Those two and ReadBody describe one layout, so a field added to one belongs in
 * the others at the same position.
 */
#include "protocol/packets/pdraw.h"

#include "foundation/log.h"
#include "protocol/packets/pdecode.h"

namespace {

// Polyline and polygon carry their points as a count word and x, y words.
size_t PointListSize(const std::vector<WirePoint>& points) { return 2 + kWirePointSize * points.size(); }

// Must agree with PointListSize: three points take 2 + 4 * 3 = 14 bytes.
void WritePointList(ByteWriter& out, const std::vector<WirePoint>& points) {
    out.LengthWord(static_cast<uint32_t>(points.size()));
    for (const WirePoint& p : points) p.Write(out);
}

// The count comes from the peer: it is checked against the frame before
// anything is allocated for it.
bool ReadPointList(ByteReader& in, std::vector<WirePoint>& points) {
    const uint32_t count = in.LengthWord();
    // A refusal returns before the list is touched, so it keeps its earlier entries; callers have
    // to go by the result, not by the list. A count of 100 needs 400 bytes left in the frame.
    if (!in.CanHold(count, kWirePointSize)) return false;
    // Sets the length and drops entries of an earlier decode in one step; the loop then fills each
    // slot in place. A count of 0 leaves the list empty.
    points.assign(count, WirePoint());
    for (WirePoint& p : points) p.Read(in);
    // ReadPen returns nothing, so a failure in the bytes before the list is also reported here.
    return in.ok();
}

// Does not test for sinks itself; the Dump methods that call it have already done so.
void DumpPointList(const std::vector<WirePoint>& points) {
    for (const WirePoint& p : points) Dbg->Printf("(%d,%d) ", p.x, p.y);
}

// With a null pointer the count is ignored, which keeps the pointer arithmetic below off a null
// base. The default constructors rely on this.
std::vector<WirePoint> CopyPoints(uint32_t count, const WirePoint* points) {
    if (!points) return {};
    return std::vector<WirePoint>(points, points + count);
}

}  // namespace

// --- the pen ---

pPenDrawPacket::pPenDrawPacket(uint8_t type_, uint8_t colour, uint8_t thick, uint8_t style)
    : pDrawPacket(type_), Colour(colour), Thick(thick), Style(style) {}

// The type comes from the concrete class rather than from the source, and goes on to the base,
// which writes it over the copied header's type.
pPenDrawPacket::pPenDrawPacket(const pPenDrawPacket& other, uint8_t type_)
    : pDrawPacket(other, type_), Colour(other.Colour), Thick(other.Thick), Style(other.Style) {}

// --- LINE ---

pLinePacket::pLinePacket() : pLinePacket(0, 0, 0, WirePoint(), WirePoint()) {}

pLinePacket::pLinePacket(uint8_t colour, uint8_t thick, uint8_t style, WirePoint first, WirePoint second)
    : pPenDrawPacket(LINE, colour, thick, style), Point1(first), Point2(second) {}

// LINE is given again because the header is copied whole first; a source whose header held another
// type still yields a line.
pLinePacket::pLinePacket(const pLinePacket& other)
    : pPenDrawPacket(other, LINE), Point1(other.Point1), Point2(other.Point2) {}

std::unique_ptr<pPacket> pLinePacket::Clone() const { return std::make_unique<pLinePacket>(*this); }

// 3 pen bytes and two points of 4 bytes make 11, whatever the peer's version.
size_t pLinePacket::GetBodySize(int) const { return kPenSize + 2 * kWirePointSize; }

void pLinePacket::WriteBody(ByteWriter& out, int) const {
    WritePen(out);
    Point1.Write(out);
    Point2.Write(out);
}

// The reads are not checked one by one; the reader remembers a failure and the last line reports
// it. After false the fields may be partly overwritten, so the packet must not be used.
bool pLinePacket::ReadBody(ByteReader& in, int) {
    ReadPen(in);
    Point1.Read(in);
    Point2.Read(in);
    return in.ok();
}

// Flattened: the body inline, its bounds checks folded.
[[gnu::flatten]] int pLinePacket::Write(uint8_t* buffer, size_t capacity, int version) const {
    return WriteInline(*this, buffer, capacity, version);
}

// Has to stay in step with Write, which takes its body from the same GetBodySize and WriteBody
// pair.
int pLinePacket::GetSize(int version) const { return GetSizeInline(*this, version); }

// Chosen by static type, not through the base: DecodePacketAs<pLinePacket> gets this one because
// it holds the packet as its concrete class.
bool pLinePacket::Decode(const uint8_t* data, size_t size, int version) { return DecodeInline(*this, data, size, version); }

void pLinePacket::Dump() const {
    pPenDrawPacket::Dump();
    // The base part is dumped before this test; only the formatting of the body is skipped when
    // nobody listens.
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Colour:%d, Thick:%d, Style:%d, Points:{(%d,%d);(%d,%d)}", Colour, Thick, Style, Point1.x, Point1.y,
                Point2.x, Point2.y);
}

// --- POLYLINE ---

pPolylinePacket::pPolylinePacket() : pPolylinePacket(0, 0, 0, 0, nullptr) {}

pPolylinePacket::pPolylinePacket(uint8_t colour, uint8_t thick, uint8_t style, uint32_t count,
                                 const WirePoint* points)
    : pPenDrawPacket(POLYLINE, colour, thick, style), Points(CopyPoints(count, points)) {}

pPolylinePacket::pPolylinePacket(const pPolylinePacket& other)
    : pPenDrawPacket(other, POLYLINE), Points(other.Points) {}

std::unique_ptr<pPacket> pPolylinePacket::Clone() const { return std::make_unique<pPolylinePacket>(*this); }

// The size follows the list: with three points it is 3 + 2 + 12 = 17 bytes, so changing Points
// changes it.
size_t pPolylinePacket::GetBodySize(int) const { return kPenSize + PointListSize(Points); }

void pPolylinePacket::WriteBody(ByteWriter& out, int) const {
    WritePen(out);
    WritePointList(out, Points);
}

bool pPolylinePacket::ReadBody(ByteReader& in, int) {
    ReadPen(in);
    return ReadPointList(in, Points);
}

void pPolylinePacket::Dump() const {
    pPenDrawPacket::Dump();
    if (!Dbg->HasSinks()) return;
    // Count() is unsigned, while the format expects an int, hence the cast.
    Dbg->Printf("Colour:%d, Thick:%d, Style:%d, Count:%d, Points: ", Colour, Thick, Style,
                static_cast<int>(Count()));
    DumpPointList(Points);
}

// --- RECT, and so CIRCLE and ELLIPSE ---

pRectPacket::pRectPacket() : pRectPacket(0, 0, 0, 0, WirePoint(), WirePoint()) {}

pRectPacket::pRectPacket(uint8_t colour, uint8_t thick, uint8_t style, uint8_t filled, WirePoint first,
                         WirePoint second)
    : pRectPacket(RECT, colour, thick, style, filled, first, second) {}

// The shape classes enter here with their own type, so RECT is fixed only in the public
// constructor above.
pRectPacket::pRectPacket(uint8_t type_, uint8_t colour, uint8_t thick, uint8_t style, uint8_t filled,
                         WirePoint first, WirePoint second)
    : pPenDrawPacket(type_, colour, thick, style), IsFilled(filled), Point1(first), Point2(second) {}

// Copying a circle through this constructor gives a plain RECT. Circle and ellipse keep their type
// because their copies use the protected constructor below and they override Clone.
pRectPacket::pRectPacket(const pRectPacket& other) : pRectPacket(other, RECT) {}

pRectPacket::pRectPacket(const pRectPacket& other, uint8_t type_)
    : pPenDrawPacket(other, type_), IsFilled(other.IsFilled), Point1(other.Point1), Point2(other.Point2) {}

std::unique_ptr<pPacket> pRectPacket::Clone() const { return std::make_unique<pRectPacket>(*this); }

// 3 pen bytes, the fill byte and 8 for the corners: 12 bytes, for circle and ellipse too.
size_t pRectPacket::GetBodySize(int) const { return kPenSize + 1 + 2 * kWirePointSize; }

void pRectPacket::WriteBody(ByteWriter& out, int) const {
    WritePen(out);
    out.Byte(IsFilled);
    Point1.Write(out);
    Point2.Write(out);
}

bool pRectPacket::ReadBody(ByteReader& in, int) {
    ReadPen(in);
    IsFilled = in.Byte();
    Point1.Read(in);
    Point2.Read(in);
    return in.ok();
}

void pRectPacket::Dump() const {
    pPenDrawPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Colour:%d, Thick:%d, Style:%d, IsFilled:%d, Points:{(%d,%d);(%d,%d)}", Colour, Thick, Style,
                IsFilled, Point1.x, Point1.y, Point2.x, Point2.y);
}

// --- POLYGON ---

pPolygonPacket::pPolygonPacket() : pPolygonPacket(0, 0, 0, 0, 0, nullptr) {}

pPolygonPacket::pPolygonPacket(uint8_t colour, uint8_t thick, uint8_t style, uint8_t filled, uint32_t count,
                               const WirePoint* points)
    : pPenDrawPacket(POLYGON, colour, thick, style), IsFilled(filled), Points(CopyPoints(count, points)) {}

pPolygonPacket::pPolygonPacket(const pPolygonPacket& other)
    : pPenDrawPacket(other, POLYGON), IsFilled(other.IsFilled), Points(other.Points) {}

std::unique_ptr<pPacket> pPolygonPacket::Clone() const { return std::make_unique<pPolygonPacket>(*this); }

// A triangle takes 3 + 1 + 2 + 12 = 18 bytes, one more than a polyline of three points.
size_t pPolygonPacket::GetBodySize(int) const { return kPenSize + 1 + PointListSize(Points); }

void pPolygonPacket::WriteBody(ByteWriter& out, int) const {
    WritePen(out);
    out.Byte(IsFilled);
    WritePointList(out, Points);
}

bool pPolygonPacket::ReadBody(ByteReader& in, int) {
    ReadPen(in);
    // The fill byte stands between pen and count; read out of order, it would be taken as half of
    // the count.
    IsFilled = in.Byte();
    return ReadPointList(in, Points);
}

void pPolygonPacket::Dump() const {
    pPenDrawPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Colour:%d, Thick:%d, Style:%d, IsFilled:%d, Count:%d\n\t Points: ", Colour, Thick, Style, IsFilled,
                static_cast<int>(Count()));
    DumpPointList(Points);
}

// --- GR_TEXT ---

pGrTextPacket::pGrTextPacket() : pGrTextPacket(nullptr, 0, 0, 0, 0, WirePoint()) {}

// A std::string must not be built from a null pointer, so null becomes empty text here; the
// default constructor depends on that.
pGrTextPacket::pGrTextPacket(const char* text, uint8_t style, uint8_t fontSize, uint8_t fontFamily, uint8_t colour,
                             const WirePoint& point)
    : pDrawPacket(GR_TEXT),
      Style(style),
      Size(fontSize),
      Family(fontFamily),
      Color(colour),
      Text(text ? text : ""),
      Point(point) {}

pGrTextPacket::pGrTextPacket(const pGrTextPacket& other)
    : pDrawPacket(other, GR_TEXT),
      Style(other.Style),
      Size(other.Size),
      Family(other.Family),
      Color(other.Color),
      Text(other.Text),
      Point(other.Point) {}

std::unique_ptr<pPacket> pGrTextPacket::Clone() const { return std::make_unique<pGrTextPacket>(*this); }

// Four single bytes, the point, the characters and one byte after them: "Hi" takes 4 + 4 + 2 + 1 =
// 11.
size_t pGrTextPacket::GetBodySize(int) const { return 4 + kWirePointSize + Text.size() + 1; }

void pGrTextPacket::WriteBody(ByteWriter& out, int) const {
    out.Byte(Style);
    out.Byte(Size);
    out.Byte(Family);
    out.Byte(Color);
    Point.Write(out);
    out.Text(Text);
}

bool pGrTextPacket::ReadBody(ByteReader& in, int) {
    Style = in.Byte();
    Size = in.Byte();
    Family = in.Byte();
    Color = in.Byte();
    Point.Read(in);
    Text = in.Text();
    return in.ok();
}

void pGrTextPacket::Dump() const {
    pDrawPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("GraphText: %s, Style:%d, Size:%d, Family:%d, Color:%d Point:(%d;%d)", Text.c_str(), Style, Size,
                Family, Color, Point.x, Point.y);
}

// --- WIPE ---

pWipePacket::pWipePacket() : pDrawPacket(WIPE) {}

pWipePacket::pWipePacket(const pWipePacket& other) : pDrawPacket(other, WIPE) {}

std::unique_ptr<pPacket> pWipePacket::Clone() const { return std::make_unique<pWipePacket>(*this); }

// --- MOVE ---

pMovePacket::pMovePacket() : pMovePacket(0, 0) {}

pMovePacket::pMovePacket(int32_t x, int32_t y) : pFamilyPacket(MOVE), Point(x, y) {}

// No type is passed, since the family's base type is already MOVE.
pMovePacket::pMovePacket(const pMovePacket& other) : pFamilyPacket(other), Point(other.Point) {}

std::unique_ptr<pPacket> pMovePacket::Clone() const { return std::make_unique<pMovePacket>(*this); }

// Two 16-bit words, x then y. The direct path of Decode in the header reads the same four bytes by
// fixed offset, so a change here must be made there as well.
size_t pMovePacket::GetBodySize(int) const { return kWirePointSize; }

void pMovePacket::WriteBody(ByteWriter& out, int) const { Point.Write(out); }

bool pMovePacket::ReadBody(ByteReader& in, int) {
    Point.Read(in);
    return in.ok();
}

[[gnu::flatten]] int pMovePacket::Write(uint8_t* buffer, size_t capacity, int version) const {
    return WriteInline(*this, buffer, capacity, version);
}

int pMovePacket::GetSize(int version) const { return GetSizeInline(*this, version); }


void pMovePacket::Dump() const {
    pFamilyPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Move: (%d,%d)", Point.x, Point.y);
}

// --- factories ---

std::unique_ptr<pPacket> CreateDrawPacket(const uint8_t* data, size_t size, int version) {
    // Type bytes are numbered per family: 1 means LINE only within this one, so the family is
    // settled before the switch.
    if (PacketFamilyOfBuffer(data, size) != FAMILY_DRAW) return nullptr;
    switch (PacketTypeOfBuffer(data, size)) {
    case LINE: return DecodePacketAs<pLinePacket>(data, size, version);
    case POLYLINE: return DecodePacketAs<pPolylinePacket>(data, size, version);
    case RECT: return DecodePacketAs<pRectPacket>(data, size, version);
    case CIRCLE: return DecodePacketAs<pCirclePacket>(data, size, version);
    case GR_TEXT: return DecodePacketAs<pGrTextPacket>(data, size, version);
    case POLYGON: return DecodePacketAs<pPolygonPacket>(data, size, version);
    case WIPE: return DecodePacketAs<pWipePacket>(data, size, version);
    case ELLIPSE: return DecodePacketAs<pEllipsePacket>(data, size, version);
    // Takes in type 0, the base's own, and anything above 8.
    default: return nullptr;
    }
}

std::unique_ptr<pPacket> CreateMovePacket(const uint8_t* data, size_t size, int version) {
    if (PacketFamilyOfBuffer(data, size) != FAMILY_MOVE) return nullptr;
    // The type byte is not looked at: a family-3 frame of type 7 still becomes a pMovePacket.
    return DecodePacketAs<pMovePacket>(data, size, version);
}
