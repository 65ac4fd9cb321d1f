/*
 * Tests what the packet base class does for its subclasses: the ten-byte header, optional names,
 * sequence numbers, size limits, stream framing and the dump's header lines. A small probe class
 * supplies a body through GetBodySize, WriteBody and ReadBody, and the tests drive it through
 * Write, Decode, Clone and Dump. The sequence counter is shared by all packets, so tests compare
 * numbers relative to it, or save it, set it and put it back.
 */
#include "protocol/packets/ppacket.h"

#include <gtest/gtest.h>

#include <vector>

#include "protocol/packets/pchat.h"
#include "protocol/packets/pdraw.h"
#include "tests/support/log_recorder.h"

namespace {

// A minimal concrete packet: a dword and a text.
class ProbePacket : public pPacket {
public:
    // Level 7 with NOT_BROADCASTED, which is 4, gives the 0x74 expected in header byte 4.
    ProbePacket() : pPacket(FAMILY_CONTROL, 36, NOT_BROADCASTED, 7) {}
    // Goes through the copy constructor, which must carry the sequence number over and not take a
    // new one.
    std::unique_ptr<pPacket> Clone() const override { return std::make_unique<ProbePacket>(*this); }
    const char* GetName() const override { return "PROBE"; }

    uint32_t value = 0;
    std::string text;

protected:
    // Has to agree with WriteBody: four bytes for the dword, the text, and one for its NUL. An
    // empty text still takes 5 bytes.
    size_t GetBodySize(int) const override { return 4 + text.size() + 1; }
    void WriteBody(ByteWriter& out, int) const override {
        out.Dword(value);
        out.Text(text);
    }
    // Reads in the order WriteBody writes. The reader is asked once, after both reads, so a
    // failure in either one must still show in ok().
    bool ReadBody(ByteReader& in, int) override {
        value = in.Dword();
        text = in.Text();
        return in.ok();
    }
};

// Writes into a buffer of the largest packet size and trims it to the count returned. A refused
// write returns 0 and so gives an empty vector.
std::vector<uint8_t> Encode(const pPacket& p, int version = 12) {
    std::vector<uint8_t> bytes(kMaxPacketSize);
    int n = p.Write(bytes.data(), bytes.size(), version);
    bytes.resize(static_cast<size_t>(n));
    return bytes;
}

TEST(PacketHeader, NoNamesPutsTheBodyAtTen) {
    ProbePacket p;
    p.value = 0x01020304;
    auto bytes = Encode(p);
    ASSERT_EQ(bytes.size(), 10u + 4 + 1);
    EXPECT_EQ(bytes[0], bytes.size());
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], FAMILY_CONTROL);
    EXPECT_EQ(bytes[3], 36);
    EXPECT_EQ(bytes[4], 0x74);
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(LittleEndianDword().FromBytes(bytes[6], bytes[7], bytes[8], bytes[9]).v, p.GetSequencer());
    // The low byte of 0x01020304 comes first, directly behind the ten header bytes.
    EXPECT_EQ(bytes[10], 0x04);
    EXPECT_EQ(p.GetLength(), 0);  // the writer does not store it
}

TEST(PacketHeader, NamesAndFlags) {
    const struct {
        bool from, to, channel;
        uint8_t flags;
        // The offset where the probe's body starts, not its size: 10 header bytes plus 4 for each
        // name, so three names give 10 + 12 = 22.
        size_t body;
    } cases[] = {
        {false, true, false, 0x02, 14},  // "bob\0"
        {true, false, false, 0x01, 14},
        {true, true, true, 0x07, 22},
        {false, false, true, 0x04, 14},
    };
    for (const auto& c : cases) {
        ProbePacket p;
        if (c.from) p.SetFrom("bob");
        if (c.to) p.SetTo("bob");
        if (c.channel) p.SetChannelName("bob");
        auto bytes = Encode(p);
        EXPECT_EQ(bytes[5], c.flags);
        // The probe's body with an empty text adds 5 bytes, so one name makes a frame of 19.
        EXPECT_EQ(bytes.size(), c.body + 5);
        EXPECT_EQ(p.GetSize(12), static_cast<int>(bytes.size()));
    }
}

