/*
 * Runs one table of moderation packets through encoding, decoding, dumping, copying and damaged
 * input. Each row builds its packet through a factory and states the header bytes, body bytes and
 * dump lines it must give; the tests feed the encoded frame back through CreateControlPacket and
 * compare. The packet that carries a user record has tests of its own, because its body changes
 * with the peer's version. Sequence numbers come from one shared counter, so comparisons of whole
 * frames either encode the same packet twice or blank those bytes first.
 */
#include "protocol/packets/pmoderation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/protocol/packets/frame_bytes.h"
#include "tests/protocol/packets/terminator_checks.h"
#include "tests/support/log_recorder.h"

namespace {

using namespace framebytes;

// Decodes through the control factory, which answers null for a frame it refuses; the refusal
// tests depend on that.
std::unique_ptr<pPacket> Receive(const Bytes& frame, int version = 12) {
    return CreateControlPacket(frame.data(), frame.size(), version);
}

// Zeroes bytes 6 to 9, where the header keeps the sequence number. A decoded packet takes a fresh
// number, so its re-encoded frame matches the original only without them. The frame is passed by
// value, so the caller's bytes stay as they were.
Bytes WithoutSequencer(Bytes frame) {
    for (size_t i = 6; i < 10 && i < frame.size(); ++i) frame[i] = 0;
    return frame;
}

// Every line a dump writes, header lines included.
std::vector<std::string> AllDumpLines(const pPacket& p) {
    LogRecorder& rec = RecordDbg();
    p.Dump();
    return rec.lines;
}

constexpr const char* kPassword = "s3cret";
// Goes out low byte first, as 44 33 22 11, and shows in a dump as decimal 287454020.
constexpr uint32_t kId = 0x11223344;  // no zero byte: every NUL ends a text

// One row of the table. The factory builds a new packet at each call, so a test can set names on
// it without touching what another test sees.
struct ModerationCase {
    const char* label;
    std::function<std::unique_ptr<pPacket>()> make;
    const char* name;
    uint8_t type;
    // Level in the high four bits, category in the low four: 0x73 is level 7, category 3, and 0x74
    // is level 7, category 4.
    uint8_t levelCategory;
    const char* body;
    std::vector<std::string> lines;  // behind the header lines
    bool zeroFree;                   // every zero byte behind the header ends a text
};

const std::vector<ModerationCase>& Cases() {
    // Built on the first call and shared from then on. A null text is written like an empty one,
    // as a lone NUL, so the kick without a password ends in 00 00. The file removal with ID 1 is
    // not zeroFree, because 01 00 00 00 holds three zeros that end no text. An ID of 0xFFFFFFFF is
    // dumped as -1.
    static const std::vector<ModerationCase> cases = {
        {"chop", [] { return std::make_unique<pChopPacket>("bob", kPassword); }, "CHOP", CHOP, 0x73,
         "62 6F 62 00 73 33 63 72 65 74 00", {"Name: bob"}, true},
        {"unchop", [] { return std::make_unique<pUnchopPacket>("bob", kPassword); }, "UNCHOP", UNCHOP, 0x73,
         "62 6F 62 00 73 33 63 72 65 74 00", {"Name: bob"}, true},
        {"kick without password", [] { return std::make_unique<pKickPacket>("bob", nullptr); }, "KICK", KICK, 0x73,
         "62 6F 62 00 00", {"Name: bob"}, true},
        {"read-only", [] { return std::make_unique<pReadOnlyPacket>("al", kPassword); }, "READ_ONLY", READ_ONLY, 0x73,
         "61 6C 00 73 33 63 72 65 74 00", {"Name: al"}, true},
        {"read-write", [] { return std::make_unique<pReadWritePacket>("al", kPassword); }, "READ_WRITE", READ_WRITE,
         0x73, "61 6C 00 73 33 63 72 65 74 00", {"Name: al"}, true},
        {"chop, null texts", [] { return std::make_unique<pChopPacket>(nullptr, nullptr); }, "CHOP", CHOP, 0x73,
         "00 00", {"Name: "}, true},
        {"watch", [] { return std::make_unique<pWatchPacket>("a*", "Ann*", "*@x"); }, "WATCH", WATCH, 0x74,
         "61 2A 00 41 6E 6E 2A 00 2A 40 78 00", {"Mask: [<a*>,<Ann*>,<*@x>]"}, true},
        {"watch, empty masks", [] { return std::make_unique<pWatchPacket>("", nullptr, ""); }, "WATCH", WATCH, 0x74,
         "00 00 00", {"Mask: [<>,<>,<>]"}, true},
        {"clear watch", [] { return std::make_unique<pClearWatchPacket>(); }, "CLEAR_WATCH", CLEAR_WATCH, 0x74, "", {},
         true},
        {"file remove, empty password", [] { return std::make_unique<pFileRemovePacket>(1, ""); }, "FILE_REMOVE",
         FILE_REMOVE, 0x73, "01 00 00 00 00", {"ID:1"}, false},
        {"file remove", [] { return std::make_unique<pFileRemovePacket>(kId, kPassword); }, "FILE_REMOVE", FILE_REMOVE,
         0x73, "44 33 22 11 73 33 63 72 65 74 00", {"ID:287454020"}, true},
        {"advertisement remove", [] { return std::make_unique<pAdvRemovePacket>(0xFFFFFFFF, kPassword); },
         "ADV_REMOVE", ADV_REMOVE, 0x74, "FF FF FF FF 73 33 63 72 65 74 00", {"ID:-1"}, true},
    };
    return cases;
}

TEST(ModerationPackets, EncodeSizeAndHeaderOfEachType) {
    for (const ModerationCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        auto p = c.make();
        EXPECT_STREQ(p->GetName(), c.name);
        const Bytes frame = Encode(*p, 12);
        EXPECT_EQ(static_cast<int>(frame.size()), p->GetSize(12));
        // None of these bodies depends on the peer's version.
        EXPECT_EQ(Encode(*p, 9), frame);
        // Whole frames compare equal, sequence number included, because the number is taken when a
        // packet is built and not when it is written.
        EXPECT_EQ(Encode(*p, 10), frame);
        // Stops before the indexing below, which would read past the end of a frame shorter than a
        // header.
        ASSERT_GE(frame.size(), kPacketHeaderSize);
        // The low length byte is enough here: the longest frame, the watch with three masks, has
        // 10 + 12 = 22 bytes.
        EXPECT_EQ(frame[0], frame.size());
        EXPECT_EQ(frame[2], FAMILY_CONTROL);
        EXPECT_EQ(frame[3], c.type);
        EXPECT_EQ(frame[4], c.levelCategory);
        EXPECT_EQ(BodyOf(frame), Hex(c.body));
    }
}

TEST(ModerationPackets, DecodeRoundTripAndDump) {
    for (const ModerationCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        auto p = c.make();
        const Bytes frame = Encode(*p);
        for (int version : {9, 10, 12}) {
            auto back = Receive(frame, version);
            ASSERT_NE(back, nullptr);
            EXPECT_STREQ(back->GetName(), c.name);
            // The sender's number arrives in RSequencer, while the decoded packet has a sequence
            // number of its own.
            EXPECT_EQ(back->GetRSequencer(), p->GetSequencer());
            EXPECT_EQ(WithoutSequencer(Encode(*back)), WithoutSequencer(frame));
        }
        auto back = Receive(frame);
        EXPECT_EQ(DumpTitle(*back), std::string(">>>>>>>>>PACKET (") + c.name + ")");
        // Dumped from the decoded packet, so the lines show what came over the wire and not what
        // the constructor was given.
        EXPECT_EQ(DumpBodyLines(*back), c.lines);
    }
}

TEST(ModerationPackets, FieldsReadBack) {
    auto kick = Receive(Encode(pKickPacket("bob", "pw")));
    // The factory returns the base type; the cast also proves that the type byte led to the right
    // class.
    auto* k = dynamic_cast<pKickPacket*>(kick.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetUserName(), "bob");
    EXPECT_EQ(k->GetAdminPassword(), "pw");

    // Three different masks, so that two swapped fields would show.
    auto watch = Receive(Encode(pWatchPacket("l", "r", "e")));
    auto* w = dynamic_cast<pWatchPacket*>(watch.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetLoginMask(), "l");
    EXPECT_EQ(w->GetRealNameMask(), "r");
    EXPECT_EQ(w->GetEmailMask(), "e");

    auto removal = Receive(Encode(pAdvRemovePacket(77, "pw")));
    auto* r = dynamic_cast<pAdvRemovePacket*>(removal.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetId(), 77u);
    EXPECT_EQ(r->GetAdminPassword(), "pw");
}

TEST(ModerationPackets, ReadOnlyAndReadWriteDifferOnlyInTheTypeByte) {
    pReadOnlyPacket ro("bob", "pw");
    pReadWritePacket rw("bob", "pw");
    Bytes a = WithoutSequencer(Encode(ro));
    Bytes b = WithoutSequencer(Encode(rw));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a[3], READ_ONLY);
    EXPECT_EQ(b[3], READ_WRITE);
    // With byte 3, the type, made equal, a difference anywhere else in header or body fails the
    // comparison.
    b[3] = a[3];
    EXPECT_EQ(a, b);
}

