// Macro recordings: what a member sends between the server's start and end
// marks is kept instead of shown, and replayed at an offset.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "protocol/client/pmacropackethandle.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/pdraw.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmacro.h"
#include "tests/protocol/client/channel_fixture.h"

namespace {

using testing::ElementsAre;

// Sends packets from the server straight to bob under alice's name, and checks what bob's client
// shows or keeps.
class MacroTest : public ChannelTest {
protected:
    // The server's packets to bob, as alice's.
    void FromAlice(pPacket&& packet) {
        // Bob's client goes by the sender's name, so the marks and the recorded packets must all
        // carry the same one.
        packet.SetFrom("alice");
        SessionOf("bob").Send(packet);
    }
    uint32_t Start(const char* name) {
        pMacroStartPacket start(name);
        // The start packet's sequencer identifies the recording, and the end mark must name it. It
        // is read before the packet is handed on.
        const uint32_t seq = start.GetSequencer();
        FromAlice(std::move(start));
        return seq;
    }
    void Line(int x0, int y0, int x1, int y1) {
        FromAlice(pLinePacket(1, 1, 0, WirePoint(x0, y0), WirePoint(x1, y1)));
    }
    // Waits until bob answered a ping sent after everything before it.
    void Sync() {
        // Counted before the ping goes out, so that an older ACK cannot end the wait. Packets on
        // one connection arrive in order, so a new ACK means bob has read everything sent to him
        // earlier.
        const size_t acks = SessionOf("bob").ReceivedOf(FAMILY_CONTROL, ACK).size();
        SessionOf("bob").Send(pPingPacket());
        ASSERT_TRUE(PumpBoth([&] { return SessionOf("bob").ReceivedOf(FAMILY_CONTROL, ACK).size() > acks; }));
    }
};

TEST_F(MacroTest, ARecordingIsKeptInsteadOfShownAndReplayedAtAnOffset) {
    const uint32_t seq = Start("m");
    Line(0, 0, 5, 5);
    FromAlice(pTextPacket("recorded"));
    auto whisper = std::make_unique<pTextPacket>("shown");
    // A private line is not part of a recording: it is shown at once and is missing from the
    // replay below.
    whisper->SetCategory(DIRECT_PACKET);
    FromAlice(std::move(*whisper));
    // Another member's drawing is shown as usual meanwhile.
    alice->QueuePacket(std::make_unique<pLinePacket>(1, 1, 0, WirePoint(7, 7), WirePoint(8, 8)));
    FromAlice(pMacroEndPacket(seq));
    Sync();
    EXPECT_THAT(Calls(bobSink), ElementsAre("OnPrivateText(alice,shown)", "OnRemotePrimitive(alice,prim,-1)"));
    EXPECT_EQ(bob->GetMacroCount(), 1);
    EXPECT_EQ(bob->GetOpenMacroCount(), 0);

    // Both records are emptied, so what follows comes from the replay alone.
    bobSink.Clear();
    bobSink.prims.clear();
    FromAlice(pMacroPlayPacket("m", 10, 20));
    Sync();
    EXPECT_THAT(Calls(bobSink), ElementsAre("OnRemotePrimitive(alice,prim,-1)", "OnChatText(alice,recorded)"));
    ASSERT_EQ(bobSink.prims.size(), 1u);
    // The play offset is added to each point: (0,0) becomes (10,20), and (5,5) becomes (15,25).
    EXPECT_THAT(bobSink.prims[0], ElementsAre(QPoint(10, 20), QPoint(15, 25)));
}

TEST_F(MacroTest, TheLastStoredOfTwoNamesakesIsPlayed) {
    // The two recordings share a name and differ in position, so the point drawn tells which was
    // played: the second starts at (100,100).
    for (int at : {0, 100}) {
        const uint32_t seq = Start("twin");
        Line(at, at, at + 1, at + 1);
        FromAlice(pMacroEndPacket(seq));
    }
    FromAlice(pMacroEndPacket(12345));  // ends nothing
    FromAlice(pMacroPlayPacket("unknown", 0, 0));
    FromAlice(pMacroPlayPacket("twin", 0, 0));
    Sync();
    // One line in all: the unknown name plays nothing, and the older namesake is not played along.
    ASSERT_EQ(bobSink.prims.size(), 1u);
    EXPECT_EQ(bobSink.prims[0].front(), QPoint(100, 100));
}

TEST_F(MacroTest, AMacroThatPlaysItselfStopsAtTheDepthGuard) {
    const uint32_t seq = Start("loop");
    // The recording is open, so this play is stored and not carried out. Standing before the line,
    // it makes each level go deeper before it draws.
    FromAlice(pMacroPlayPacket("loop", 1, 0));
    Line(0, 0, 1, 1);
    FromAlice(pMacroEndPacket(seq));
    FromAlice(pMacroPlayPacket("loop", 0, 0));
    Sync();
    // One line for each level. The outermost play has offset 0 and each one inside adds 1, so the
    // deepest draws at the maximum depth less one.
    ASSERT_EQ(bobSink.prims.size(), static_cast<size_t>(pClient::kMaxMacroDepth));
    // Innermost first; each level adds its offset to the one outside.
    EXPECT_EQ(bobSink.prims.front().front(), QPoint(pClient::kMaxMacroDepth - 1, 0));
    EXPECT_EQ(bobSink.prims.back().front(), QPoint(0, 0));
}

TEST_F(MacroTest, ALongPlaybackKeepsTheEventLoopTurning) {
    constexpr int kLines = 3000;
    const uint32_t seq = Start("long");
    for (int i = 0; i < kLines; ++i) Line(i, 0, i, 1);
    FromAlice(pMacroEndPacket(seq));
    // Bob has read the whole recording by now, so bytes buffered after this belong to the play.
    Sync();
    bool fired = false, firedBeforeEnd = false;
    bobSink.onCall = [&](const RecordingSink::Call& call) {
        // Taken as the last line is drawn: it notes whether the timer had fired by then.
        if (call.name == "OnRemotePrimitive" && bobSink.prims.size() == kLines) firedBeforeEnd = fired;
    };
    FromAlice(pMacroPlayPacket("long", 0, 0));
    // Armed once the play is about to be read, so it can only fire during it.
    ASSERT_TRUE(RunUntil([&] { return bob->GetBufferedCount() > 0; }));
    // A zero timer fires when the event loop next turns. If the playback ran through without
    // returning to the loop, the flag would still be false at the last line.
    QTimer::singleShot(0, [&] { fired = true; });
    ASSERT_TRUE(PumpBoth([&] { return bobSink.prims.size() == kLines; }));
    EXPECT_TRUE(firedBeforeEnd);
}

TEST_F(MacroTest, AMembersOpenRecordingGoesWhenTheMemberLeaves) {
    Start("m");
    // Makes sure that the start mark was read, so that there is an open recording to remove when
    // alice leaves.
    Sync();
    EXPECT_EQ(bob->GetOpenMacroCount(), 1);
    alice->LeaveChannel();
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnUserLeft") == 1; }));
    EXPECT_EQ(bob->GetOpenMacroCount(), 0);
}

// The loopback server's recorder member marks alice's recordings at bob's
// when she tells it to, as the main window's recording commands do.
class RecorderTest : public MacroTest {
protected:
    void SetUp() override {
        // Set before the base brings the clients in, so that the recorder is in the member list
        // they receive.
        server.recorder = true;
        MacroTest::SetUp();
        alice->SetReceiveText(true);
    }
    // Queued by alice, and read by the server before this returns.
    void Sent(const std::function<void()>& queue) {
        // The wait matters for order: Sync's ping goes straight from the server to bob and could
        // overtake a line of alice's that the server has not read yet.
        const size_t before = SessionOf("alice").Received().size();
        queue();
        ASSERT_TRUE(PumpBoth([&] { return SessionOf("alice").Received().size() > before; }));
    }
    // A command is an ordinary private chat line addressed to the recorder.
    void Tell(const char* line) {
        Sent([&] { alice->SendChat(line, "recorder"); });
    }
    void Draw(int x0, int y0, int x1, int y1) {
        Sent([&] { alice->QueuePacket(std::make_unique<pLinePacket>(1, 1, 0, WirePoint(x0, y0), WirePoint(x1, y1))); });
    }
};

// Alice's own commands and drawing go through the server here, which turns them into the marks
// that the tests above send by hand.
TEST_F(RecorderTest, RecordStopAndPlayMarkTheSendersMacroAtTheOthers) {
    ASSERT_NE(bob->GetCurrentChannel()->FindRecorder(), nullptr) << "the recorder is listed to every member";
    ASSERT_NE(alice->GetCurrentChannel()->FindRecorder(), nullptr);
    Tell("RECORD talk");
    Draw(0, 0, 5, 5);
    Tell("PAUSE");
    Tell("CONTINUE");
    Tell("STOP");
    Sync();
    EXPECT_TRUE(bobSink.prims.empty()) << "recorded, not shown";
    EXPECT_EQ(bob->GetMacroCount(), 1);
    EXPECT_EQ(bob->GetOpenMacroCount(), 0) << "PAUSE and CONTINUE leave the one recording as it is";

    // Two plays are asked for and one line is drawn, so the unknown name has no effect at bob's.
    Tell("PLAY unknown");
    Tell("PLAY talk");
    Sync();
    ASSERT_EQ(bobSink.prims.size(), 1u);
    EXPECT_THAT(bobSink.prims[0], ElementsAre(QPoint(0, 0), QPoint(5, 5)));
    Draw(7, 7, 8, 8);
    Sync();
    EXPECT_EQ(bobSink.prims.size(), 2u) << "after STOP alice's drawing shows at once";
    EXPECT_EQ(bobSink.Count("OnPrivateText"), 0) << "lines to the recorder reach no member";
    EXPECT_EQ(aliceSink.Count("OnRemotePrimitive"), 0);
}

// RECORD two closes the first recording by itself, so a single STOP is enough to leave two stored
// macros, in the order they were made.
TEST_F(RecorderTest, ASecondRecordEndsTheFirstAndOtherLinesPassThrough) {
    Tell("RECORD one");
    Draw(0, 0, 1, 1);
    Tell("RECORD two");
    Draw(2, 2, 3, 3);
    Tell("STOP");
    Tell("STOP");  // nothing open: nothing sent
    Tell("hello");
    Sent([&] { alice->SendChat("psst", "bob"); });
    Sync();
    EXPECT_EQ(bob->GetMacroCount(), 2);
    EXPECT_EQ(bob->GetMacroAt(0)->GetMacroName(), "one");
    EXPECT_EQ(bob->GetMacroAt(1)->GetMacroName(), "two");
    EXPECT_EQ(bobSink.Count("OnPrivateText"), 1) << "a line to another member is relayed as before";
}

TEST(MacroRecording, TheBlockGrowsByItsStepAndRecordsReadBackInOrder) {
    pMacroStartPacket start("m");
    pMacroPacketHandle macro(start);
    EXPECT_EQ(macro.GetBlockSize(), 0u);
    std::vector<uint8_t> record(1000);
    int kept = 0;
    // Each record takes 4 bytes beyond its 1000. With a step of 0x7000, or 28672, 28 records use
    // 28112 bytes and a 29th would need 29116, so the loop stops at 28.
    while (macro.GetUsed() + 1004 <= pMacroPacketHandle::kBlockStep) {
        // The first byte numbers the record, so that reading back can check the order.
        record[0] = static_cast<uint8_t>(kept++);
        macro.Append(record.data(), record.size());
    }
    EXPECT_EQ(macro.GetBlockSize(), 0x7000u);
    record[0] = static_cast<uint8_t>(kept++);
    macro.Append(record.data(), record.size());
    // The 29th record does not fit in the first block, which grows by one more step to 0xE000.
    EXPECT_EQ(macro.GetBlockSize(), 0xE000u);
    // Too large to keep: dropped.
    std::vector<uint8_t> huge(pMacroPacketHandle::kMaxRecord);
    macro.Append(huge.data(), huge.size());
    macro.Append(huge.data(), 0);
    // The oversized record and the empty one leave the used size alone: 29 records of 1004 bytes
    // make 29116.
    EXPECT_EQ(macro.GetUsed(), static_cast<size_t>(kept) * 1004);

    macro.Rewind();
    std::vector<uint8_t> out(0x7000);
    int read = 0;
    // A length of 0 marks the end of the records, so an empty record could not be told from it.
    while (size_t n = macro.NextRecord(out.data(), out.size())) {
        EXPECT_EQ(n, 1000u);
        EXPECT_EQ(out[0], static_cast<uint8_t>(read++));
    }
    EXPECT_EQ(read, kept);
}

}  // namespace
