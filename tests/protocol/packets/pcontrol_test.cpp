/*
 * Checks control packets over their whole round trip: encoding at a given protocol version,
 * decoding through CreateControlPacket, and cloning. The parameterised tests take their rows from
 * the shared control cases, a small probe class isolates the copy rule of the base, and a list
 * with a sample of each type drives the factory tests. Packets draw their numbers from one global
 * counter, so the tests read or set it just before the step they measure. Damaged and shortened
 * frames are fed in as well, to show that they are refused or at least decoded within bounds.
 */
#include "protocol/packets/pcontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/packets/pchannel.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"
#include "protocol/packets/ptransfer.h"
#include "tests/protocol/packets/control_cases.h"
#include "tests/protocol/packets/frame_bytes.h"

using namespace framebytes;
using namespace controlcases;

namespace {

Bytes EncodeAt(const pPacket& p, int version) { return Encode(p, version); }

// Header bytes 0-5 and the body: everything but the sender's own number.
Bytes WithoutSequencer(Bytes frame) {
    // Bytes 6 to 9 hold the sequence number, which differs after a decode because the new packet
    // draws its own. A refused packet encodes to an empty frame, which passes through here
    // unchanged instead of being erased out of range.
    if (frame.size() >= kPacketHeaderSize) frame.erase(frame.begin() + 6, frame.begin() + 10);
    return frame;
}

// Overwrites a 16-bit field low byte first, so 0x8001 is stored as 01 80. The at() calls throw if
// either byte would fall outside the frame, which exposes a wrong offset in a case row.
Bytes WithWordAt(Bytes frame, size_t offset, uint16_t value) {
    frame.at(offset) = static_cast<uint8_t>(value & 0xFF);
    frame.at(offset + 1) = static_cast<uint8_t>(value >> 8);
    return frame;
}

}  // namespace

// ---------------------------------------------------------------- rows by version

TEST_P(VersionedCaseTest, EncodesBodyInWireOrder) {
    const VersionedCase& c = GetParam();
    auto p = c.make();
    const Bytes frame = EncodeAt(*p, c.version);
    ASSERT_EQ(frame.size(), kPacketHeaderSize + c.body.size());
    EXPECT_EQ(p->GetSize(c.version), static_cast<int>(frame.size()));
    EXPECT_EQ(frame[2], FAMILY_CONTROL);
    EXPECT_EQ(frame[3], c.type);
    EXPECT_EQ(frame[4], c.levelCategory);
    // Byte 5 flags the names placed before the body; with none set, the body starts directly after
    // the header.
    EXPECT_EQ(frame[5], 0);
    EXPECT_EQ(BodyOf(frame), c.body);
}

TEST_P(VersionedCaseTest, DecodesWhatItEncodes) {
    const VersionedCase& c = GetParam();
    auto p = c.make();
    const Bytes frame = EncodeAt(*p, c.version);
    // Read before decoding, since the decoded packet takes this very number as its own and keeps
    // the sender's number apart, as GetRSequencer.
    const uint32_t next = PacketSequenceCounter();
    auto q = CreateControlPacket(frame.data(), frame.size(), c.version);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->GetType(), c.type);
    EXPECT_STREQ(q->GetName(), p->GetName());
    EXPECT_EQ(q->GetSequencer(), next);
    EXPECT_EQ(q->GetRSequencer(), p->GetSequencer());
    EXPECT_EQ(WithoutSequencer(EncodeAt(*q, c.version)), WithoutSequencer(frame));
}

TEST_P(VersionedCaseTest, ShortenedFramesAreRefused) {
    const VersionedCase& c = GetParam();
    const Bytes frame = EncodeAt(*c.make(), c.version);
    // Zero in shortestBody means that the whole body is required. Otherwise the tail is optional:
    // with a body of 8 and a shortestBody of 4, cuts to 10 through 13 bytes must fail, while 14
    // through 17 may decode or not.
    const size_t shortest = kPacketHeaderSize + (c.shortestBody ? c.shortestBody : c.body.size());
    for (size_t n = 0; n < frame.size(); ++n) {
        // Here the header still announces the full length while fewer bytes are handed over, so
        // each n must be refused, even one that cuts only an optional tail.
        EXPECT_EQ(CreateControlPacket(frame.data(), n, c.version), nullptr) << "bytes " << n;
        if (n < kPacketHeaderSize) continue;
        const Bytes cut = Truncated(frame, n);
        auto q = CreateControlPacket(cut.data(), cut.size(), c.version);
        if (n < shortest) {
            EXPECT_EQ(q, nullptr) << "frame cut to " << n;
        }
    }
}