TEST(ModerationPackets, NoDumpShowsTheAdministratorPassword) {
    for (const ModerationCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        auto p = c.make();
        p->SetFrom("ann");
        for (const std::string& line : AllDumpLines(*p)) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        // The temporary clone lives until AllDumpLines returns, which is long enough because the
        // lines come back by value.
        for (const std::string& line : AllDumpLines(*p->Clone()))
            EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    }
}

pUserAttrs SampleUser() {
    pUserAttrs u;
    u.SetNick("ann");
    u.SetRealName("Ann Lee");
    u.SetEmail("ann@example.org");
    u.SetVersion(12);
    u.SetReceiveText(true);
    return u;
}

Bytes ExportUser(const pUserAttrs& u, int version) {
    // The buffer has exactly the size the record announces, so w.ok() also shows that Export needs
    // no more than GetExportSize promised. EXPECT is used because ASSERT cannot leave a function
    // that returns a value.
    Bytes out(u.GetExportSize(version));
    ByteWriter w(out.data(), out.size());
    u.Export(w, version);
    EXPECT_TRUE(w.ok());
    return out;
}

TEST(ModerationPackets, FoundCarriesTheRecordInThePeersForm) {
    const pUserAttrs user = SampleUser();
    pFoundPacket p(user);
    EXPECT_EQ(Encode(p, 10)[4], 0x74);
    EXPECT_NE(ExportUser(user, 10), ExportUser(user, 12));  // legacy and generic forms
    for (int version : {9, 10, 12}) {
        SCOPED_TRACE(version);
        // The body's form depends on the version, so each round encodes, decodes and encodes again
        // with the same one.
        const Bytes frame = Encode(p, version);
        EXPECT_EQ(static_cast<int>(frame.size()), p.GetSize(version));
        EXPECT_EQ(BodyOf(frame), ExportUser(user, version));
        auto back = Receive(frame, version);
        auto* found = dynamic_cast<pFoundPacket*>(back.get());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetUser().GetNick(), "ann");
        EXPECT_EQ(found->GetUser().GetRealName(), "Ann Lee");
        EXPECT_EQ(found->GetUser().GetEmail(), "ann@example.org");
        EXPECT_TRUE(found->GetUser().GetReceiveText());
        EXPECT_EQ(WithoutSequencer(Encode(*found, version)), WithoutSequencer(frame));
    }

    LogRecorder& rec = RecordDbg();
    user.LogDump();
    // A copy, so that the dumps recorded below cannot change the expectation.
    const std::vector<std::string> recordLines = rec.lines;
    ASSERT_EQ(recordLines.size(), 1u);
    EXPECT_EQ(DumpTitle(p), ">>>>>>>>>PACKET (FOUND)");
    EXPECT_EQ(DumpBodyLines(p), recordLines);
}