// Setting a name raises its flag even when the name is null. The frame then carries a lone NUL for
// it, 10 + 1 + 5 = 16 bytes.
TEST(PacketHeader, NullOrEmptyNameIsStillWritten) {
    ProbePacket p;
    p.SetTo(static_cast<const char*>(nullptr));
    auto bytes = Encode(p);
    EXPECT_EQ(bytes[5], 0x02);
    EXPECT_EQ(bytes[10], 0);
    EXPECT_EQ(bytes.size(), 10u + 1 + 5);
}

// Taking a name returns it and also lowers its flag, unlike setting an empty one. The flags go
// from 6 to 4, and to 0 once the channel name is taken as well.
TEST(PacketHeader, TakeToDropsTheName) {
    ProbePacket p;
    p.SetTo("bob");
    p.SetChannelName("room");
    EXPECT_EQ(p.TakeTo(), "bob");
    EXPECT_EQ(p.GetTo(), "");
    auto bytes = Encode(p);
    EXPECT_EQ(bytes[5], 0x04);
    EXPECT_EQ(p.TakeChannelName(), "room");
    EXPECT_EQ(Encode(p)[5], 0);
}

TEST(PacketHeader, CategoryAndLevelNibbles) {
    ProbePacket p;
    // SetCategory returns the category it replaces. Only the low four bits of the byte change,
    // from 0x74 to 0x75.
    EXPECT_EQ(p.SetCategory(DIRECT_PACKET), NOT_BROADCASTED);
    EXPECT_EQ(Encode(p)[4], 0x75);
    EXPECT_EQ(p.GetLevel(), 7);
}

TEST(PacketSequence, EveryBuildTakesTheNextNumberAndCopiesKeepTheirs) {
    ProbePacket a;
    ProbePacket b;
    EXPECT_EQ(b.GetSequencer(), a.GetSequencer() + 1);
    // The number the next build will get. Cloning must leave it alone.
    const uint32_t next = PacketSequenceCounter();
    auto copy = b.Clone();
    EXPECT_EQ(copy->GetSequencer(), b.GetSequencer());
    EXPECT_EQ(PacketSequenceCounter(), next);

    // Decoding builds a packet too; the sender's number lands in RSequencer.
    a.SetFrom("alice");
    a.value = 77;
    a.text = "hi";
    auto bytes = Encode(a);
    // Building the target takes the number; the Decode below takes no further one, so the counter
    // ends at next + 1.
    ProbePacket d;
    EXPECT_EQ(d.GetSequencer(), next);
    ASSERT_TRUE(d.Decode(bytes.data(), bytes.size(), 12));
    EXPECT_EQ(d.GetRSequencer(), a.GetSequencer());
    EXPECT_EQ(d.GetFrom(), "alice");
    EXPECT_EQ(d.value, 77u);
    EXPECT_EQ(d.text, "hi");
    EXPECT_EQ(d.GetLength(), static_cast<int>(bytes.size()));
    EXPECT_EQ(PacketSequenceCounter(), next + 1);
}

TEST(PacketSequence, CounterWraps) {
    // The counter outlives this test, so its value is put back at the end.
    const uint32_t saved = PacketSequenceCounter();
    SetPacketSequenceCounter(0xFFFFFFFFu);
    ProbePacket last;
    ProbePacket first;
    EXPECT_EQ(last.GetSequencer(), 0xFFFFFFFFu);
    EXPECT_EQ(first.GetSequencer(), 0u);
    SetPacketSequenceCounter(saved);
}