TEST_P(VersionedCaseTest, CountsBeyondTheFrameAreRefused) {
    const VersionedCase& c = GetParam();
    const Bytes frame = EncodeAt(*c.make(), c.version);
    for (size_t at : c.counts) {
        // As signed 16-bit values these are 32767, -1 and -32767, so both a huge count and a
        // negative one must be caught before elements are read.
        for (uint16_t count : {uint16_t{0x7FFF}, uint16_t{0xFFFF}, uint16_t{0x8001}}) {
            const Bytes bad = WithWordAt(frame, kPacketHeaderSize + at, count);
            EXPECT_EQ(CreateControlPacket(bad.data(), bad.size(), c.version), nullptr)
                << "count " << count << " at " << at;
        }
    }
}

TEST_P(VersionedCaseTest, CorruptedBytesStayInsideTheFrame) {
    // Whatever a corrupted body decodes to, nothing outside the exact-size
    // buffer is touched (the sanitizers watch this).
    const VersionedCase& c = GetParam();
    const Bytes frame = EncodeAt(*c.make(), c.version);
    for (size_t i = kPacketHeaderSize; i < frame.size(); ++i) {
        // Zero can end a string early, 0x78 is a printable letter that can replace a closing NUL
        // and let a string run on, and 0xFF inflates counts and lengths.
        for (uint8_t v : {uint8_t{0x00}, uint8_t{0x78}, uint8_t{0xFF}}) {
            Bytes bad = frame;
            bad[i] = v;
            auto q = CreateControlPacket(bad.data(), bad.size(), c.version);
            // Refusal and success are both acceptable here; a packet that does decode must still
            // be able to work out its size.
            if (q) {
                EXPECT_GT(q->GetSize(c.version), 0);
            }
        }
    }
}

TEST_P(VersionedCaseTest, DumpsItsBodyLines) {
    const VersionedCase& c = GetParam();
    EXPECT_EQ(DumpBodyLines(*c.make()), c.dump);
}

TEST_P(VersionedCaseTest, CloneOutlivesItsSourceAndKeepsCategory) {
    const VersionedCase& c = GetParam();
    auto p = c.make();
    p->SetCategory(BROADCASTED_TO_ALL_CLIENTS);
    const Bytes expected = EncodeAt(*p, c.version);
    const uint32_t next = PacketSequenceCounter();
    auto q = p->Clone();
    // The source is destroyed before the clone is encoded, so a clone that still pointed into it
    // would be exposed.
    p.reset();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(PacketSequenceCounter(), next);
    EXPECT_EQ(q->GetCategory(), BROADCASTED_TO_ALL_CLIENTS);
    // Whole frames are compared, sequence number included, because a clone keeps the number of its
    // source and draws none from the counter.
    EXPECT_EQ(EncodeAt(*q, c.version), expected);
}

// ---------------------------------------------------------------- base

namespace {

// The base alone, to see its own copy rule.
class BaseProbe : public pControlPacket {
public:
    BaseProbe() = default;
    // Left defaulted so that the base's copy constructor alone decides what survives; a concrete
    // packet puts its own type back afterwards.
    BaseProbe(const BaseProbe& other) = default;
    std::unique_ptr<pPacket> Clone() const override { return ClonePacket(*this); }
    // Lets a test move the type away from its default, without which a reset on copying could not
    // be seen.
    void Retype(uint8_t t) { SetType(t); }
    void Relevel(int l) { SetLevel(l); }

protected:
    // With no body, an encoded probe is the bare header.
    size_t GetBodySize(int) const override { return 0; }
    void WriteBody(ByteWriter&, int) const override {}
    bool ReadBody(ByteReader&, int) override { return true; }
};

}  // namespace

TEST(ControlBase, HeaderOfTheFamily) {
    BaseProbe p;
    EXPECT_EQ(p.GetFamily(), FAMILY_CONTROL);
    EXPECT_EQ(p.GetType(), CONTROL_BASE_TYPE);
    EXPECT_EQ(p.GetCategory(), NOT_BROADCASTED);
    EXPECT_EQ(p.GetLevel(), 7);
    EXPECT_STREQ(p.GetName(), "KT_PACKET");
    // The high digit is the level, 7, and the low digit is the category, 4 for NOT_BROADCASTED.
    EXPECT_EQ(EncodeAt(p, 12)[4], 0x74);
}

