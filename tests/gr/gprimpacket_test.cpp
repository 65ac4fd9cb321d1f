// Primitives to drawing packets, through the wire bytes, and back into
// primitives with the sender's drawing state.
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gr/inc/gprim.h"
#include "protocol/packets/pdraw.h"
#include "tests/gr/prim_fixture.h"

namespace {

using PacketTest = PrimTest;

// Writing and reading are given the same version, since it is an argument of both.
constexpr int kVersion = 12;

// The packet as a receiver decodes it from the bytes on the wire.
std::unique_ptr<pPacket> OverTheWire(const pPacket& packet) {
    // The buffer has the largest size a packet may take, so a packet that does not fit fails in
    // Write.
    std::vector<uint8_t> bytes(kMaxPacketSize);
    const int n = packet.Write(bytes.data(), bytes.size(), kVersion);
    EXPECT_GT(n, 0);
    // Only the n bytes written are handed over, so the reader works with the packet's real length
    // and not with the zeroed rest of the buffer.
    return CreateDrawPacket(bytes.data(), size_t(n), kVersion);
}

std::vector<std::unique_ptr<pPacket>> AllPackets(const gPrim& prim) {
    std::vector<std::unique_ptr<pPacket>> out;
    // A slot can yield null, so the result may be shorter than GetPacketCount(). Leaving the nulls
    // out keeps the callers free of checks.
    for (int i = 0; i < prim.GetPacketCount(); ++i)
        if (std::unique_ptr<pPacket> p = prim.CreatePacket(i)) out.push_back(std::move(p));
    return out;
}

std::vector<QPoint> FixedPoints(const gPrim& prim) {
    std::vector<QPoint> out;
    // The loop stops at the count, which leaves out the floating point in the slot after it.
    for (int i = 0; i < prim.GetCount(); ++i) out.push_back(prim.GetPoint(i));
    return out;
}

// Shapes and polygons are asked through separate casts because each has its own IsFilled. A
// primitive that is neither counts as not filled, like the default in RoundTrip.
bool FilledOf(const gPrim& prim) {
    if (auto* s = dynamic_cast<const gPrShape*>(&prim)) return s->IsFilled();
    if (auto* s = dynamic_cast<const gPrPolygon*>(&prim)) return s->IsFilled();
    return false;
}

// What comes back need not be the class that was sent: pencil and eraser strokes return as
// polylines and a pencil dot as a filled rectangle. The expected class and points are therefore
// listed apart from the maker.
struct RoundTrip {
    const char* what;
    std::function<std::unique_ptr<gPrim>()> make;
    const char* packetName;
    const char* receivedClass;
    std::vector<QPoint> received;  // before the offset
    bool filled = false;
};

TEST_F(PacketTest, EveryPrimitiveTravelsAndComesBackWithTheSendersState) {
    // Text needs characters as well as an anchor, so it is built by hand, one AddChar per letter
    // as when typing.
    auto text = [] {
        auto t = std::make_unique<gPrText>();
        t->AddPoint(QPoint(40, -3));
        for (char c : std::string("Hello")) t->AddChar(c);
        return t;
    };
    const std::vector<RoundTrip> cases = {
        {"line", [] { return Grown(std::make_unique<gPrLine>(), {{1, 2}, {300, -300}}); }, "LINE", "gPrLine",
         {{1, 2}, {300, -300}}},
        {"rectangle", [] { return Grown(std::make_unique<gPrRect>(true), {{5, 6}, {-7, 8}}); }, "RECT", "gPrRect",
         {{5, 6}, {-7, 8}}, true},
        {"circle", [] { return Grown(std::make_unique<gPrCircle>(false), {{50, 60}, {53, 64}}); }, "CIRCLE",
         "gPrCircle", {{50, 60}, {53, 64}}},
        {"ellipse", [] { return Grown(std::make_unique<gPrEllipse>(true), {{0, 0}, {20, 10}}); }, "ELLIPSE",
         "gPrEllipse", {{0, 0}, {20, 10}}, true},
        {"polyline", [] { return Grown(std::make_unique<gPrPolyline>(), {{1, 1}, {2, 3}, {5, 8}}); }, "POLYLINE",
         "gPrPolyline", {{1, 1}, {2, 3}, {5, 8}}},
        {"polygon", [] { return Grown(std::make_unique<gPrPolygon>(true), {{0, 0}, {9, 0}, {9, 9}, {0, 9}}); },
         "POLYGON", "gPrPolygon", {{0, 0}, {9, 0}, {9, 9}, {0, 9}}, true},
        {"pencil stroke", [] { return Grown(std::make_unique<gPrPencil>(), {{4, 4}, {5, 6}, {7, 7}}); }, "POLYLINE",
         "gPrPolyline", {{4, 4}, {5, 6}, {7, 7}}},
        {"eraser stroke", [] { return Grown(std::make_unique<gPrElastic>(), {{4, 4}, {5, 6}}); }, "POLYLINE",
         "gPrPolyline", {{4, 4}, {5, 6}}},
        // A click with the pencil is its dot: a filled square, width 3 so
        // half side 2.
        {"pencil dot", [] { return Grown(std::make_unique<gPrPencil>(), {{10, 10}}); }, "RECT", "gPrRect",
         {{8, 8}, {12, 12}}, true},
        {"text", text, "GR_TEXT", "gPrText", {{40, -3}}},
    };
    // The order is palette index, pen width, font index, font height, bold, italic, underline,
    // strikeout.
    const DrawingSettings sender{9, 3, 2, -23, 1, 0, 1, 0};
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        // The state has to be set in each round and before the packet is made: CreatePacket reads
        // colour, width and font from config, and the previous round left other values there.
        sender.ApplyTo(config);
        std::unique_ptr<gPrim> prim = c.make();
        std::vector<std::unique_ptr<pPacket>> packets = AllPackets(*prim);
        // All these cases are short enough for one packet, and the checks below look at that one
        // alone.
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_STREQ(packets[0]->GetName(), c.packetName);
        std::unique_ptr<pPacket> received = OverTheWire(*packets[0]);
        ASSERT_TRUE(received);

        // The receiver's own settings differ until the packet sets them.
        DrawingSettings{0, 1, 0, -17, 0, 1, 0, 1}.ApplyTo(config);
        // The call does two things: it builds the primitive with the offset (5, -7) added to each
        // point, so (300, -300) becomes (305, -307), and it overwrites the matching settings in
        // config. A caller that needs its own settings afterwards must save them before.
        std::unique_ptr<gPrim> back = PrimFromPacket(*received, 5, -7);
        ASSERT_TRUE(back);
        EXPECT_STREQ(back->GetRuntimeClassName(), c.receivedClass);
        std::vector<QPoint> shifted;
        for (const QPoint& p : c.received) shifted.push_back(p + QPoint(5, -7));
        EXPECT_EQ(FixedPoints(*back), shifted);
        // A received shape has no free slot and so accepts no more points. Text is the exception
        // because it never reports itself full.
        EXPECT_TRUE(back->IsFull() || dynamic_cast<gPrText*>(back.get()));
        EXPECT_EQ(FilledOf(*back), c.filled);

        const DrawingSettings now = DrawingSettings::Of(config);
        EXPECT_EQ(now.palette, 9);
        // The packet kind decides which settings change: text brings colour and the font fields,
        // shapes bring colour and width.
        if (std::string(c.packetName) == "GR_TEXT") {
            EXPECT_EQ(static_cast<gPrText&>(*back).GetText(), "Hello");
            EXPECT_EQ(now.font, 2);
            EXPECT_EQ(now.height, -23);
            EXPECT_EQ(now.bold, 1);
            EXPECT_EQ(now.italic, 0);
            EXPECT_EQ(now.underline, 4);  // the style bit as it came
            EXPECT_EQ(now.strikeOut, 0);
        } else {
            // The pencil's dot always travels with width 1.
            EXPECT_EQ(now.width, std::string(c.what) == "pencil dot" ? 1 : 3);
            EXPECT_EQ(now.font, 0);  // shapes leave the font alone
            // Italic is still the receiver's 1 although the sender had 0, so the shape packet did
            // not touch the font style.
            EXPECT_EQ(now.italic, 1);
        }
    }
}

