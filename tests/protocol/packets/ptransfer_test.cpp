/*
 * Checks the packets that offer, accept and carry files, pictures and advertisements: their bytes,
 * sizes, dumps, copies and refusals. A table of cases drives the checks common to the types, each
 * row giving a factory and the frame and dump it must lead to. Receive picks the decoder by the
 * family byte, so chunks and control packets pass through the same checks. A chunk sends no length
 * of its own; it is what the frame holds behind the names and the ID, so it has further tests for
 * cut frames, copies and reused memory.
 */
#include "protocol/packets/ptransfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/protocol/packets/frame_bytes.h"
#include "tests/protocol/packets/terminator_checks.h"
#include "tests/support/log_recorder.h"

namespace {

using namespace framebytes;

// What the dispatcher does with a frame of these families.
std::unique_ptr<pPacket> Receive(const uint8_t* data, size_t size, int version) {
    // The family byte alone decides; each factory refuses a frame of the other family. Buffers too
    // short for a header come through here as well and must end in null.
    if (PacketFamilyOfBuffer(data, size) == FAMILY_BIG) return CreateBigPacket(data, size, version);
    return CreateControlPacket(data, size, version);
}

std::unique_ptr<pPacket> Receive(const Bytes& frame, int version = 12) {
    return Receive(frame.data(), frame.size(), version);
}

// The frame without its sequence number, which differs between a packet and
// its decoded copy.
Bytes WithoutSequencer(Bytes frame) {
    // Bytes 6 to 9 hold the number. The second condition keeps the loop inside a frame shorter
    // than a header.
    for (size_t i = 6; i < 10 && i < frame.size(); ++i) frame[i] = 0;
    return frame;
}

// Ids, sizes and dates without zero bytes, so that every NUL ends a text.
constexpr uint32_t kId = 0x11223344;
// Written low byte first as 08 07 06 05 and dumped as 84281096.
constexpr uint32_t kSize = 0x05060708;
constexpr uint32_t kDate = 0x0A0B0C0D;

const uint8_t kChunk[] = {'A', 'B', 'C'};

// The third value, a date in the file offer, is the delay in an advertisement's dump.
KTAdvInfo SampleAdv() { return KTAdvInfo(kId, kSize, kDate, 2, "http://ad/"); }

// One row of the table: how to build a packet and what its frame and dump must be. Building
// through a factory gives each test a fresh packet that it may change.
struct PacketCase {
    const char* label;
    std::function<std::unique_ptr<pPacket>()> make;
    const char* name;
    uint8_t family;
    uint8_t type;
    // Level in the high four bits, category in the low four: a chunk's 0x41 is level 4, category
    // 1.
    uint8_t levelCategory;
    const char* body;                // null: checked by a test of its own
    bool zeroFree;                   // every zero byte behind the header ends a text
    bool headerDump;                 // false: the dump is the record alone
    std::vector<std::string> lines;  // behind the header lines, if any
};

const std::vector<PacketCase>& PacketCases() {
    // A chunk's body is the ID and the raw bytes, with no count between them. The picture offer
    // has no fixed body because its date is not among the constructor's arguments. The acks are
    // not zeroFree, since their numbers hold zeros that end no text.
    static const std::vector<PacketCase> cases = {
        {"chunk", [] { return std::make_unique<pBigPacket>(kId, 3, kChunk); }, "BIG_PACKET", FAMILY_BIG, 0, 0x41,
         "44 33 22 11 41 42 43", true, true, {}},
        {"empty chunk", [] { return std::make_unique<pBigPacket>(kId, 0, nullptr); }, "BIG_PACKET", FAMILY_BIG, 0,
         0x41, "44 33 22 11", true, true, {}},
        {"file offer",
         [] { return std::make_unique<pFileQueryPacket>(kId, kSize, kDate, "a.txt", "ann", "text", "plain"); },
         "FILE_QUERY", FAMILY_CONTROL, FILE_QUERY, 0x73,
         "44 33 22 11 08 07 06 05 0D 0C 0B 0A 61 2E 74 78 74 00 61 6E 6E 00 74 65 78 74 00 70 6C 61 69 6E 00", true, false,
         {"ID: 287454020, Name: <a.txt>, Size: 84281096, Date=168496141, Author: <ann>, Type: <text>, "
          "SubType: <plain>"}},
        {"picture offer", [] { return std::make_unique<pImageQueryPacket>(kId, kSize, -5, 300, 1); }, "IMAGE_QUERY",
         FAMILY_CONTROL, IMAGE_QUERY, 0x73, nullptr, false, false, {}},
        {"advertisement", [] { return std::make_unique<pAdvQueryPacket>(SampleAdv()); }, "ADV_QUERY", FAMILY_CONTROL,
         ADV_QUERY, 0x74, "44 33 22 11 08 07 06 05 0D 0C 0B 0A 02 68 74 74 70 3A 2F 2F 61 64 2F 00", true, false,
         {"ID: 287454020, Size: 84281096, Delay=168496141, AdvType:2, URL=http://ad/"}},
        {"upload accepted", [] { return std::make_unique<pBigPacketAck>(0, kId); }, "BIG_PACKET_ACK", FAMILY_CONTROL,
         BIG_PACKET_ACK, 0x74, "00 00 00 00 44 33 22 11", false, true, {"Seq:0, ID:287454020"}},
        {"advertisement asked for", [] { return std::make_unique<pAdvAckPacket>(5, 0xFFFFFFFF); }, "ADV_ACK",
         FAMILY_CONTROL, ADV_ACK, 0x74, "05 00 00 00 FF FF FF FF", false, true, {"Seq:5, ID:-1"}},
    };
    return cases;
}

TEST(TransferPackets, EncodeSizeAndHeaderOfEachType) {
    for (const PacketCase& c : PacketCases()) {
        SCOPED_TRACE(c.label);
        auto p = c.make();
        EXPECT_STREQ(p->GetName(), c.name);
        const Bytes frame = Encode(*p, 12);
        ASSERT_GE(frame.size(), kPacketHeaderSize);
        EXPECT_EQ(static_cast<int>(frame.size()), p->GetSize(12));
        // No body here depends on the peer's version.
        EXPECT_EQ(Encode(*p, 9), frame);
        // Equal down to the sequence number, because writing a packet again does not take a new
        // one.
        EXPECT_EQ(Encode(*p, 10), frame);
        // Both length bytes are joined, low byte first.
        EXPECT_EQ(frame[0] | (frame[1] << 8), static_cast<int>(frame.size()));
        EXPECT_EQ(frame[2], c.family);
        EXPECT_EQ(frame[3], c.type);
        EXPECT_EQ(frame[4], c.levelCategory);
        // No names were set, so the flags byte is zero and the body starts at offset 10.
        EXPECT_EQ(frame[5], 0);
        EXPECT_EQ(LittleEndianDword().FromBytes(frame[6], frame[7], frame[8], frame[9]).v, p->GetSequencer());
        // The picture offer has a null body here; its position bytes are checked in a test of
        // their own.
        if (c.body) {
            EXPECT_EQ(BodyOf(frame), Hex(c.body));
        }
    }
}

// The sizes follow from the ten-byte header: an ack adds two dwords for 18, an empty chunk just
// its ID for 14. A file offer with empty texts adds three dwords and four NULs, 10 + 12 + 4 = 26.
TEST(TransferPackets, FixedSizes) {
    EXPECT_EQ(Encode(pBigPacketAck(1, 2)).size(), 18u);
    EXPECT_EQ(Encode(pAdvAckPacket(1, 2)).size(), 18u);
    EXPECT_EQ(Encode(pBigPacket()).size(), 14u);
    EXPECT_EQ(Encode(pImageQueryPacket(1, 2, 3, 4, 5)).size(), 27u);
    EXPECT_EQ(Encode(pFileQueryPacket(1, 2, 3, "", "", "", "")).size(), 26u);
    pBigPacket named(1, 3, kChunk);
    named.SetFrom("ann");
    // Header and ID, then the name with its NUL, then the three chunk bytes: 21.
    EXPECT_EQ(named.GetSize(12), 14 + 4 + 3);
}

TEST(TransferPackets, DecodeRoundTripAndDump) {
    for (const PacketCase& c : PacketCases()) {
        SCOPED_TRACE(c.label);
        auto p = c.make();
        const Bytes frame = Encode(*p);
        auto back = Receive(frame, 12);
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->GetName(), c.name);
        EXPECT_EQ(back->GetRSequencer(), p->GetSequencer());
        // The length is known only after decoding; it is the size announced by the frame.
        EXPECT_EQ(back->GetLength(), static_cast<int>(frame.size()));
        // The decoded packet has its own sequence number, so those four bytes are blanked on both
        // sides.
        EXPECT_EQ(WithoutSequencer(Encode(*back)), WithoutSequencer(frame));
        for (int version : {9, 10}) {
            auto other = Receive(frame, version);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(WithoutSequencer(Encode(*other)), WithoutSequencer(frame));
        }

        // Three outcomes: packets with header lines, packets that dump the record alone, and the
        // picture offer, which has no lines in the table and is skipped here.
        if (c.headerDump) {
            EXPECT_EQ(DumpTitle(*back), std::string(">>>>>>>>>PACKET (") + c.name + ")");
            EXPECT_EQ(DumpBodyLines(*back), c.lines);
        } else if (!c.lines.empty()) {
            LogRecorder& rec = RecordDbg();
            back->Dump();
            EXPECT_EQ(rec.lines, c.lines);
        }
    }
}