TEST(ControlBase, CopyResetsTypeAndLevelButKeepsCategoryNamesAndNumber) {
    BaseProbe p;
    // Type, level and category are all set to something other than their defaults, so the checks
    // can tell a reset value from a copied one.
    p.Retype(PING);
    p.Relevel(2);
    p.SetCategory(DIRECT_PACKET);
    p.SetTo("bob");
    const uint32_t next = PacketSequenceCounter();
    BaseProbe q(p);
    EXPECT_EQ(PacketSequenceCounter(), next);
    EXPECT_EQ(q.GetSequencer(), p.GetSequencer());
    EXPECT_EQ(q.GetType(), CONTROL_BASE_TYPE);
    EXPECT_EQ(q.GetLevel(), 7);
    EXPECT_EQ(q.GetCategory(), DIRECT_PACKET);
    EXPECT_EQ(q.GetTo(), "bob");
}

TEST(ControlBase, ConcreteCopyTakesItsOwnType) {
    // A received ping keeps the category it came with, also in a copy.
    const Bytes frame = Frame(FAMILY_CONTROL, PING, 0x25, {});
    auto received = CreateControlPacket(frame.data(), frame.size(), 12);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->GetLevel(), 2);
    auto copy = received->Clone();
    EXPECT_EQ(copy->GetType(), PING);
    EXPECT_EQ(copy->GetLevel(), 7);
    EXPECT_EQ(copy->GetCategory(), DIRECT_PACKET);
    EXPECT_EQ(copy->GetRSequencer(), 7u);
}

TEST(ControlBase, SequenceNumbersOfBuildsDecodesAndCopies) {
    // Starting at the largest value, the ping takes 0xFFFFFFFF, the ack 0 and the decoded packet
    // 1. The clone shares that 1, so the counter ends at 2. The counter is global, and the value
    // set here carries over into later tests in the same process.
    SetPacketSequenceCounter(0xFFFFFFFF);
    pPingPacket a;
    pAckPacket b(a.GetSequencer());
    EXPECT_EQ(a.GetSequencer(), 0xFFFFFFFFu);
    EXPECT_EQ(b.GetSequencer(), 0u) << "the counter wraps";
    const Bytes frame = EncodeAt(b, 12);
    auto decoded = CreateControlPacket(frame.data(), frame.size(), 12);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetSequencer(), 1u);
    EXPECT_EQ(decoded->GetRSequencer(), 0u);
    auto copy = decoded->Clone();
    EXPECT_EQ(copy->GetSequencer(), 1u);
    EXPECT_EQ(PacketSequenceCounter(), 2u);
}

TEST(ControlBase, PacketsBeyondTheBlockAreRefusedWhole) {
    // The size adds up to 10 header bytes, 4 for the number, kMaxPacketSize - 14 characters and a
    // NUL, which is kMaxPacketSize + 1.
    const std::string reason(kMaxPacketSize - kPacketHeaderSize - 4, 'r');  // one byte too many with its NUL
    pErrPacket tooBig(1, reason.c_str());
    EXPECT_EQ(tooBig.GetSize(12), static_cast<int>(kMaxPacketSize) + 1);
    // The 0xAA fill makes a partial write visible: the first header byte and the first body byte
    // must both still hold it after the refusal.
    Bytes out(0x10000, 0xAA);
    EXPECT_EQ(tooBig.Write(out.data(), out.size(), 12), 0);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(out[kPacketHeaderSize], 0xAA) << "nothing is written";

    // Dropping one character brings the frame to exactly kMaxPacketSize, the largest that is
    // accepted.
    pErrPacket fits(1, reason.substr(1).c_str());
    EXPECT_EQ(fits.Write(out.data(), out.size(), 12), static_cast<int>(kMaxPacketSize));
    // The frame's own length is passed rather than the size of the larger buffer around it.
    auto back = CreateControlPacket(out.data(), kMaxPacketSize, 12);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<pErrPacket&>(*back).GetReason().size(), reason.size() - 1);
}

// ---------------------------------------------------------------- factory

