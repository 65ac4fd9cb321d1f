/*
 * Checks the macro packets' exact bytes, their dumps and which frames CreateMacroPacket accepts.
 * The table covers the four types the factory builds; MACRO_CLEAR has its own test because the
 * factory refuses it. The remaining tests cover the play offset, whose place depends on the macro
 * name's length and whose values are limited to a signed word, and names given as null.
 */
#include "protocol/packets/pmacro.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/protocol/packets/frame_bytes.h"

using namespace framebytes;

namespace {

// Macro copies keep the category.
const PacketCase kCases[] = {
    {"MACRO_START", [] { return std::make_unique<pMacroStartPacket>("ab"); }, CreateMacroPacket, FAMILY_MACRO,
     MACRO_START, 0x03, "61 62 00", {"MacroName: ab"}, 0},
    {"MACRO_END", [] { return std::make_unique<pMacroEndPacket>(0x01020304u); }, CreateMacroPacket, FAMILY_MACRO,
     MACRO_END, 0x03, "04 03 02 01", {"Seq: 16909060"}, 0},
    {"MACRO_PLAY", [] { return std::make_unique<pMacroPlayPacket>("ab", -10, 20); }, CreateMacroPacket, FAMILY_MACRO,
     MACRO_PLAY, 0x03, "61 62 00 0A 80 14 00", {"MacroName: ab, X=-10, Y=20"}, 0},
    {"MACRO_REMOVE", [] { return std::make_unique<pMacroRemovePacket>("old"); }, CreateMacroPacket, FAMILY_MACRO,
     MACRO_REMOVE, 0x03, "6F 6C 64 00", {"MacroName: old"}, 0},
};

// In the play case -10 is 0A 80, magnitude 10 with the top bit as sign. The end case's 0x01020304
// is sent low byte first and dumped in decimal as 16909060.
INSTANTIATE_TEST_SUITE_P(Macro, PacketCaseTest, ::testing::ValuesIn(kCases), PacketCaseName);

// Because the body is long enough for each type, a refusal can only come from the family or type.
// MACRO_START under FAMILY_URL shows that the type alone is not enough.
TEST(MacroPacketTest, FactoryTakesTypesZeroToThreeOnly) {
    // A name and four bytes: enough for every macro body.
    ExpectFactoryChoices(
        {
            {CreateMacroPacket, FAMILY_MACRO, MACRO_START, "MACRO_START"},
            {CreateMacroPacket, FAMILY_MACRO, MACRO_END, "MACRO_END"},
            {CreateMacroPacket, FAMILY_MACRO, MACRO_PLAY, "MACRO_PLAY"},
            {CreateMacroPacket, FAMILY_MACRO, MACRO_REMOVE, "MACRO_REMOVE"},
            {CreateMacroPacket, FAMILY_MACRO, MACRO_CLEAR, nullptr},
            {CreateMacroPacket, FAMILY_MACRO, 5, nullptr},
            {CreateMacroPacket, FAMILY_MACRO, 255, nullptr},
            {CreateMacroPacket, FAMILY_URL, MACRO_START, nullptr},
        },
        Hex("61 00 01 00 02 00"));
}

TEST(MacroPacketTest, ClearIsAnEmptyBodyWithTheHeaderDumpOnly) {
    pMacroClearPacket p;
    const Bytes frame = Encode(p);
    // Ten bytes is the bare header, with the type at index 3.
    EXPECT_EQ(frame.size(), 10u);
    EXPECT_EQ(frame[3], MACRO_CLEAR);
    EXPECT_EQ(frame[4], 0x03);
    EXPECT_TRUE(DumpBodyLines(p).empty());
    p.SetCategory(BROADCASTED_TO_ALL_CLIENTS);
    auto q = p.Clone();
    EXPECT_STREQ(q->GetName(), "MACRO_CLEAR");
    EXPECT_EQ(q->GetCategory(), 0);
}

TEST(MacroPacketTest, PlayOffsetIsFoundBehindTheNameWhereverItEnds) {
    pMacroPlayPacket p("ab", -10, 20);
    // The sender's name follows the body, so the offset words are not at the end of the frame and
    // must be found from the macro name's zero. Body "ab", zero and two words make 17 bytes with
    // the header; "carol" and its zero add 6.
    p.SetFrom("carol");
    const Bytes frame = Encode(p);
    EXPECT_EQ(frame.size(), 17u + 6u);
    auto q = CreateMacroPacket(frame.data(), frame.size(), 12);
    ASSERT_NE(q, nullptr);
    const auto& play = static_cast<pMacroPlayPacket&>(*q);
    EXPECT_EQ(play.MacroName, "ab");
    EXPECT_EQ(play.X, -10);
    EXPECT_EQ(play.Y, 20);
}

TEST(MacroPacketTest, PlayOffsetOutsideTheWordIsClamped) {
    // Each value is limited to -32767 to 32767 before it is packed. INT32_MIN is included because
    // it has no positive counterpart in 32 bits, so negating it before the limit would overflow.
    struct {
        int32_t x, y;
        const char* words;
    } cases[] = {
        {32768, -32768, "FF 7F FF FF"},
        {INT32_MAX, INT32_MIN, "FF 7F FF FF"},
        {-32767, 32767, "FF FF FF 7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const Bytes frame = Encode(pMacroPlayPacket(nullptr, c.x, c.y));
        // Header 10, one zero for the null name and two words give 15 bytes, so the offset starts
        // at index 11.
        ASSERT_EQ(frame.size(), 15u);
        EXPECT_EQ(Bytes(frame.begin() + 11, frame.end()), Hex(c.words));
    }
}

TEST(MacroPacketTest, NullNamesAreSentEmpty) {
    EXPECT_EQ(BodyOf(Encode(pMacroStartPacket(nullptr))), Hex("00"));
    EXPECT_EQ(BodyOf(Encode(pMacroRemovePacket(nullptr))), Hex("00"));
    // A default play packet has an empty name and a zero offset, five zero bytes in all. The end
    // packet carries no name, so its default is just a four-byte zero.
    EXPECT_EQ(BodyOf(Encode(pMacroPlayPacket())), Hex("00 00 00 00 00"));
    EXPECT_EQ(BodyOf(Encode(pMacroEndPacket())), Hex("00 00 00 00"));
}

}  // namespace