TEST(TransferPackets, PictureOfferCarriesItsPositionAndDumpsTheRecordOnly) {
    pImageQueryPacket p(kId, kSize, -5, 300, 1);
    const Bytes body = BodyOf(Encode(p));
    ASSERT_EQ(body.size(), 17u);
    // Behind ID, size and date come X, Y and the format. The words hold a magnitude with the sign
    // in the top bit, low byte first: -5 is 05 80, and 300 is 0x012C, so 2C 01.
    EXPECT_EQ(Bytes(body.begin() + 12, body.end()), Hex("05 80 2C 01 01"));
    LogRecorder& rec = RecordDbg();
    p.Dump();
    // The dump prints the date as a signed 32-bit number, so the expected text is made the same
    // way from the packet's own date.
    const long date = static_cast<int32_t>(p.GetItemInfo()->GetDate());
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"KTImageInfo:", "ID: 287454020, Size: 84281096, Date=" +
                                                                         std::to_string(date) +
                                                                         ", X/Y=(-5,300), Format:1"}));
    auto back = Receive(Encode(p));
    auto* image = dynamic_cast<pImageQueryPacket*>(back.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetItemInfo()->GetX(), -5);
    EXPECT_EQ(image->GetItemInfo()->GetY(), 300);
    EXPECT_EQ(image->GetItemInfo()->GetDate(), p.GetItemInfo()->GetDate());
}