namespace {

struct Sample {
    uint8_t type;
    const char* name;
    // Builds a fresh packet on each call, so that a test can name or alter one without affecting
    // the next version's run.
    std::function<std::unique_ptr<pPacket>()> make;
};

// The lambdas that need the local records capture them by value, because they run after this
// function has returned. For JOIN and ACK_SERVERINFO, the pointer passed to the packet therefore
// refers to the copy held in the closure, which lives as long as its Sample.
std::vector<Sample> AllControlTypes() {
    const pUserAttrs user = SampleUser("ann");
    // A version-10 record, so that the password read follows the write at
    // every version.
    const pUserAttrs fallbackUser = SampleUser("ann", 10);
    pChannelDesc listed;
    listed.Name = "lobby";
    // Members travel only inside the server exchange.
    pChannelDesc channel = listed;
    channel.Members.push_back({"ann", 1});
    pServerInfoAttrs info;
    info.SetString2("srv");
    info.SetFlag0(true);
    return {
        {USER, "USER", [=] { return std::make_unique<pUserPacket>(fallbackUser, "pw"); }},
        {SERVER, "SERVER",
         [=] { return std::make_unique<pServerPacket>("n", "m", "e", "a", 12, "f", std::vector{channel}, std::vector{user}); }},
        {QUIT, "QUIT", [] { return std::make_unique<pQuitPacket>(); }},
        {NCHANNEL, "NCHANNEL",
         [] { return std::make_unique<pNewChannelPacket>("c", "a", "d", "u", "t", 1, 1, 0, 0, 1, 0, 0, 1, 640, 480, 60); }},
        {DCHANNEL, "DCHANNEL", [] { return std::make_unique<pDelChannelPacket>("c", "pw"); }},
        {LIST, "LIST", [] { return std::make_unique<pListPacket>(".*"); }},
        {JOIN, "JOIN", [=] { return std::make_unique<pJoinPacket>("c", "pw", &user); }},
        {LEAVE, "LEAVE", [] { return std::make_unique<pLeavePacket>("c"); }},
        {ACK, "ACK", [] { return std::make_unique<pAckPacket>(5); }},
        {PING, "PING", [] { return std::make_unique<pPingPacket>(); }},
        {ACK_JOIN, "ACK_JOIN",
         [=] { return std::make_unique<pAckJoinPacket>(5, std::vector{user}, std::vector{KTFileInfo(1, 2, 3, "f", "a", "t", "s")}); }},
        {ACK_LIST, "ACK_LIST", [=] { return std::make_unique<pAckListPacket>(5, std::vector{listed}); }},
        {ERR, "ERR", [] { return std::make_unique<pErrPacket>(5, "no"); }},
        {ACK_SERVER, "ACK_SERVER",
         [=] { return std::make_unique<pAckServerPacket>(5, "n", "m", "e", "a", 12, std::vector{channel}, std::vector{user}); }},
        {ACK_USER, "ACK_USER",
         [] { return std::make_unique<pAckUserPacket>(5, std::vector{KTAdvInfo(1, 2, 3, 4, "http://x/")}); }},
        {WATCH, "WATCH", [] { return std::make_unique<pWatchPacket>("a*", "b*", "c*"); }},
        {FOUND, "FOUND", [=] { return std::make_unique<pFoundPacket>(user); }},
        {FILE_QUERY, "FILE_QUERY", [] { return std::make_unique<pFileQueryPacket>(1, 2, 3, "f", "a", "t", "s"); }},
        {IMAGE_QUERY, "IMAGE_QUERY", [] { return std::make_unique<pImageQueryPacket>(1, 2, -5, 300, 1); }},
        {ADV_QUERY, "ADV_QUERY", [] { return std::make_unique<pAdvQueryPacket>(KTAdvInfo(1, 2, 3, 4, "u")); }},
        {BIG_PACKET_ACK, "BIG_PACKET_ACK", [] { return std::make_unique<pBigPacketAck>(0, 9); }},
        {ADV_ACK, "ADV_ACK", [] { return std::make_unique<pAdvAckPacket>(0, 9); }},
        {CHOP, "CHOP", [] { return std::make_unique<pChopPacket>("bob", "pw"); }},
        {UNCHOP, "UNCHOP", [] { return std::make_unique<pUnchopPacket>("bob", "pw"); }},
        {KICK, "KICK", [] { return std::make_unique<pKickPacket>("bob", "pw"); }},
        {FILE_REMOVE, "FILE_REMOVE", [] { return std::make_unique<pFileRemovePacket>(1, "pw"); }},
        {ADV_REMOVE, "ADV_REMOVE", [] { return std::make_unique<pAdvRemovePacket>(1, "pw"); }},
        {READ_ONLY, "READ_ONLY", [] { return std::make_unique<pReadOnlyPacket>("bob", "pw"); }},
        {READ_WRITE, "READ_WRITE", [] { return std::make_unique<pReadWritePacket>("bob", "pw"); }},
        {CLEAR_WATCH, "CLEAR_WATCH", [] { return std::make_unique<pClearWatchPacket>(); }},
        {ACK_SERVERINFO, "ACK_SERVERINFO", [=] { return std::make_unique<pAckServerInfoPacket>(5, &info); }},
        {SERVERINFO_QUERY, "SERVERINFO_QUERY", [] { return std::make_unique<pServerInfoQueryPacket>(); }},
        {VERSION, "VERSION", [] { return std::make_unique<pVersionPacket>(12); }},
        {ACK_VERSION, "ACK_VERSION", [] { return std::make_unique<pAckVersionPacket>(5, 12); }},
    };
}

}  // namespace