TEST(ModerationPackets, FoundRecordThatCannotFitIsRefused) {
    for (const char* body : {"FF 7F", "FF FF", "02 00 01 40 00"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(Receive(Frame(FAMILY_CONTROL, FOUND, 0x74, Hex(body)), 12), nullptr);
    }
    // Every cut of a legacy record, read by a version-9 peer.
    const Bytes frame = Encode(pFoundPacket(SampleUser()), 9);
    // Starts with an empty body and stops one byte short of the whole frame, which would be valid.
    for (size_t n = kPacketHeaderSize; n < frame.size(); ++n)
        EXPECT_EQ(Receive(Truncated(frame, n), 9), nullptr) << "cut to " << n;
}

TEST(ModerationPackets, CopiesKeepTheCategoryAndResetFamilyTypeAndLevel) {
    std::vector<Bytes> frames;
    // 0x25 is level 2, category 5. The level differs from the 7 a copy gets, so the reset can be
    // seen, and the 5 shows that the category is carried over.
    for (const ModerationCase& c : Cases()) frames.push_back(Frame(FAMILY_CONTROL, c.type, 0x25, Hex(c.body)));
    frames.push_back(Frame(FAMILY_CONTROL, FOUND, 0x25, ExportUser(SampleUser(), 12)));
    for (const Bytes& frame : frames) {
        SCOPED_TRACE(static_cast<int>(frame[3]));
        // The counter is pinned before each decode: the decode takes 500 and leaves 501, and the
        // clone must not move it again.
        SetPacketSequenceCounter(500);
        auto p = Receive(frame);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetSequencer(), 500u);
        EXPECT_EQ(PacketSequenceCounter(), 501u);
        EXPECT_EQ(p->GetLevel(), 2);

        auto copy = p->Clone();
        EXPECT_EQ(PacketSequenceCounter(), 501u);
        EXPECT_EQ(copy->GetSequencer(), 500u);
        EXPECT_EQ(copy->GetRSequencer(), 7u);
        EXPECT_STREQ(copy->GetName(), p->GetName());
        EXPECT_EQ(copy->GetFamily(), FAMILY_CONTROL);
        EXPECT_EQ(copy->GetType(), frame[3]);
        EXPECT_EQ(copy->GetLevel(), 7);
        EXPECT_EQ(copy->GetCategory(), 5);
        // Only the bodies can match, since the copy's level turns header byte 4 from 0x25 into
        // 0x75.
        EXPECT_EQ(BodyOf(Encode(*copy)), BodyOf(frame));
    }
}