// Every writer lays out the same header: the length low byte first, the
// sequence number least significant byte first, whichever path the class
// writes by and with or without names.
TEST(PacketHeader, LengthAndSequenceBytesOnEveryWritePath) {
    const uint32_t saved = PacketSequenceCounter();
    // Four different bytes, so a wrong order shows: the first packet must carry EF CD AB 89.
    SetPacketSequenceCounter(0x89ABCDEFu);
    ProbePacket plain;
    // Long enough to use both length bytes: 10 + 4 + 301 = 315 is 0x013B, sent as 3B 01.
    plain.text = std::string(300, 't');
    ProbePacket named;
    named.text = std::string(300, 't');
    named.SetChannelName("lobby");
    pTextPacket line(std::string(700, 'l'));
    pTextPacket namedLine("hi");
    namedLine.SetFrom("ann");
    pMovePacket move(5, -6);
    // Can be restored already, because each packet took its number when it was built and encoding
    // uses up none.
    SetPacketSequenceCounter(saved);
    const struct {
        const pPacket& packet;
        size_t length;
        uint8_t flags;
    } cases[] = {
        {plain, 10 + 4 + 301, 0}, {named, 10 + 6 + 4 + 301, 4}, {line, 10 + 701, 0},
        {namedLine, 10 + 4 + 3, 1}, {move, 14, 0},
    };
    // Goes up by one for each row, so the rows must stay in the order in which the packets were
    // built.
    uint32_t seq = 0x89ABCDEFu;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packet.GetName());
        const auto bytes = Encode(c.packet);
        ASSERT_EQ(bytes.size(), c.length);
        EXPECT_EQ(bytes[0], c.length & 0xFF);
        EXPECT_EQ(bytes[1], c.length >> 8);
        EXPECT_EQ(bytes[2], c.packet.GetFamily());
        EXPECT_EQ(bytes[3], c.packet.GetType());
        EXPECT_EQ(bytes[4], (c.packet.GetLevel() & 15) << 4 | (c.packet.GetCategory() & 15));
        EXPECT_EQ(bytes[5], c.flags);
        const std::vector<uint8_t> sequence(bytes.begin() + 6, bytes.begin() + 10);
        EXPECT_EQ(sequence, std::vector<uint8_t>({static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8),
                                                  static_cast<uint8_t>(seq >> 16), static_cast<uint8_t>(seq >> 24)}));
        ++seq;
    }
}

TEST(PacketDecode, EveryPrefixAndCorruptionFailsCleanly) {
    ProbePacket p;
    p.SetFrom("alice");
    p.SetTo("bob");
    p.SetChannelName("room");
    p.text = "text";
    auto bytes = Encode(p);
    // Stops before the full size, so each cut loses part of the header, a name, the dword or the
    // text.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // Announce only the prefix, as a frame of that length would.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        if (n >= 2) {
            SignMagnitudeWord len = EncodeSignMagnitude(static_cast<uint32_t>(n));
            cut[0] = len.LoByte();
            cut[1] = len.HighByte();
        }
        // A new target each time, so nothing left by an earlier attempt can help this one.
        ProbePacket d;
        EXPECT_FALSE(d.Decode(cut.data(), cut.size(), 12)) << n;
    }
    // A frame whose length field claims more than was given.
    ProbePacket d;
    EXPECT_FALSE(d.Decode(bytes.data(), bytes.size() - 1, 12));
    // Bytes behind the body inside the frame are allowed.
    auto longer = bytes;
    longer.push_back(0xEE);
    // The length field counts the extra byte, so it belongs to the frame although ReadBody never
    // reaches it.
    longer[0] = static_cast<uint8_t>(longer.size());
    ProbePacket e;
    EXPECT_TRUE(e.Decode(longer.data(), longer.size(), 12));
}

TEST(PacketWrite, RefusesWhatDoesNotFit) {
    ProbePacket p;
    p.text = std::string(kMaxPacketSize, 'x');
    // Larger than a packet may be, so the refusal comes from the packet limit and not from the
    // buffer. The 0xAA filling shows that nothing was written first.
    std::vector<uint8_t> buffer(0x10000, 0xAA);
    EXPECT_EQ(p.Write(buffer.data(), buffer.size(), 12), 0);
    EXPECT_EQ(buffer[0], 0xAA);

    p.text = "abc";
    // One byte less than the 10 + 4 + 4 = 18 that this packet needs.
    std::vector<uint8_t> small(static_cast<size_t>(p.GetSize(12)) - 1, 0xAA);
    EXPECT_EQ(p.Write(small.data(), small.size(), 12), 0);
    EXPECT_EQ(small[0], 0xAA);

    // The largest packet that fits still goes.
    p.text = std::string(kMaxPacketSize - 10 - 4 - 1, 'y');
    EXPECT_EQ(p.Write(buffer.data(), buffer.size(), 12), static_cast<int>(kMaxPacketSize));
    EXPECT_EQ(buffer[0], 0x00);
    // With the low byte 00 the length field reads 0x7000, that is 28672.
    EXPECT_EQ(buffer[1], 0x70);
}

TEST(PacketWrite, ATextWithANulInsideIsRefusedNotSentShifted) {
    ProbePacket p;
    // The explicit count keeps the part behind the NUL. The packet would need only 20 bytes of the
    // 64, so it is the NUL that gets it refused; a reader would end the text there.
    p.text = std::string("ab\0cd", 5);
    std::vector<uint8_t> buffer(64, 0xAA);
    EXPECT_EQ(p.Write(buffer.data(), buffer.size(), 12), 0);
}