TEST(ControlFactory, BuildsEveryTypeAtEveryVersion) {
    const std::vector<Sample> samples = AllControlTypes();
    // A new packet type needs a row in AllControlTypes and a higher count here; this check stops a
    // row from disappearing unnoticed.
    ASSERT_EQ(samples.size(), 34u);
    for (const Sample& s : samples) {
        for (int version : {9, 10, 12}) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(version));
            auto p = s.make();
            // A sender name puts extra bytes between header and body, so the round trip also
            // proves that the body is found behind it.
            p->SetFrom("srv");
            EXPECT_EQ(p->GetType(), s.type);
            EXPECT_STREQ(p->GetName(), s.name);
            const Bytes frame = EncodeAt(*p, version);
            ASSERT_FALSE(frame.empty());
            EXPECT_EQ(PacketTypeOfBuffer(frame.data(), frame.size()), s.type);
            auto q = CreateControlPacket(frame.data(), frame.size(), version);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(q->GetType(), s.type);
            EXPECT_STREQ(q->GetName(), s.name);
            EXPECT_EQ(q->GetLevel(), 7);
            // The decoded packet has its own number, so that field is left out here; the clone on
            // the next line shares the number and must match in full.
            EXPECT_EQ(WithoutSequencer(EncodeAt(*q, version)), WithoutSequencer(frame));
            EXPECT_EQ(EncodeAt(*q->Clone(), version), EncodeAt(*q, version));
        }
    }
}

TEST(ControlFactory, RefusesOtherFamiliesAndTheUnusedTypes) {
    // Six zero bytes follow the header, and the type number alone must lead to the refusal.
    for (int type : {0, 9, 36, 37, 255}) {
        const Bytes frame = Frame(FAMILY_CONTROL, static_cast<uint8_t>(type), 0x74, Hex("00 00 00 00 00 00"));
        EXPECT_EQ(CreateControlPacket(frame.data(), frame.size(), 12), nullptr) << "type " << type;
    }
    for (int family = 1; family < 8; ++family) {
        // The body is a valid ACK body, so the family is the only reason to refuse it. The same
        // four bytes under FAMILY_CONTROL are accepted at the end of this test.
        const Bytes frame = Frame(static_cast<uint8_t>(family), ACK, 0x74, Hex("01 00 00 00"));
        EXPECT_EQ(CreateControlPacket(frame.data(), frame.size(), 12), nullptr) << "family " << family;
    }
    EXPECT_EQ(CreateControlPacket(nullptr, 0, 12), nullptr);
    const Bytes ack = Frame(FAMILY_CONTROL, ACK, 0x74, Hex("01 00 00 00"));
    EXPECT_NE(CreateControlPacket(ack.data(), ack.size(), 12), nullptr);
}

// Sets no expectation on the results: a damaged frame may decode or be refused, and the test fails
// only if decoding crashes or a sanitizer reports a bad access.
TEST(ControlFactory, EveryTypeSurvivesCorruptionAndTruncation) {
    for (const Sample& s : AllControlTypes()) {
        SCOPED_TRACE(s.name);
        auto p = s.make();
        p->SetFrom("srv");
        const Bytes frame = EncodeAt(*p, 12);
        for (size_t n = kPacketHeaderSize; n < frame.size(); ++n) {
            const Bytes cut = Truncated(frame, n);
            CreateControlPacket(cut.data(), cut.size(), 12);
        }
        // Starts at 0, so the announced length, family, type and name flags in the header are
        // damaged too, not just the body.
        for (size_t i = 0; i < frame.size(); ++i) {
            for (uint8_t v : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
                Bytes bad = frame;
                bad[i] = v;
                // The frame was encoded at version 12, so reading it at 9 and 10 also tries
                // layouts that it was not written for.
                for (int version : {9, 10, 12}) CreateControlPacket(bad.data(), bad.size(), version);
            }
        }
    }
}

TEST(ControlFactory, ShortFramesAreRefused) {
    // In turn: no bytes, one byte, four bytes announcing 0x8000, nine bytes announcing nine, and
    // nine bytes announcing ten. The fourth agrees with its buffer but is shorter than the 10-byte
    // header; the last announces a whole header that the buffer does not hold.
    for (const char* bytes : {"", "0A", "00 80 00 0A", "09 00 00 0A 74 00 00 00 00", "0A 00 00 0A 74 00 00 00 00"}) {
        const Bytes b = Hex(bytes);
        EXPECT_EQ(CreateControlPacket(b.data(), b.size(), 12), nullptr) << bytes;
    }
}