TEST_F(PacketTest, FieldsComeFromTheDrawingState) {
    DrawingSettings{11, 7, 3, -40, 0, 1, 0, 1}.ApplyTo(config);
    // The line is a temporary that is gone after this statement, while the packet is read below. A
    // packet must not refer back to its primitive.
    const auto line = gPrLine(QPoint(0, 0), QPoint(1, 1)).CreatePacket(0);
    // A cast to a reference throws when the packet is of another kind, so a wrong type fails the
    // test here.
    auto& l = dynamic_cast<pLinePacket&>(*line);
    EXPECT_EQ(l.Colour, 11);
    EXPECT_EQ(l.Thick, 7);
    EXPECT_EQ(l.Style, 0);

    const auto text = gPrText(QPoint(3, 4), "x").CreatePacket(0);
    auto& t = dynamic_cast<pGrTextPacket&>(*text);
    // Italic gives 2 and strikeout gives 8, while bold (1) and underline (4) are off in the state
    // set above.
    EXPECT_EQ(t.Style, 2 | 8);
    // The height -40 goes out as the positive size 40. The receiving side puts the sign back.
    EXPECT_EQ(t.Size, 40);
    EXPECT_EQ(t.Family, 3);
    EXPECT_EQ(t.Color, 11);
    EXPECT_EQ(t.Point, WirePoint(3, 4));

    // Widths beyond a byte are sent as the widest a byte holds.
    config.SetPenWidth(300);
    // Cut to its low byte, 300 would arrive as 300 - 256 = 44, a thinner pen with no sign of an
    // error. Clamping keeps it as wide as can be sent.
    const auto wide = gPrRect(QPoint(0, 0), QPoint(1, 1), false).CreatePacket(0);
    EXPECT_EQ(dynamic_cast<pRectPacket&>(*wide).Thick, 255);
}