TEST(PacketFraming, SplitsAStream) {
    ProbePacket a, b;
    a.text = "one";
    b.SetTo("x");
    auto first = Encode(a);
    auto second = Encode(b);
    std::vector<uint8_t> stream = first;
    stream.insert(stream.end(), second.begin(), second.end());

    size_t len = 0;
    EXPECT_EQ(FramePacket(stream.data(), 0, len), FrameStatus::NeedMore);
    // A single byte is not even a whole length field. The length stays 0 until a frame is
    // complete.
    EXPECT_EQ(FramePacket(stream.data(), 1, len), FrameStatus::NeedMore);
    EXPECT_EQ(FramePacket(stream.data(), first.size() - 1, len), FrameStatus::NeedMore);
    EXPECT_EQ(len, 0u);
    ASSERT_EQ(FramePacket(stream.data(), stream.size(), len), FrameStatus::Complete);
    EXPECT_EQ(len, first.size());
    size_t len2 = 0;
    // The first frame's length is the offset of the second, which is how a caller steps through a
    // stream.
    ASSERT_EQ(FramePacket(stream.data() + len, stream.size() - len, len2), FrameStatus::Complete);
    EXPECT_EQ(len2, second.size());
    EXPECT_EQ(PacketFamilyOfBuffer(stream.data(), stream.size()), FAMILY_CONTROL);
    EXPECT_EQ(PacketTypeOfBuffer(stream.data(), stream.size()), 36);
    // The type is the fourth byte, so three bytes cannot hold it and 0xFF is returned.
    EXPECT_EQ(PacketTypeOfBuffer(stream.data(), 3), 0xFF);
}

TEST(PacketFraming, LengthBelowTheHeaderIsAnError) {
    // The header alone takes 10 bytes, so waiting for more data could never complete such a frame;
    // it is an error and not NeedMore.
    for (uint8_t n : {0, 1, 9}) {
        const uint8_t bytes[12] = {n, 0};
        size_t len = 99;
        EXPECT_EQ(FramePacket(bytes, sizeof bytes, len), FrameStatus::Error) << int(n);
    }
    // 00 80 reads as length 0.
    const uint8_t negZero[12] = {0x00, 0x80};
    size_t len = 0;
    EXPECT_EQ(FramePacket(negZero, sizeof negZero, len), FrameStatus::Error);
}

TEST(PacketDump, HeaderLines) {
    LogRecorder& log = RecordDbg();
    ProbePacket p;
    p.SetFrom("alice");
    p.SetTo("bob");
    p.SetChannelName("room");
    p.Dump();
    ASSERT_EQ(log.lines.size(), 6u);
    EXPECT_EQ(log.lines[0], ">>>>>>>>>PACKET (PROBE)");
    // Searching backwards from position 0 tests for a prefix. The time behind it varies and is not
    // compared.
    EXPECT_EQ(log.lines[1].rfind("from <alice> received at ", 0), 0u);
    EXPECT_NE(log.lines[1].find("(FromServer:1, HaveTo:1, HaveChannelName: 1)"), std::string::npos);
    EXPECT_EQ(log.lines[2], "To: <bob>");
    EXPECT_EQ(log.lines[3], "ChannelName: <room>");
    EXPECT_EQ(log.lines[4], "Category: NOT_BROADCASTED");
    EXPECT_EQ(log.lines[5], "Sequencer: " + std::to_string(p.GetSequencer()) + ", RSequencer: 0");

    log.Clear();
    ProbePacket q;
    q.SetCategory(6);
    q.Dump();
    ASSERT_EQ(log.lines.size(), 4u);
    // Without names the To and ChannelName lines drop out, which moves the category from index 4
    // to index 2.
    EXPECT_EQ(log.lines[2], "Category: UNKNOWN");
}

TEST(PacketCategory, Names) {
    EXPECT_STREQ(PacketCategoryName(0), "BROADCASTED_TO_ALL_CLIENTS");
    EXPECT_STREQ(PacketCategoryName(3), "BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS");
    EXPECT_STREQ(PacketCategoryName(5), "DIRECT_PACKET");
    EXPECT_STREQ(PacketCategoryName(-1), "UNKNOWN");
}

}  // namespace