TEST(TransferPackets, QueryDumpHasNoHeaderEvenWithNames) {
    pFileQueryPacket p(1, 2, 3, "f", "a", "t", "s");
    // Names would add lines to a header dump; the single line expected below shows that there is
    // none.
    p.SetFrom("ann");
    p.SetTo("bob");
    LogRecorder& rec = RecordDbg();
    p.Dump();
    EXPECT_EQ(rec.lines,
              (std::vector<std::string>{"ID: 1, Name: <f>, Size: 2, Date=3, Author: <a>, Type: <t>, SubType: <s>"}));
}

TEST(TransferPackets, ChunkIsWhatTheFrameHoldsBehindNamesAndId) {
    Bytes chunk(2048);
    // Multiplying by 7 gives neighbouring bytes different values, so a chunk that starts at the
    // wrong offset does not match.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 7);
    pBigPacket p(kId, static_cast<uint16_t>(chunk.size()), chunk.data());
    const Bytes frame = Encode(p);
    // 10 bytes of header, 4 of ID and 2048 of chunk.
    ASSERT_EQ(frame.size(), 2062u);
    auto back = Receive(frame);
    auto* big = dynamic_cast<pBigPacket*>(back.get());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetId(), kId);
    ASSERT_EQ(big->GetChunkLength(), 2048);
    EXPECT_EQ(Bytes(big->GetChunk(), big->GetChunk() + 2048), chunk);

    pBigPacket named(kId, 3, kChunk);
    // The two names take 4 + 3 bytes with their NULs, so the chunk starts at 10 + 7 + 4 = 21. The
    // frame has 24 bytes, which leaves the chunk 3.
    named.SetFrom("ann");
    named.SetChannelName("#c");
    auto namedBack = Receive(Encode(named));
    big = dynamic_cast<pBigPacket*>(namedBack.get());
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->GetChunkLength(), 3);
    EXPECT_EQ(Bytes(big->GetChunk(), big->GetChunk() + 3), Bytes(kChunk, kChunk + 3));
    EXPECT_EQ(big->GetFrom(), "ann");

    // The frame ends right behind the ID. That is a valid chunk of length 0, whose pointer is
    // null.
    auto empty = Receive(Frame(FAMILY_BIG, 0, 0x41, Hex("01 00 00 00")));
    big = dynamic_cast<pBigPacket*>(empty.get());
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->GetChunkLength(), 0);
    EXPECT_EQ(big->GetChunk(), nullptr);
}

