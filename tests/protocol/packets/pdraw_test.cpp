/*
 * Checks how pointer and drawing packets become frame bytes and how such bytes are read back or
 * refused. A table of packets with their expected bytes and texts drives a parameterised suite,
 * while single tests cover coordinates, factory choice, damaged frames, cloning and recycling. The
 * usual path is a packet passed through Encode, or a body laid out by hand and wrapped by Frame,
 * which a factory or Decode then reads so that the fields can be compared. A frame without names
 * has ten header bytes before its body, and the offsets and sizes expected here build on that.
 */
#include "protocol/packets/pdraw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "protocol/packets/pdecode.h"
#include "tests/protocol/packets/frame_bytes.h"

using namespace framebytes;

namespace {

// The point lists live at namespace scope because the lambdas in kCases capture nothing and hand
// out data() pointers to them. They must stay alive for as long as the cases run.
const std::vector<WirePoint> kTriangle = {{0, 0}, {5, 0}, {0, 5}};
// One negative coordinate is enough to show the sign bit in the POLYLINE row: -3 is sent as 03 80,
// magnitude 3 with the top bit of the word set, and 4 follows as 04 00.
const std::vector<WirePoint> kTwoPoints = {{1, 2}, {-3, 4}};

// Drawing copies go back to category 3; the pointer keeps its own.
const PacketCase kCases[] = {
    {"MOVE", [] { return std::make_unique<pMovePacket>(-300, 300); }, CreateMovePacket, FAMILY_MOVE, MOVE, 0x53,
     "2C 81 2C 01", {"Move: (-300,300)"}, 0},
    {"LINE", [] { return std::make_unique<pLinePacket>(3, 2, 0, WirePoint(300, -300), WirePoint(-1, 0)); },
     CreateDrawPacket, FAMILY_DRAW, LINE, 0x53, "03 02 00 2C 01 2C 81 01 80 00 00",
     {"Colour:3, Thick:2, Style:0, Points:{(300,-300);(-1,0)}"}, 3},
    {"POLYLINE", [] { return std::make_unique<pPolylinePacket>(5, 1, 0, 2, kTwoPoints.data()); }, CreateDrawPacket,
     FAMILY_DRAW, POLYLINE, 0x53, "05 01 00 02 00 01 00 02 00 03 80 04 00",
     {"Colour:5, Thick:1, Style:0, Count:2, Points: ", "(1,2) ", "(-3,4) "}, 3},
    {"RECT", [] { return std::make_unique<pRectPacket>(1, 2, 0, 1, WirePoint(10, 20), WirePoint(30, 40)); },
     CreateDrawPacket, FAMILY_DRAW, RECT, 0x53, "01 02 00 01 0A 00 14 00 1E 00 28 00",
     {"Colour:1, Thick:2, Style:0, IsFilled:1, Points:{(10,20);(30,40)}"}, 3},
    {"CIRCLE", [] { return std::make_unique<pCirclePacket>(1, 2, 0, 1, WirePoint(10, 20), WirePoint(30, 40)); },
     CreateDrawPacket, FAMILY_DRAW, CIRCLE, 0x53, "01 02 00 01 0A 00 14 00 1E 00 28 00",
     {"Colour:1, Thick:2, Style:0, IsFilled:1, Points:{(10,20);(30,40)}"}, 3},
    {"GR_TEXT", [] { return std::make_unique<pGrTextPacket>("hi", 1, 12, 2, 3, WirePoint(10, -20)); },
     CreateDrawPacket, FAMILY_DRAW, GR_TEXT, 0x53, "01 0C 02 03 0A 00 14 80 68 69 00",
     {"GraphText: hi, Style:1, Size:12, Family:2, Color:3 Point:(10;-20)"}, 3},
    {"POLYGON", [] { return std::make_unique<pPolygonPacket>(4, 1, 0, 1, 3, kTriangle.data()); }, CreateDrawPacket,
     FAMILY_DRAW, POLYGON, 0x53, "04 01 00 01 03 00 00 00 00 00 05 00 00 00 00 00 05 00",
     {"Colour:4, Thick:1, Style:0, IsFilled:1, Count:3", "\t Points: ", "(0,0) ", "(5,0) ", "(0,5) "}, 3},
    {"WIPE", [] { return std::make_unique<pWipePacket>(); }, CreateDrawPacket, FAMILY_DRAW, WIPE, 0x53, "", {}, 3},
    {"ELLIPSE", [] { return std::make_unique<pEllipsePacket>(9, 3, 0, 0, WirePoint(-5, -6), WirePoint(7, 8)); },
     CreateDrawPacket, FAMILY_DRAW, ELLIPSE, 0x53, "09 03 00 00 05 80 06 80 07 00 08 00",
     {"Colour:9, Thick:3, Style:0, IsFilled:0, Points:{(-5,-6);(7,8)}"}, 3},
};

// Every row of kCases becomes a test of its own. A new packet type needs only a new row, with its
// body bytes in wire order and the low byte of each word first.
INSTANTIATE_TEST_SUITE_P(Draw, PacketCaseTest, ::testing::ValuesIn(kCases), PacketCaseName);

// --- coordinates ---

TEST(WirePointTest, CoordinatesTravelAsClampedSignMagnitudeWords) {
    // Sign and magnitude share a word: -300 is magnitude 0x012C plus the sign bit 0x8000, so
    // 0x812C, sent as 2C 81. The magnitude has 15 bits, which limits the range to 32767 on both
    // sides of zero, and so -32768 comes back as -32767.
    struct {
        int32_t value;
        const char* bytes;
        int32_t readBack;
    } cases[] = {
        {0, "00 00", 0},
        {300, "2C 01", 300},
        {-300, "2C 81", -300},
        {-1, "01 80", -1},
        {32767, "FF 7F", 32767},
        {-32767, "FF FF", -32767},
        // Outside the word's range: clamped rather than wrapped or read
        // back as 0.
        {32768, "FF 7F", 32767},
        {40000, "FF 7F", 32767},
        {-32768, "FF FF", -32767},
        {INT32_MAX, "FF 7F", 32767},
        {INT32_MIN, "FF FF", -32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        pMovePacket p(c.value, -c.value / 2);
        const Bytes frame = Encode(p);
        // The x word is the first thing in the body, at bytes 10 and 11. Comparing the raw bytes
        // as well as the decoded value catches a writer and a reader that share the same mistake.
        EXPECT_EQ(Bytes(frame.begin() + 10, frame.begin() + 12), Hex(c.bytes));
        auto q = CreateMovePacket(frame.data(), frame.size(), 12);
        ASSERT_NE(q, nullptr);
        // Packets come back from the factory through their base type, so the cast is needed to
        // reach Point. It relies on the factory having built a pMovePacket.
        EXPECT_EQ(static_cast<pMovePacket&>(*q).Point.x, c.readBack);
        EXPECT_EQ(static_cast<pMovePacket&>(*q).Point.y, ClampWord(-c.value / 2));
    }
}

TEST(WirePointTest, ReadsSignFromTheHighByte) {
    // These words are written by hand because the encoder would not produce all of them. 00 80 is
    // a negative zero and must read as plain 0, and 34 92 is 0x9234, the sign bit plus 0x1234,
    // hence -0x1234.
    struct {
        const char* bytes;
        int32_t value;
    } cases[] = {{"00 80", 0}, {"FF FF", -32767}, {"FF 7F", 32767}, {"34 12", 0x1234}, {"34 92", -0x1234}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Bytes body = Hex(c.bytes);
        // A MOVE body needs two words, so a y of 1 is added behind the x under test. Without it
        // the frame would be too short and be refused.
        body.insert(body.end(), {0x01, 0x00});
        const Bytes frame = Frame(FAMILY_MOVE, MOVE, 0x53, body);
        auto q = CreateMovePacket(frame.data(), frame.size(), 12);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(static_cast<pMovePacket&>(*q).Point, WirePoint(c.value, 1));
    }
}

// --- factories ---

TEST(DrawFactoryTest, DispatchesOnFamilyAndType) {
    // Four body bytes are enough for a MOVE and ignored by a WIPE.
    ExpectFactoryChoices(
        {
            {CreateDrawPacket, FAMILY_DRAW, 0, nullptr},   {CreateDrawPacket, FAMILY_DRAW, 9, nullptr},
            {CreateDrawPacket, FAMILY_DRAW, 255, nullptr}, {CreateDrawPacket, FAMILY_MOVE, MOVE, nullptr},
            {CreateDrawPacket, FAMILY_CHAT, 1, nullptr},   {CreateDrawPacket, FAMILY_DRAW, WIPE, "WIPE"},
            {CreateMovePacket, FAMILY_MOVE, 0, "MOVE"},    {CreateMovePacket, FAMILY_MOVE, 5, "MOVE"},
            {CreateMovePacket, FAMILY_MOVE, 255, "MOVE"},  {CreateMovePacket, FAMILY_DRAW, 0, nullptr},
        },
        Hex("01 00 02 00"));
}

// The count is taken from the frame, so it has to be checked against the bytes that are really
// there before points are read. In the first row the count is 3 but only two points of four bytes
// follow. The count word is unsigned, unlike a coordinate: 01 80 means 0x8001 points, not -1.
TEST(DrawFactoryTest, RefusesCountsTheFrameCannotHold) {
    struct {
        const char* name;
        uint8_t type;
        const char* body;
    } cases[] = {
        {"one point short", POLYLINE, "01 01 00 03 00 01 00 01 00 02 00 02 00"},
        {"count 0x7FFF", POLYLINE, "01 01 00 FF 7F 01 00 01 00"},
        {"count 0xFFFF", POLYLINE, "01 01 00 FF FF"},
        {"count word 01 80 reads as 0x8001", POLYLINE, "01 01 00 01 80 01 00 02 00"},
        {"polygon one point short", POLYGON, "01 01 00 01 02 00 05 00 06 00"},
        {"polygon count 0xFFFF", POLYGON, "01 01 00 01 FF FF 00 00"},
        {"half a point", POLYLINE, "01 01 00 01 00 05 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Frame sets the length from the body given, so the frame is consistent in itself and the
        // count is the one thing that can cause the refusal.
        const Bytes frame = Frame(FAMILY_DRAW, c.type, 0x53, Hex(c.body));
        EXPECT_EQ(CreateDrawPacket(frame.data(), frame.size(), 12), nullptr);
    }
}

// The body ends in "hi" without a NUL, which makes a frame of 20 bytes. The test reads it once as
// it is and once grown by the NUL, so the terminator alone decides between refusal and success.
TEST(DrawFactoryTest, TextMustEndInsideTheFrame) {
    Bytes frame = Frame(FAMILY_DRAW, GR_TEXT, 0x53, Hex("00 0C 00 01 0A 00 14 00 68 69"));
    // A NUL right behind the frame must not be found.
    frame.push_back(0);
    // The buffer now holds 21 bytes, but both the size passed and the length in the header say 20.
    // A reader that searched for the NUL past that size would wrongly succeed.
    EXPECT_EQ(CreateDrawPacket(frame.data(), frame.size() - 1, 12), nullptr);
    // Raising the length to 21 takes the NUL into the frame. Setting the low byte is enough,
    // because the size is below 256.
    frame[0] = static_cast<uint8_t>(frame.size());
    EXPECT_NE(CreateDrawPacket(frame.data(), frame.size(), 12), nullptr);
}

// --- bodies ---

TEST(GrTextPacketTest, PointComesBeforeTheTextOnTheWire) {
    // The four attribute bytes come first, then the point, then the text. Behind the NUL of "hi"
    // sits another string, "x", which must not end up in Text.
    const Bytes frame = Frame(FAMILY_DRAW, GR_TEXT, 0x53, Hex("05 20 01 07 0A 00 14 80 68 69 00 78 00"));
    auto p = CreateDrawPacket(frame.data(), frame.size(), 12);
    ASSERT_NE(p, nullptr);
    const auto& t = static_cast<pGrTextPacket&>(*p);
    EXPECT_EQ(t.Style, 5);
    EXPECT_EQ(t.Size, 32);
    EXPECT_EQ(t.Family, 1);
    EXPECT_EQ(t.Color, 7);
    EXPECT_EQ(t.Point, WirePoint(10, -20));
    EXPECT_EQ(t.Text, "hi") << "read up to the first NUL";
}

// A null text must not be dereferenced by the constructor. The 19 bytes are 10 of header, 4
// attributes, 4 for the point and the lone NUL of the empty text.
TEST(GrTextPacketTest, NullTextIsSentAsEmpty) {
    pGrTextPacket p(nullptr, 0, 10, 0, 0, WirePoint(1, 1));
    const Bytes frame = Encode(p);
    EXPECT_EQ(frame.size(), 19u);
    EXPECT_EQ(frame.back(), 0);
    EXPECT_EQ(p.Text, "");
}

// A polyline takes 10 header bytes, 5 bytes up to and including the count, and 4 per point. 7164
// points give 15 + 28656 = 28671 bytes, just below the limit of 28672, while one point more gives
// 28675 and is refused.
TEST(PolylinePacketTest, PointCountsFromNoneToTheLargestFrame) {
    struct {
        uint32_t count;
        size_t total;  // 0: refused
    } cases[] = {
        {0, 15},
        {1024, 10 + 4101},
        // 0x7000 bytes is the largest packet either side sends.
        {7164, 28671},
        {7165, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<WirePoint> pts(c.count);
        // Each point differs from its neighbours and y has the opposite sign of x, so swapped
        // words, lost signs or shifted points show up in the comparison.
        for (uint32_t i = 0; i < c.count; ++i) pts[i] = WirePoint(static_cast<int32_t>(i), -static_cast<int32_t>(i));
        pPolylinePacket p(2, 1, 0, c.count, pts.data());
        // The packet keeps the full count even when it is too large to send. It is the encoding
        // that refuses, not the constructor.
        EXPECT_EQ(p.Count(), c.count);
        const Bytes frame = Encode(p);
        EXPECT_EQ(frame.size(), c.total);
        // A refused packet encodes to an empty frame, which leaves nothing to decode.
        if (!c.total) continue;
        auto q = CreateDrawPacket(frame.data(), frame.size(), 12);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(static_cast<pPolylinePacket&>(*q).Points, pts);
    }
}

// The count passed is 5, but with no points to copy it must drop to 0, or the written count would
// promise points that are not there. The frame is then 10 header bytes, 4 attributes and the count
// word.
TEST(PolylinePacketTest, NullPointsGiveNone) {
    pPolygonPacket p(1, 1, 0, 0, 5, nullptr);
    EXPECT_EQ(p.Count(), 0u);
    EXPECT_EQ(Encode(p).size(), 16u);
}

// --- copy rules of received packets ---

TEST(DrawCloneTest, ReceivedRectGoesBackToDrawingHeader) {
    // Category 0, level 9, a from-name: what a peer may send.
    Bytes frame = Frame(FAMILY_DRAW, RECT, 0x90, Hex("61 6E 6E 00 02 04 00 01 0A 00 14 00 1E 00 28 00"));
    // This byte tells the reader that a from-name precedes the body. Without it the bytes of "ann"
    // would be taken as colour, thickness and style.
    frame[5] = 1;
    auto p = CreateDrawPacket(frame.data(), frame.size(), 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCategory(), 0);
    EXPECT_EQ(p->GetLevel(), 9);
    // The clone takes over the names, the body and both sequence numbers, but gets category 3 and
    // level 5 in place of the received 0 and 9. A peer's choice of those two is therefore not
    // passed on with the copy.
    auto q = p->Clone();
    EXPECT_EQ(q->GetFamily(), FAMILY_DRAW);
    EXPECT_EQ(q->GetType(), RECT);
    EXPECT_EQ(q->GetCategory(), 3);
    EXPECT_EQ(q->GetLevel(), 5);
    EXPECT_EQ(q->GetSequencer(), p->GetSequencer());
    // The 7 comes from the header that Frame builds, so it shows that the number was read from the
    // wire and then carried over.
    EXPECT_EQ(q->GetRSequencer(), 7u);
    const auto& r = static_cast<pRectPacket&>(*q);
    EXPECT_EQ(r.Colour, 2);
    EXPECT_EQ(r.Thick, 4);
    EXPECT_EQ(r.IsFilled, 1);
    EXPECT_EQ(r.Point1, WirePoint(10, 20));
    EXPECT_EQ(r.Point2, WirePoint(30, 40));
    EXPECT_EQ(r.GetFrom(), "ann");
}

// The type sent is 5, which the pointer factory accepts like any other, but the copy is a plain
// MOVE at level 5. Category 0 survives here, where the drawing copy above is put back to 3.
TEST(DrawCloneTest, ReceivedMoveKeepsCategoryButNotTypeOrLevel) {
    const Bytes frame = Frame(FAMILY_MOVE, 5, 0x90, Hex("01 00 02 00"));
    auto p = CreateMovePacket(frame.data(), frame.size(), 12);
    ASSERT_NE(p, nullptr);
    auto q = p->Clone();
    EXPECT_EQ(q->GetFamily(), FAMILY_MOVE);
    EXPECT_EQ(q->GetType(), MOVE);
    EXPECT_EQ(q->GetCategory(), 0);
    EXPECT_EQ(q->GetLevel(), 5);
    EXPECT_EQ(static_cast<pMovePacket&>(*q).Point, WirePoint(1, 2));
}

}  // namespace

// A pointer packet decoded into a recycled object is indistinguishable from
// a new one: nothing of its last frame survives, and it takes the next
// sequence number and the current time.
TEST(MoveRecycleTest, RecycledPacketIsAsNewAndKeepsItsAllocation) {
    uint8_t block[64];
    pMovePacket named(40, -7);
    named.SetFrom("carol");
    named.SetTo("dave");
    // Write runs while the arguments are evaluated, so the block is filled before the vector
    // copies from it. That copy also frees the block for the second packet.
    std::vector<uint8_t> first(block, block + named.Write(block, sizeof block, 12));
    pMovePacket bare(-3, 9);
    std::vector<uint8_t> second(block, block + bare.Write(block, sizeof block, 12));

    // With no packet to reuse, a new one is allocated. Its names are what the second decode has to
    // clear.
    std::unique_ptr<pMovePacket> p = DecodePacketInto<pMovePacket>(nullptr, first.data(), first.size(), 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetFrom(), "carol");
    // Kept for comparing addresses only, since ownership moves into the next call and back out.
    const pMovePacket* storage = p.get();
    // Read right before the second decode, so the difference afterwards shows that recycling uses
    // up exactly one number.
    const uint32_t next = PacketSequenceCounter();
    p = DecodePacketInto(std::move(p), second.data(), second.size(), 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p.get(), storage);
    EXPECT_FALSE(p->HasFrom());
    EXPECT_FALSE(p->HasTo());
    EXPECT_EQ(p->GetFrom(), "");
    EXPECT_EQ(p->GetTo(), "");
    EXPECT_EQ(p->Point.x, -3);
    EXPECT_EQ(p->Point.y, 9);
    EXPECT_EQ(p->GetSequencer(), next);
    EXPECT_EQ(PacketSequenceCounter(), next + 1);
    // One second of tolerance, because the clock may tick between the decode and this check.
    EXPECT_LE(std::abs(p->GetTime() - std::time(nullptr)), 1);

    // The last byte is missing, so the decode fails. The packet handed in is not returned in that
    // case, and the caller is left with null.
    const std::vector<uint8_t> cut(second.begin(), second.end() - 1);
    EXPECT_EQ(DecodePacketInto(std::move(p), cut.data(), cut.size(), 12), nullptr);
}

// Frames with and without names take different read paths; both read the
// same header and point, and both refuse a frame too short for the point,
// whether it is cut by its length field or by the buffer.
TEST(MoveDecodeTest, FramesWithAndWithoutNamesKeepTheSameBounds) {
    pMovePacket named(1, -2);
    named.SetFrom("ann");
    const Bytes namedFrame = Encode(named);
    // The y word 02 80 is -2, so this frame carries the same point as the named one and one
    // expectation serves both.
    const Bytes bare = Frame(FAMILY_MOVE, MOVE, 0x53, Hex("01 00 02 80"));
    const Bytes longer = Frame(FAMILY_MOVE, MOVE, 0x53, Hex("01 00 02 80 09 09"));
    // The added bytes lie behind the length in the header, which still says 14. They look like the
    // start of another frame and must not be counted to this one.
    Bytes trailing = bare;
    trailing.insert(trailing.end(), {0x0E, 0x00, 0x03});
    // The bare frame is 14 bytes long, so lengths of 13, 12, 11 and 10 leave 3, 2, 1 and 0 of the
    // 4 bytes a point needs. The rows that shorten the buffer instead leave the length field as it
    // was.
    struct {
        const char* name;
        Bytes bytes;
        bool ok;
    } cases[] = {
        {"bare", bare, true},
        {"bytes behind the point", longer, true},
        {"next frame behind", trailing, true},
        {"named", namedFrame, true},
        {"length cuts the second word", Truncated(bare, 13), false},
        {"length leaves one word", Truncated(bare, 12), false},
        {"length leaves one byte", Truncated(bare, 11), false},
        {"header only", Truncated(bare, 10), false},
        {"buffer ends inside the frame", Bytes(bare.begin(), bare.end() - 1), false},
        {"named, length cuts the point", Truncated(namedFrame, namedFrame.size() - 1), false},
        {"named, buffer ends inside the frame", Bytes(namedFrame.begin(), namedFrame.end() - 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pMovePacket p;
        ASSERT_EQ(p.Decode(c.bytes.data(), c.bytes.size(), 12), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(p.Point, WirePoint(1, -2));
        // The length reported is that of the frame, not of the buffer: 14 for the trailing case,
        // although 17 bytes are passed. In the other accepted cases frame and buffer end together.
        EXPECT_EQ(p.GetLength(), static_cast<int>(c.bytes == trailing ? bare.size() : c.bytes.size()));
        EXPECT_EQ(p.HasFrom(), c.bytes == namedFrame);
        // Level 5, category 3 and number 7 are what Frame puts into the header. The named frame
        // was written from a packet and has a header of its own.
        if (c.bytes != namedFrame) {
            EXPECT_EQ(p.GetLevel(), 5);
            EXPECT_EQ(p.GetCategory(), 3);
            EXPECT_EQ(p.GetRSequencer(), 7u);
        }
    }
}