TEST(ModerationPackets, FoundCopyOwnsItsRecord) {
    auto p = std::make_unique<pFoundPacket>(SampleUser());
    auto copy = p->Clone();
    // The original goes first; a copy that merely pointed at its record would now read freed
    // memory.
    p.reset();
    EXPECT_EQ(static_cast<pFoundPacket*>(copy.get())->GetUser().GetNick(), "ann");
}

TEST(ModerationPackets, MalformedFramesAreRefused) {
    for (const ModerationCase& c : Cases()) {
        // With names the frame grows by two texts and their NULs, so cuts and lost terminators
        // fall inside the names too.
        for (bool names : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (names ? " with names" : ""));
            auto p = c.make();
            if (names) {
                p->SetFrom("ann");
                p->SetTo("bob");
            }
            const Bytes frame = Encode(*p);
            ExpectEveryPrefixRefused(CreateControlPacket, frame);
            // The header is skipped because its zeros, such as the high length byte, end no text.
            // A clear watch without names has no zero behind the header, so there is no terminator
            // to take away.
            if (c.zeroFree && std::count(frame.begin() + kPacketHeaderSize, frame.end(), 0) > 0)
                ExpectEveryTerminatorNeeded(CreateControlPacket, frame);
        }
    }
    ExpectEveryPrefixRefused(CreateControlPacket, Encode(pFoundPacket(SampleUser()), 12));
}

}  // namespace