TEST(TransferPackets, ChunkIsTakenWhateverTheTypeByteAndCopiedWithItsHeader) {
    // Type 9 and 0x23, level 2 and category 3, all differ from what a newly built chunk sends, so
    // the values below can only come from the frame.
    auto p = Receive(Frame(FAMILY_BIG, 9, 0x23, Hex("01 00 00 00 AA")));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), "BIG_PACKET");
    EXPECT_EQ(p->GetType(), 9);
    EXPECT_EQ(p->GetCategory(), 3);
    EXPECT_EQ(p->GetLevel(), 2);
    // A copied chunk keeps type, level and category as received, whereas copies of the control
    // packets here go back to level 7.
    auto copy = p->Clone();
    EXPECT_EQ(copy->GetType(), 9);
    EXPECT_EQ(copy->GetCategory(), 3);
    EXPECT_EQ(copy->GetLevel(), 2);
    EXPECT_EQ(copy->GetRSequencer(), 7u);
    // The frames match whole, sequence number included, because a copy keeps the number of its
    // source.
    EXPECT_EQ(Encode(*copy), Encode(*p));

    // Each factory keeps to its family.
    EXPECT_EQ(CreateBigPacket(Encode(pBigPacketAck(1, 2)).data(), 18, 12), nullptr);
    const Bytes chunk = Encode(pBigPacket(1, 3, kChunk));
    EXPECT_EQ(CreateControlPacket(chunk.data(), chunk.size(), 12), nullptr);
}

