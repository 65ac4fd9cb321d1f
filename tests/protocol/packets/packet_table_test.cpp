// The checks that every row of the families' packet tables goes through:
// encoding, decoding through the family's factory, truncation, dump and
// copy.
#include <gtest/gtest.h>

#include "tests/protocol/packets/frame_bytes.h"

namespace framebytes {
namespace {

// Rows must encode to fewer than 256 bytes, since the whole size is compared with the low length
// byte and the high one must be 0. Byte 5 is 0 because the packet has no names. The sequence
// number comes from a running counter, so its low byte is compared with the packet's own number.
TEST_P(PacketCaseTest, EncodesHeaderAndBodyInWireOrder) {
    const PacketCase& c = GetParam();
    auto p = c.make();
    Bytes frame = Encode(*p);
    const Bytes body = Hex(c.body);
    ASSERT_EQ(frame.size(), kPacketHeaderSize + body.size());
    EXPECT_EQ(p->GetSize(12), static_cast<int>(frame.size()));
    EXPECT_EQ(frame[0], frame.size());
    EXPECT_EQ(frame[1], 0);
    EXPECT_EQ(frame[2], c.family);
    EXPECT_EQ(frame[3], c.type);
    EXPECT_EQ(frame[4], c.levelCategory);
    EXPECT_EQ(frame[5], 0);
    EXPECT_EQ(frame[6], p->GetSequencer() & 0xFF);
    EXPECT_EQ(BodyOf(frame), body);
    EXPECT_STREQ(p->GetName(), c.name);
}

TEST_P(PacketCaseTest, DecodesWhatItEncodes) {
    const PacketCase& c = GetParam();
    auto p = c.make();
    const Bytes frame = Encode(*p);
    const uint32_t next = PacketSequenceCounter();
    auto q = c.factory(frame.data(), frame.size(), 12);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->GetName(), c.name);
    EXPECT_EQ(q->GetType(), c.type);
    EXPECT_EQ(q->GetLength(), static_cast<int>(frame.size()));
    EXPECT_EQ(q->GetRSequencer(), p->GetSequencer());
    EXPECT_EQ(q->GetSequencer(), next) << "a decoded packet takes the next number";
    const Bytes again = Encode(*q);
    // Bytes 6 to 9 hold the sequence number, which is new in the decoded packet, so only the first
    // six header bytes can match.
    EXPECT_EQ(Bytes(again.begin(), again.begin() + 6), Bytes(frame.begin(), frame.begin() + 6));
    EXPECT_EQ(BodyOf(again), BodyOf(frame));
}

TEST_P(PacketCaseTest, BodyFollowsTheNamesAndTrailingBytesAreAllowed) {
    const PacketCase& c = GetParam();
    auto p = c.make();
    p->SetFrom("ann");
    p->SetTo("bob");
    p->SetChannelName("lobby");
    Bytes frame = Encode(*p);
    // The names take 14 bytes with their terminators: 4 for ann, 4 for bob and 6 for lobby. The
    // body then starts at 10 + 14 = 24.
    ASSERT_EQ(frame.size(), kPacketHeaderSize + 14 + Hex(c.body).size());
    frame.push_back(0xEE);
    frame.push_back(0xEE);
    // The length field has to count the two added bytes. Decoding drops them, as the body encoded
    // again equals the row's.
    frame[0] = static_cast<uint8_t>(frame.size());
    auto q = c.factory(frame.data(), frame.size(), 12);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetFrom(), "ann");
    EXPECT_EQ(q->GetTo(), "bob");
    EXPECT_EQ(q->GetChannelName(), "lobby");
    const Bytes again = Encode(*q);
    EXPECT_EQ(Bytes(again.begin() + 24, again.end()), Hex(c.body));
}

TEST_P(PacketCaseTest, EveryShortenedFrameIsRefused) {
    const PacketCase& c = GetParam();
    // These bodies have no optional tail, so a frame lacking just its last byte must be refused
    // too.
    ExpectEveryPrefixRefused(c.factory, Encode(*c.make()));
}

TEST_P(PacketCaseTest, DumpsItsBodyLines) {
    const PacketCase& c = GetParam();
    auto p = c.make();
    EXPECT_EQ(DumpTitle(*p), std::string(">>>>>>>>>PACKET (") + c.name + ")");
    EXPECT_EQ(DumpBodyLines(*p), c.dump);
}

TEST_P(PacketCaseTest, CloneKeepsBodyAndSequencerAndResetsHeader) {
    const PacketCase& c = GetParam();
    auto p = c.make();
    p->SetFrom("ann");
    p->SetCategory(BROADCASTED_TO_ALL_CLIENTS);
    const uint32_t next = PacketSequenceCounter();
    auto q = p->Clone();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(PacketSequenceCounter(), next) << "a copy takes no number";
    EXPECT_EQ(q->GetSequencer(), p->GetSequencer());
    EXPECT_STREQ(q->GetName(), c.name);
    EXPECT_EQ(q->GetFrom(), "ann");
    EXPECT_EQ(q->GetCategory(), c.cloneCategory);
    Bytes expected = Encode(*p);
    // Byte 4 of the source's frame carries the source's category, so the low half is replaced by
    // the row's value and the level in the high half stays: 0x53 with clone category 1 gives 0x51.
    expected[4] = static_cast<uint8_t>((c.levelCategory & 0xF0) | c.cloneCategory);
    EXPECT_EQ(Encode(*q), expected);
}

}  // namespace
}  // namespace framebytes