TEST_F(PacketTest, LineWithOnePointRunsToTheFloatingPoint) {
    gPrLine line;
    line.AddPoint(QPoint(1, 1));
    // A line is the one two-point shape here that can be sent with its second point still
    // floating. A rectangle, circle or ellipse with one point makes no packet.
    line.SetCurrentPoint(QPoint(9, 4));
    const auto packet = line.CreatePacket(0);
    ASSERT_TRUE(packet);
    EXPECT_EQ(dynamic_cast<pLinePacket&>(*packet).Point2, WirePoint(9, 4));
}

// --- what makes no packet ---

TEST_F(PacketTest, PrimitivesThatMakeNoPacket) {
    // Most cases fail for want of a second point or of characters. The fill has all the points it
    // can take and still has no packet, so a null result does not by itself mean an unfinished
    // primitive.
    struct {
        const char* what;
        std::function<std::unique_ptr<gPrim>()> make;
    } cases[] = {
        {"empty pencil", [] { return std::make_unique<gPrPencil>(); }},
        {"empty eraser", [] { return std::make_unique<gPrElastic>(); }},
        {"empty polyline", [] { return std::make_unique<gPrPolyline>(); }},
        {"empty line", [] { return std::make_unique<gPrLine>(); }},
        {"polyline of one point", [] { return Grown(std::make_unique<gPrPolyline>(), {{1, 1}}); }},
        {"polygon of one point", [] { return Grown(std::make_unique<gPrPolygon>(), {{1, 1}}); }},
        {"rectangle of one point", [] { return Grown(std::make_unique<gPrRect>(), {{1, 1}}); }},
        {"circle of one point", [] { return Grown(std::make_unique<gPrCircle>(), {{1, 1}}); }},
        {"ellipse of one point", [] { return Grown(std::make_unique<gPrEllipse>(), {{1, 1}}); }},
        {"text without characters", [] { return Grown(std::make_unique<gPrText>(), {{1, 1}}); }},
        {"fill", [] { return Grown(std::make_unique<gPrFill>(), {{1, 1}}); }},
        {"received empty polyline", [] { return std::make_unique<gPrPolyline>(0, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<gPrim> prim = c.make();
        EXPECT_LE(prim->GetPacketCount(), 1);
        // The range runs from below the first slot to beyond the last one, since an index out of
        // range must also give null.
        for (int i = -1; i <= 2; ++i) EXPECT_EQ(prim->CreatePacket(i), nullptr) << i;
    }
    // No points, no packet slots, so no loop runs away on them.
    EXPECT_EQ(gPrPencil().GetPacketCount(), 0);
    EXPECT_EQ(gPrElastic().GetPacketCount(), 0);
    EXPECT_EQ(gPrPolyline().GetPacketCount(), 0);
}

// --- long strokes ---

struct SplitCase {
    int points;
    // The shared points are counted twice, so the sizes add up to the number of points plus one
    // for each packet after the first: for 2046 points, 1024 + 1023 = 2047.
    std::vector<size_t> sizes;
};

// Packet i starts at point 1023 * i and takes at most 1024 points, so neighbours share one and the
// stroke has no gap between them. The number of packets is points / 1023 rounded up: 7680 gives 8,
// and the last one holds 7680 - 7 * 1023 = 519.
TEST_F(PacketTest, LongStrokesSplitIntoOverlappingPackets) {
    const std::vector<SplitCase> cases = {
        {2, {2}},
        {1023, {1023}},
        // 1023 * k + 1: a last packet of one point, which draws nothing.
        {1024, {1024, 1}},
        {1025, {1024, 2}},
        {2046, {1024, 1023}},
        {2047, {1024, 1024, 1}},
        {7680, {1024, 1024, 1024, 1024, 1024, 1024, 1024, 519}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.points);
        gPrPencil pencil;
        gPrPolyline polyline;
        // Counting in rows of 640 gives each point its own coordinates, so a lost, repeated or
        // swapped point shows up when the parts are joined.
        for (int i = 0; i < c.points; ++i) {
            pencil.AddPoint(QPoint(i % 640, i / 640));
            polyline.AddPoint(QPoint(i % 640, i / 640));
        }
        for (const gPrim* prim : std::vector<const gPrim*>{&pencil, &polyline}) {
            // This must stop the test when it fails, because the loop below uses the packet number
            // as an index into the expected sizes.
            ASSERT_EQ(prim->GetPacketCount(), int(c.sizes.size()));
            std::vector<QPoint> joined;
            for (int i = 0; i < prim->GetPacketCount(); ++i) {
                std::unique_ptr<pPacket> packet = prim->CreatePacket(i);
                ASSERT_TRUE(packet);
                std::unique_ptr<pPacket> received = OverTheWire(*packet);
                auto& poly = dynamic_cast<const pPolylinePacket&>(*received);
                ASSERT_EQ(poly.Count(), c.sizes[size_t(i)]);
                // Each packet starts on the last point of the one before.
                size_t from = 0;
                if (i > 0) {
                    // The join is checked here and the shared point is then skipped, so that
                    // joined ends up with each point once and can be compared with the original.
                    EXPECT_EQ(QPoint(poly.Points[0].x, poly.Points[0].y), joined.back());
                    from = 1;
                }
                for (size_t k = from; k < poly.Points.size(); ++k)
                    joined.emplace_back(poly.Points[k].x, poly.Points[k].y);
            }
            EXPECT_EQ(joined, FixedPoints(*prim));
            // The first index past the end gives null, so a sender may also loop until it gets no
            // packet.
            EXPECT_EQ(prim->CreatePacket(prim->GetPacketCount()), nullptr);
        }
    }
}

// --- polygons too large for one packet ---

TEST_F(PacketTest, PolygonLargerThanOnePacketIsRefused) {
    // This is one point more than the tool allows. The constructor accepts it because the capacity
    // of a polygon built from an array is the array's length, so the limit has to be checked again
    // when the packet is made.
    std::vector<QPoint> pts(size_t(gPrPolygon::kCapacity) + 1);
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = QPoint(int(i % 1000), int(i / 1000));
    // A polygon is not split as a stroke is: each part would be closed, and filled, as a shape of
    // its own.
    EXPECT_EQ(gPrPolygon(int(pts.size()), pts.data(), true).CreatePacket(0), nullptr);

    // The largest the tool can make still fits, with names in its header.
    const gPrPolygon largest(gPrPolygon::kCapacity, pts.data(), false);
    std::unique_ptr<pPacket> packet = largest.CreatePacket(0);
    ASSERT_TRUE(packet);
    // The names are set after the packet was made, so CreatePacket cannot allow for them. The
    // tool's capacity has to leave enough room for the header to grow without passing
    // kMaxPacketSize.
    packet->SetFrom(std::string(100, 'n'));
    packet->SetChannelName(std::string(150, 'c'));
    std::unique_ptr<pPacket> received = OverTheWire(*packet);
    ASSERT_TRUE(received);
    EXPECT_EQ(dynamic_cast<const pPolygonPacket&>(*received).Count(), uint32_t(gPrPolygon::kCapacity));
}

// --- received packets ---

TEST_F(PacketTest, ReceivedPolylineAndPolygonKeepTheirFirst7680Points) {
    // With 8000 points the packets exceed what a primitive keeps. Points past the limit are
    // dropped, and the packet as a whole is still accepted.
    std::vector<WirePoint> pts(8000);
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = WirePoint(int(i % 500), int(i / 500));
    // These packets go straight to PrimFromPacket and not through OverTheWire, so the limit on
    // points is tested without the limit on packet size.
    const pPolylinePacket polyline(1, 1, 0, uint32_t(pts.size()), pts.data());
    const pPolygonPacket polygon(1, 1, 0, 1, uint32_t(pts.size()), pts.data());
    for (const pPacket* packet : std::vector<const pPacket*>{&polyline, &polygon}) {
        std::unique_ptr<gPrim> prim = PrimFromPacket(*packet, 1, 2);
        ASSERT_TRUE(prim);
        EXPECT_EQ(prim->GetCount(), 7680);
        EXPECT_TRUE(prim->IsFull());
        // Index 7679 is the last point kept. It was (179, 15) and the offset (1, 2) makes it (180,
        // 17).
        EXPECT_EQ(prim->GetPoint(7679), QPoint(7679 % 500 + 1, 7679 / 500 + 2));
    }
}

TEST_F(PacketTest, ReceivedTextSetsColourAndFont) {
    // Style 5 is 1 + 4, bold and underline. The size 17 is stored as height -17, and 1 and 12 are
    // the font and palette indices.
    pGrTextPacket packet("abc", 5, 17, 1, 12, WirePoint(3, 4));
    std::unique_ptr<gPrim> prim = PrimFromPacket(packet, 0, 0);
    ASSERT_TRUE(prim);
    EXPECT_EQ(config.GetFontHeight(), -17);
    EXPECT_TRUE(config.GetBold());
    EXPECT_FALSE(config.GetItalic());
    EXPECT_TRUE(config.GetUnderline());
    EXPECT_FALSE(config.GetStrikeOut());
    EXPECT_EQ(config.GetFontIndex(), 1);
    EXPECT_EQ(config.GetCurrentFontName(), "Arial");
    EXPECT_EQ(config.GetColorIndex(), 12);
    // The text colour must follow the new palette index, or the text would be drawn in a colour
    // that differs from the one selected.
    EXPECT_EQ(config.GetTextColor(), config.GetPaletteColor(12));
}

// Each flag takes its masked style bit as it came; higher bits mean nothing.
TEST_F(PacketTest, ReceivedTextStyleBitsBecomeTheFlags) {
    // In 0xF2 the low four bits are 2, so only italic remains. The flags hold the bit's value and
    // not 1, so underline is 4 when set; code that reads them should test for nonzero and not
    // compare with 1.
    struct {
        uint8_t style;
        int bold, italic, underline, strikeOut;
    } cases[] = {
        {0x00, 0, 0, 0, 0}, {0x05, 1, 0, 4, 0}, {0x0A, 0, 2, 0, 8},
        {0x0F, 1, 2, 4, 8}, {0xF2, 0, 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        const pGrTextPacket packet("t", c.style, 17, 0, 0, WirePoint(1, 1));
        std::unique_ptr<gPrim> prim = PrimFromPacket(packet, 0, 0);
        ASSERT_TRUE(prim);
        EXPECT_EQ(config.GetBold(), c.bold);
        EXPECT_EQ(config.GetItalic(), c.italic);
        EXPECT_EQ(config.GetUnderline(), c.underline);
        EXPECT_EQ(config.GetStrikeOut(), c.strikeOut);
        // Sent on, the text carries the same four bits.
        const auto again = prim->CreatePacket(0);
        ASSERT_TRUE(again);
        // Sending accepts any nonzero flag: underline stored as 4 and underline stored as 1 both
        // give bit 4. Only the upper half of the style byte is lost on the way.
        EXPECT_EQ(dynamic_cast<pGrTextPacket&>(*again).Style, c.style & 0x0F);
    }
}

TEST_F(PacketTest, ReceivedPrimitiveDrawsWithTheSendersAttributes) {
    // The colour is set to something other than the packet's, so the red counted below can only
    // come from the packet.
    config.SetPaletteIndex(2);
    const pLinePacket packet(4, 3, 0, WirePoint(2, 5), WirePoint(17, 5));
    std::unique_ptr<gPrim> line = PrimFromPacket(packet, 0, 0);
    ASSERT_TRUE(line);
    QImage img = Plain(20, 11);
    // The attributes sit in config and not in the primitive, so the drawing has to come before
    // another packet or setting changes them.
    DrawInto(img, *line, false);
    int column = 0;
    for (int y = 0; y < img.height(); ++y) column += img.pixel(10, y) == qRgb(0xAA, 0, 0) ? 1 : 0;
    EXPECT_EQ(column, 3);
}

TEST_F(PacketTest, ReceivedValuesThatMeanNothingHereFallBack) {
    // Palette and font start away from 0, so a 0 found later is the fallback and not a value that
    // was there before.
    config.SetPaletteIndex(7);
    config.SetFontIndex(2);
    // Colour 16 is outside the palette and width 0 would be no pen at all. Both are replaced and
    // the line is still made.
    const pLinePacket badColour(16, 0, 0, WirePoint(0, 0), WirePoint(1, 1));
    ASSERT_TRUE(PrimFromPacket(badColour, 0, 0));
    EXPECT_EQ(config.GetColorIndex(), 0);
    EXPECT_EQ(config.GetPenWidth(), 1);  // width 0

    // The first packet left the index at 0, so it is set again to make the next fallback visible.
    config.SetPaletteIndex(7);
    const pRectPacket worse(255, 2, 0, 1, WirePoint(0, 0), WirePoint(1, 1));
    ASSERT_TRUE(PrimFromPacket(worse, 0, 0));
    EXPECT_EQ(config.GetColorIndex(), 0);
    // Each field is judged alone: the colour is replaced, while the valid width 2 is kept.
    EXPECT_EQ(config.GetPenWidth(), 2);

    // A face beyond our list and no size: the first face at the default
    // height; the text is kept.
    config.SetPaletteIndex(7);
    // Here the size is 0, the font index 4 and the colour 200, three values that each need their
    // own fallback.
    const pGrTextPacket text("hi", 0, 0, 4, 200, WirePoint(1, 1));
    std::unique_ptr<gPrim> prim = PrimFromPacket(text, 0, 0);
    ASSERT_TRUE(prim);
    EXPECT_EQ(static_cast<gPrText&>(*prim).GetText(), "hi");
    EXPECT_EQ(config.GetColorIndex(), 0);
    EXPECT_EQ(config.GetFontIndex(), 0);
    EXPECT_EQ(config.GetFontHeight(), -gConfig::kDefaultFontPixels);
}

// Null tells the caller that the packet is not a shape and must be handled elsewhere. The palette
// index must then stay at 7, so the kind has to be known before any setting is written.
TEST_F(PacketTest, OnlyShapePacketsBecomePrimitives) {
    config.SetPaletteIndex(7);
    const pWipePacket wipe;
    const pMovePacket move(3, 4);
    EXPECT_EQ(PrimFromPacket(wipe, 0, 0), nullptr);
    EXPECT_EQ(PrimFromPacket(move, 0, 0), nullptr);
    EXPECT_EQ(config.GetColorIndex(), 7);
}

TEST_F(PacketTest, CoordinatesStayInsideTheWireRangeAndOffsetsSaturate) {
    // The wire range is symmetric, so 40000 becomes 32767 and -40000 becomes -32767, not -32768.
    // The second point lies inside the range and must come through unchanged.
    const gPrLine far(QPoint(40000, -40000), QPoint(-1, 32767));
    std::unique_ptr<pPacket> received = OverTheWire(*far.CreatePacket(0));
    std::unique_ptr<gPrim> prim = PrimFromPacket(*received, 0, 0);
    ASSERT_TRUE(prim);
    EXPECT_EQ(prim->GetPoint(0), QPoint(32767, -32767));
    EXPECT_EQ(prim->GetPoint(1), QPoint(-1, 32767));

    // Adding INT_MAX to 32767, or INT_MIN to -32767, would overflow an int, which is undefined in
    // C++. The sum stops at the end of the range, so a far point stays far and does not wrap to
    // the other side.
    std::unique_ptr<gPrim> moved = PrimFromPacket(*received, INT_MAX, INT_MIN);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->GetPoint(0), QPoint(INT_MAX, INT_MIN));
}

}  // namespace