// A received chunk is stored with its packet; a copy has its own, so it
// outlives the packet it came from, and decoding again replaces it whole.
TEST(TransferPackets, CopiesOfAReceivedChunkOutliveIt) {
    Bytes chunk(600);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 13 + 1);
    const Bytes frame = Encode(pBigPacket(kId, static_cast<uint16_t>(chunk.size()), chunk.data()));
    Bytes withTail = frame;
    withTail.insert(withTail.end(), 40, 0xEE);  // bytes behind the frame are not the chunk's
    auto received = Receive(withTail);
    ASSERT_NE(received, nullptr);
    // Taken while the received packet still exists, to compare with what the copy sends after it
    // is gone.
    const Bytes sentAgain = Encode(*received);
    auto copy = received->Clone();
    // Frees the source before the copy is read, so a chunk shared between the two would show.
    received.reset();
    auto* big = dynamic_cast<pBigPacket*>(copy.get());
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->GetChunkLength(), chunk.size());
    EXPECT_EQ(Bytes(big->GetChunk(), big->GetChunk() + chunk.size()), chunk);
    EXPECT_EQ(Encode(*copy), sentAgain);
    // The first ten bytes are left out because the received packet has a sequence number of its
    // own.
    EXPECT_EQ(Bytes(sentAgain.begin() + 10, sentAgain.end()), Bytes(frame.begin() + 10, frame.end()));

    // Decodes into a packet that already holds 600 bytes. The new frame has 10 + 4 + 3 = 17, and
    // none of the old chunk may remain. The temporary buffer lives until the call is over.
    ASSERT_TRUE(big->Decode(Encode(pBigPacket(2, 3, kChunk)).data(), 17, 12));
    ASSERT_EQ(big->GetChunkLength(), 3);
    EXPECT_EQ(Bytes(big->GetChunk(), big->GetChunk() + 3), Bytes(kChunk, kChunk + 3));
}

// Chunks decoded one after another reuse the block the last one freed.
// Whatever the order of sizes, each holds exactly its own bytes, alive
// side by side, with a sequence number of its own and the current time.
TEST(TransferPackets, ChunksInRecycledBlocksHoldTheirOwnBytes) {
    // Returns the chunk together with its frame. The seed shifts the pattern, so bytes left over
    // from another round would not match.
    auto frameOf = [](size_t n, uint8_t seed) {
        Bytes chunk(n);
        for (size_t i = 0; i < n; ++i) chunk[i] = static_cast<uint8_t>(seed + i * 7);
        return std::make_pair(chunk, Encode(pBigPacket(kId, static_cast<uint16_t>(n), chunk.data())));
    };
    auto check = [](const std::unique_ptr<pPacket>& p, const Bytes& chunk) {
        auto* big = dynamic_cast<pBigPacket*>(p.get());
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(big->GetChunkLength(), chunk.size());
        EXPECT_EQ(Bytes(big->GetChunk(), big->GetChunk() + chunk.size()), chunk);
        EXPECT_EQ(big->GetId(), kId);
    };
    // Sizes go up, down and repeat, so a freed block may be too small, too large or just right for
    // the next chunk. The largest is the most a packet can carry behind 14 bytes of header and ID.
    const size_t sizes[] = {3, 2048, 1, 2048, 4000, 600, kMaxPacketSize - 14, 3};
    std::unique_ptr<pPacket> previous;
    Bytes previousChunk;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        const auto [chunk, frame] = frameOf(sizes[i], static_cast<uint8_t>(i * 31 + 5));
        // Read after frameOf, which builds a packet itself and so takes a number. Read earlier, it
        // would be one too low.
        const uint32_t next = PacketSequenceCounter();
        // The clock can tick during the decode, so the packet's time is checked against a moment
        // before and one after, not for equality.
        const std::time_t before = std::time(nullptr);
        auto p = Receive(frame);
        check(p, chunk);
        EXPECT_EQ(p->GetSequencer(), next);
        EXPECT_GE(p->GetTime(), before);
        EXPECT_LE(p->GetTime(), std::time(nullptr));
        // The one before is untouched by this decode; freeing it now leaves
        // its block for the next.
        if (previous) check(previous, previousChunk);
        // True for rounds 2 and 5. There the previous packet is freed here and the current one at
        // the end of the round, so the next decode starts with both gone.
        if (i % 3 == 2) {
            // Freed first: the next decode may take its block.
            previous.reset();
            continue;
        }
        // Frees the older packet only now, when the new one already exists, so the two were alive
        // together during the check above.
        previous = std::move(p);
        previousChunk = chunk;
    }
    // A copy of a received chunk and one made here take blocks as well.
    const auto [chunk, frame] = frameOf(100, 9);
    auto received = Receive(frame);
    auto copy = received->Clone();
    received.reset();
    check(copy, chunk);
    // Built from the caller's bytes and not from a frame; apart from the sequence number it must
    // send the same as the copy.
    std::unique_ptr<pPacket> made = std::make_unique<pBigPacket>(kId, static_cast<uint16_t>(chunk.size()), chunk.data());
    check(made, chunk);
    EXPECT_EQ(WithoutSequencer(Encode(*made)), WithoutSequencer(Encode(*copy)));
}

