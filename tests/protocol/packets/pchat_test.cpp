/*
 * Checks how chat lines, clear-chat commands and URL packets become frames and are read back, and
 * which input is refused. Each table row pairs a packet with its factory, header values, body
 * bytes and dump lines, and runs through the shared parameterised suite. The separate tests cover
 * recipients, copying, NUL handling and size limits, mostly by handing an encoded or hand-built
 * frame to a factory.
 */
#include "protocol/packets/pchat.h"

#include <gtest/gtest.h>

#include "tests/protocol/packets/frame_bytes.h"

using namespace framebytes;

namespace {

// Chat and address copies go back to category 3.
const PacketCase kCases[] = {
    {"TEXT", [] { return std::make_unique<pTextPacket>("hello"); }, CreateChatPacket, FAMILY_CHAT, TEXT, 0x63,
     "68 65 6C 6C 6F 00", {"Text: hello"}, 3},
    {"TEXT", [] { return std::make_unique<pTextPacket>(nullptr); }, CreateChatPacket, FAMILY_CHAT, TEXT, 0x63, "00",
     {"Text: "}, 3},
    {"CLEAR_CHAT", [] { return std::make_unique<pClearChatPacket>(); }, CreateChatPacket, FAMILY_CHAT, CLEAR_CHAT,
     0x63, "", {}, 3},
    {"URL", [] { return std::make_unique<pUrlPacket>("http://a.b/"); }, CreateUrlPacket, FAMILY_URL, URL, 0x63,
     "68 74 74 70 3A 2F 2F 61 2E 62 2F 00", {"URL: http://a.b/"}, 3},
    {"URL", [] { return std::make_unique<pUrlPacket>(std::string()); }, CreateUrlPacket, FAMILY_URL, URL, 0x63, "00",
     {"URL: "}, 3},
};

// Names within a suite must be unique, and TEXT and URL have two rows each. A body of at most one
// byte gets the suffix, so "00" yields TEXT_empty while the six bytes of "hello" and its NUL stay
// plain TEXT.
std::string CaseName(const ::testing::TestParamInfo<PacketCase>& tc) {
    return tc.param.name + std::string(Hex(tc.param.body).size() > 1 ? "" : "_empty");
}

INSTANTIATE_TEST_SUITE_P(Chat, PacketCaseTest, ::testing::ValuesIn(kCases), CaseName);

pTextPacket PrivateLine() {
    pTextPacket p("psst");
    p.SetCategory(DIRECT_PACKET);
    p.SetTo("bob");
    return p;
}

TEST(ChatPacketTest, PrivateLineCarriesCategoryFiveAndTheRecipient) {
    const Bytes frame = Encode(PrivateLine());
    // 10 header bytes, 4 for "bob" with its NUL and 5 for "psst" with its NUL; the recipient comes
    // before the body.
    ASSERT_EQ(frame.size(), 19u);
    EXPECT_EQ(frame[4], 0x65);
    EXPECT_EQ(frame[5], 0x02) << "only the to-name";
    EXPECT_EQ(Bytes(frame.begin() + 10, frame.end()), Hex("62 6F 62 00 70 73 73 74 00"));
    auto q = CreateChatPacket(frame.data(), frame.size(), 12);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetCategory(), DIRECT_PACKET);
    EXPECT_EQ(q->GetTo(), "bob");
    EXPECT_EQ(static_cast<pTextPacket&>(*q).Text, "psst");
}

TEST(ChatPacketTest, CopyOfAPrivateLineIsNoLongerPrivateButKeepsItsRecipient) {
    pTextPacket p = PrivateLine();
    // A decoded line has this flag false, so the clone can only show true if the value was copied.
    p.IsNotice = true;
    auto q = p.Clone();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetCategory(), BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS);
    EXPECT_EQ(q->GetLevel(), kChatLevel);
    EXPECT_TRUE(q->HasTo());
    EXPECT_EQ(q->GetTo(), "bob");
    EXPECT_EQ(static_cast<pTextPacket&>(*q).Text, "psst");
    EXPECT_TRUE(static_cast<pTextPacket&>(*q).IsNotice);
}

TEST(ChatPacketTest, ReceivedLineIsReadUpToTheFirstNul) {
    const Bytes frame = Frame(FAMILY_CHAT, TEXT, 0x63, Hex("68 65 6C 6C 6F 00 21 00"));
    auto q = CreateChatPacket(frame.data(), frame.size(), 12);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(static_cast<pTextPacket&>(*q).Text, "hello");
    EXPECT_FALSE(static_cast<pTextPacket&>(*q).IsNotice);
}

TEST(ChatPacketTest, FactoriesTakeOnlyTheirTypes) {
    ExpectFactoryChoices(
        {
            {CreateChatPacket, FAMILY_CHAT, TEXT, "TEXT"}, {CreateChatPacket, FAMILY_CHAT, CLEAR_CHAT, "CLEAR_CHAT"},
            {CreateChatPacket, FAMILY_CHAT, 2, nullptr},   {CreateChatPacket, FAMILY_CHAT, 255, nullptr},
            {CreateChatPacket, FAMILY_URL, 0, nullptr},    {CreateUrlPacket, FAMILY_URL, URL, "URL"},
            {CreateUrlPacket, FAMILY_URL, 1, nullptr},     {CreateUrlPacket, FAMILY_CHAT, 0, nullptr},
            {CreateUrlPacket, FAMILY_MACRO, 0, nullptr},
        },
        Hex("61 00"));
}

TEST(ChatPacketTest, TextMustEndInsideTheFrame) {
    Bytes frame = Frame(FAMILY_CHAT, TEXT, 0x63, Hex("68 69 00"));
    // The frame is 13 bytes but now announces 12, which leaves the closing NUL in the buffer yet
    // outside the announced frame.
    frame[0] = static_cast<uint8_t>(frame.size() - 1);
    EXPECT_EQ(CreateChatPacket(frame.data(), frame.size(), 12), nullptr);
    frame = Frame(FAMILY_URL, URL, 0x63, Hex("68 69 00"));
    frame[0] = static_cast<uint8_t>(frame.size() - 1);
    EXPECT_EQ(CreateUrlPacket(frame.data(), frame.size(), 12), nullptr);
}

TEST(ChatPacketTest, LineTooLongForOneFrameIsRefused) {
    // 10 header bytes, the text and its NUL.
    EXPECT_EQ(Encode(pTextPacket(std::string(kMaxPacketSize - 11, 'x'))).size(), kMaxPacketSize);
    // One more character makes the total kMaxPacketSize + 1, and a refused packet encodes to no
    // bytes at all.
    EXPECT_EQ(Encode(pTextPacket(std::string(kMaxPacketSize - 10, 'x'))).size(), 0u);
}

// Its frame would be cut short of the length it announces.
TEST(ChatPacketTest, LineWithANulInsideIsRefused) {
    // Positions 0 and 79 are the first and last characters of the 80, so a NUL at either edge
    // counts as inside too.
    for (size_t nul : {0u, 3u, 16u, 40u, 79u}) {
        std::string line(80, 'w');
        line[nul] = '\0';
        EXPECT_EQ(Encode(pTextPacket(line)).size(), 0u) << nul;
    }
}

}  // namespace