TEST(TransferPackets, ChunkLongerThanThePacketBufferIsRefused) {
    // The header takes 10 of the 14 bytes and the ID 4, so this chunk fills a packet to the last
    // byte.
    const size_t fits = kMaxPacketSize - 14;
    Bytes bytes(fits + 1, 0x5A);
    EXPECT_EQ(Encode(pBigPacket(1, static_cast<uint16_t>(fits), bytes.data())).size(), kMaxPacketSize);
    pBigPacket tooLong(1, static_cast<uint16_t>(fits + 1), bytes.data());
    // Far larger than a packet may be, so it is the packet limit that refuses the chunk and not a
    // lack of room.
    Bytes out(0x10000, 0xEE);
    EXPECT_EQ(tooLong.Write(out.data(), out.size(), 12), 0);
    EXPECT_EQ(out[0], 0xEE);  // nothing written
}

TEST(TransferPackets, CopiesFollowTheirFamilyRule) {
    // Copies go back to level 7, but the category depends on the type: file and picture offers get
    // 3, advertisements 4, and both acks keep what they received.
    struct {
        const char* label;
        std::function<std::unique_ptr<pPacket>()> make;
        int category;  // of the copy of one received with category 5
    } cases[] = {
        {"file offer forced to 3", [] { return std::make_unique<pFileQueryPacket>(1, 2, 3, "", "", "", ""); }, 3},
        {"picture offer forced to 3", [] { return std::make_unique<pImageQueryPacket>(1, 2, 3, 4, 5); }, 3},
        {"advertisement forced to 4", [] { return std::make_unique<pAdvQueryPacket>(SampleAdv()); }, 4},
        {"upload ack keeps it", [] { return std::make_unique<pBigPacketAck>(0, 1); }, 5},
        {"advertisement ack keeps it", [] { return std::make_unique<pAdvAckPacket>(0, 1); }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto sent = c.make();
        Bytes frame = Encode(*sent);
        // Neither forced category is 5 and the reset level is not 2, so each value a copy changes
        // can be told from one it keeps.
        frame[4] = 0x25;  // level 2, category 5
        // Set after the sent packet was built, so that the decode is the build that takes 100.
        SetPacketSequenceCounter(100);
        auto p = Receive(frame);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetSequencer(), 100u);
        EXPECT_EQ(PacketSequenceCounter(), 101u);
        EXPECT_EQ(p->GetCategory(), 5);
        EXPECT_EQ(p->GetLevel(), 2);

        auto copy = p->Clone();
        EXPECT_EQ(PacketSequenceCounter(), 101u);
        EXPECT_EQ(copy->GetSequencer(), 100u);
        // The copy still knows the number the original sender used, not just its own.
        EXPECT_EQ(copy->GetRSequencer(), sent->GetSequencer());
        EXPECT_STREQ(copy->GetName(), p->GetName());
        EXPECT_EQ(copy->GetFamily(), FAMILY_CONTROL);
        EXPECT_EQ(copy->GetType(), frame[3]);
        EXPECT_EQ(copy->GetLevel(), 7);
        EXPECT_EQ(copy->GetCategory(), c.category);
        // The headers differ in level, and for some types in category, so only the bodies are
        // compared.
        EXPECT_EQ(BodyOf(Encode(*copy)), BodyOf(frame));
    }
}

TEST(TransferPackets, QueryCopyOwnsItsRecord) {
    pFileQueryPacket p(1, 2, 3, "name", "a", "t", "s");
    auto copy = p.Clone();
    // Changes the original's record after the copy was made. A shared record would pass the new
    // name on to the copy.
    p.GetItemInfo()->SetName("/local/path");
    auto* file = dynamic_cast<pFileQueryPacket*>(copy.get());
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->GetItemInfo(), p.GetItemInfo());
    EXPECT_EQ(file->GetItemInfo()->GetName(), "name");

    pAdvQueryPacket adv(SampleAdv());
    auto advCopy = adv.Clone();
    EXPECT_EQ(static_cast<pAdvQueryPacket*>(advCopy.get())->GetItemInfo()->GetURL(), "http://ad/");
}

TEST(TransferPackets, AcksExposeSeqAndId) {
    auto p = Receive(Encode(pAdvAckPacket(3, 4)));
    auto* ack = dynamic_cast<pAdvAckPacket*>(p.get());
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->GetSeq(), 3u);
    EXPECT_EQ(ack->GetId(), 4u);
    pBigPacketAck fresh;
    // An ack built without arguments starts with both numbers at zero.
    EXPECT_EQ(fresh.GetSeq(), 0u);
    EXPECT_EQ(fresh.GetId(), 0u);
}

// Frames that run short, a chunk whose computed length is negative, texts
// without their end: refused, and nothing read outside the frame.
TEST(TransferPackets, MalformedFramesAreRefused) {
    for (const PacketCase& c : PacketCases()) {
        for (bool names : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (names ? " with names" : ""));
            auto p = c.make();
            if (names) {
                p->SetFrom("ann");
                p->SetChannelName("#c");
            }
            const Bytes frame = Encode(*p);
            if (c.family == FAMILY_BIG) {
                // Any cut that keeps the ID is a shorter chunk; one that
                // does not leaves a negative chunk length.
                const size_t minimum = kPacketHeaderSize + (names ? 4 + 3 : 0) + 4;
                for (size_t n = 0; n < frame.size(); ++n) {
                    // A plain prefix keeps the old length field, which now promises more than is
                    // there, so it is refused even when the ID is whole.
                    EXPECT_EQ(Receive(frame.data(), n, 12), nullptr) << "prefix " << n;
                    // Shorter cuts cannot hold a whole header, so only the plain prefix is tried
                    // for them.
                    if (n < kPacketHeaderSize) continue;
                    // The cut announces its own shorter length, so from the minimum on it is a
                    // valid frame with fewer chunk bytes.
                    Bytes cut = Truncated(frame, n);
                    EXPECT_EQ(Receive(cut) != nullptr, n >= minimum) << "cut to " << n;
                }
            } else {
                // The helper's parameter type selects the overload of Receive that takes a pointer
                // and a size.
                ExpectEveryPrefixRefused(Receive, frame);
            }
            // A chunk without names holds no NUL behind the header and is skipped; with names,
            // their two terminators are tested.
            if (c.zeroFree && std::count(frame.begin() + kPacketHeaderSize, frame.end(), 0) > 0)
                ExpectEveryTerminatorNeeded(Receive, frame);
        }
    }
}

TEST(TransferPackets, ChunkLengthFieldShorterThanItsHeaderIsRefused) {
    // The length field says 12: two bytes short of the ID, though the buffer
    // holds more behind it.
    Bytes frame = Frame(FAMILY_BIG, 0, 0x41, Hex("01 00 00 00 AA BB"));
    // Behind a header of 10, this leaves 2 bytes for an ID of 4. The chunk length would come out
    // as 12 - 14 = -2 and must not be taken as a large unsigned count.
    frame[0] = 12;
    EXPECT_EQ(Receive(frame), nullptr);
    // Names that reach past the announced length.
    Bytes named = Encode(pBigPacket(1, 0, nullptr));
    named[5] = 1;  // has-from: the ID's bytes become a name with no end
    // The frame has just 14 bytes, so whatever the name takes is missing from the ID.
    EXPECT_EQ(Receive(named), nullptr);
}

}  // namespace
