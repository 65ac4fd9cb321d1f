// The idle step against the loopback server: framing, one packet per pass,
// dispatch by family, reply waits, the send queue's order on the wire, and
// how closes on either side are reported.
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "protocol/packets/pchat.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/pdraw.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmacro.h"
#include "protocol/packets/ptransfer.h"
#include "tests/protocol/client/client_fixture.h"

namespace {

using Names = std::vector<std::string>;
// The events a session reset reports, in this order. Tests that expect an error put "ReportError"
// in front of them, so the report must come before the lists are announced as changed.
const Names kResetEvents = {"OnFilesChanged", "OnUsersChanged", "OnAdvertListChanged"};

// The first list is taken by value, so it can be extended and returned while constants such as
// kResetEvents stay untouched.
Names Concat(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A chat line framed into exactly `length` bytes.
std::vector<uint8_t> TextFrameOf(size_t length, const LoopServer::Session& s) {
    // The header takes 10 bytes and the text's terminator one, so a length of 40 gives 29 letters.
    // The length must be at least 11, because the unsigned subtraction would wrap round below
    // that.
    return s.Encode(pTextPacket(std::string(length - kPacketHeaderSize - 1, 't')));
}

class PumpTest : public LoopClientTest {
protected:
    // A logged-in client sends more than the sockets can hold to a server
    // that does not read; `meanwhile` runs while the send waits.
    int SendWhileTheServerStalls(const std::function<void()>& meanwhile) {
        // No login runs in these tests, so the state is set by hand. Disconnect resets only a
        // connecting or connected client and would otherwise do nothing here.
        client->SetState(pClientState::kConnected);
        session->PauseReading(true);
        // The timer has to be armed before Send, which does not return while the server stalls. It
        // fires from the event loop that the waiting send keeps running.
        QTimer::singleShot(30, meanwhile);
        // 32 MiB, chosen to exceed what the two sockets can take between them, so that the send
        // has to wait.
        std::vector<uint8_t> big(32 << 20, 0);
        return client->Send(big.data(), big.size());
    }
};

TEST_F(PumpTest, APartialPacketIsLeftInPlaceUntilItsRestArrives) {
    const auto frame = TextFrameOf(40, *session);
    ASSERT_EQ(frame.size(), 40u);
    // Three bytes are fewer than the ten of a header, so the pump cannot even know the packet's
    // length. It must return 0 and consume nothing.
    session->SendRaw({frame.begin(), frame.begin() + 3});
    ASSERT_TRUE(WaitBuffered(3));
    EXPECT_EQ(client->Pump(), 0);
    EXPECT_EQ(client->GetBufferedCount(), 3u);
    EXPECT_TRUE(client->handled.empty());

    // The other 37 bytes complete the frame. It decodes only if the first three were kept in front
    // of them.
    session->SendRaw({frame.begin() + 3, frame.end()});
    ASSERT_TRUE(WaitBuffered(40));
    EXPECT_EQ(client->Pump(), 1);
    ASSERT_EQ(client->handled.size(), 1u);
    EXPECT_EQ(client->handled[0].family, FAMILY_CHAT);
    EXPECT_EQ(client->GetBufferedCount(), 0u);
}

// Both frames are sent in one write and are fully buffered before the first pass, so a pump that
// drained the buffer in a loop would show two handled packets at once.
TEST_F(PumpTest, TwoPacketsOfOneArrivalTakeOnePassEach) {
    auto both = session->Encode(pTextPacket("one"));
    const size_t first = both.size();
    const auto second = session->Encode(pUrlPacket("two"));
    both.insert(both.end(), second.begin(), second.end());
    session->SendRaw(both);
    ASSERT_TRUE(WaitBuffered(both.size()));

    EXPECT_EQ(client->Pump(), 1);
    ASSERT_EQ(client->handled.size(), 1u);
    EXPECT_EQ(client->handled[0].family, FAMILY_CHAT);
    // Exactly the second frame must remain. One byte more or less would put the next pass out of
    // step with the frame boundaries.
    EXPECT_EQ(client->GetBufferedCount(), both.size() - first);
    EXPECT_EQ(client->Pump(), 1);
    ASSERT_EQ(client->handled.size(), 2u);
    EXPECT_EQ(client->handled[1].family, FAMILY_URL);
    EXPECT_EQ(client->Pump(), 0);
}

TEST_F(PumpTest, EachFamilyReachesItsHandlerAndFramesOfNoKnownKindAreDropped) {
    const uint8_t chunk[1] = {'x'};
    // The three letters have no zero behind them. With byte 5 of the header set, they are read as
    // a from-name instead of as the text, so the missing end is met in a different field.
    auto fromWithoutEnd = RawFrame(FAMILY_CHAT, TEXT, {'a', 'b', 'c'}, 6);
    fromWithoutEnd[5] = 1;
    const struct {
        const char* what;
        std::vector<uint8_t> frame;
        int family;  // -1: no handler
    } cases[] = {
        {"control", session->Encode(pPingPacket()), FAMILY_CONTROL},
        {"chat", session->Encode(pTextPacket("hi")), FAMILY_CHAT},
        {"drawing", session->Encode(pLinePacket(1, 2, 0, {0, 0}, {5, 5})), FAMILY_DRAW},
        {"pointer", session->Encode(pMovePacket(3, 4)), FAMILY_MOVE},
        {"chunk", session->Encode(pBigPacket(7, 1, chunk)), FAMILY_BIG},
        {"address", session->Encode(pUrlPacket("http://x")), FAMILY_URL},
        {"macro", session->Encode(pMacroStartPacket("m")), FAMILY_MACRO},
        {"family 9", RawFrame(9, 0, {}), -1},
        {"control type 9", RawFrame(FAMILY_CONTROL, 9, {}), -1},
        {"control type 36", RawFrame(FAMILY_CONTROL, 36, {}), -1},
        {"text without its terminator", RawFrame(FAMILY_CHAT, TEXT, {'a', 'b', 'c'}, 6), -1},
        {"from-name without its terminator", fromWithoutEnd, -1},
        {"chunk of 12 bytes", RawFrame(FAMILY_BIG, 0, {1, 2}, 4), -1},
    };
    // All cases share one connection, so a frame that was not consumed whole would spoil the case
    // after it. Only the record of handled packets is cleared between them.
    for (const auto& c : cases) {
        client->handled.clear();
        session->SendRaw(c.frame);
        ASSERT_TRUE(WaitBuffered(c.frame.size())) << c.what;
        // Dropping a frame counts as work too: the pass returns 1 and the buffer is empty, just as
        // for a frame that reached its handler.
        EXPECT_EQ(client->Pump(), 1) << c.what;
        EXPECT_EQ(client->GetBufferedCount(), 0u) << c.what;
        if (c.family < 0) {
            EXPECT_TRUE(client->handled.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(client->handled.size(), 1u) << c.what;
        EXPECT_EQ(client->handled[0].family, c.family) << c.what;
        // The number is read from the raw frame, which shows that the decoded packet carries the
        // sender's sequence number and not one of its own.
        EXPECT_EQ(client->handled[0].receivedSequencer, LoopFrame{c.frame}.Sequencer()) << c.what;
    }
    // An unknown or malformed frame is dropped without a report, and the session goes on. Only an
    // impossible length ends it, as a later test shows.
    EXPECT_EQ(sink.Count("ReportError"), 0);
}

TEST_F(PumpTest, AReplyGoesToTheWaitingEntryInsteadOfTheHandler) {
    auto version = std::make_unique<pVersionPacket>(12);
    int replies = 0;
    // The sequence number must be read before the packet is moved into the queue, since the
    // pointer is empty afterwards. The entry is in place before the request can go out, so the
    // reply cannot arrive ahead of it.
    client->AddReplyWait(std::make_unique<ReplyEntry>(7, version->GetSequencer(), &replies));
    client->QueuePacket(std::move(version));
    // Either outcome ends the wait, so a reply that went to the handler fails the checks below at
    // once instead of running into the time limit.
    ASSERT_TRUE(PumpUntil([&] { return replies > 0 || !client->handled.empty(); }));
    EXPECT_EQ(replies, 1);
    EXPECT_TRUE(client->handled.empty());
    EXPECT_TRUE(client->GetReplyWaits().IsEmpty());
}

TEST_F(PumpTest, RepliesOutOfOrderAreTakenOnlyAtTheHeadSoTheRestStalls) {
    auto a = std::make_unique<pVersionPacket>(12);
    auto b = std::make_unique<pVersionPacket>(12);
    int repliesA = 0, repliesB = 0;
    auto entryB = std::make_unique<ReplyEntry>(7, b->GetSequencer(), &repliesB);
    // Ownership passes to the wait list below. The plain pointer is kept to identify the entry at
    // the end, and it stays valid because B is never completed in this test.
    const pPacketHandleBase* waitB = entryB.get();
    client->AddReplyWait(std::make_unique<ReplyEntry>(7, a->GetSequencer(), &repliesA));
    client->AddReplyWait(std::move(entryB));
    // The server answers the second request first, and the first one late.
    std::vector<uint32_t> seen;
    // Version requests are collected until both are there. Then the second is answered at once and
    // the first 40 ms later, which reverses the order in which the client waits for them.
    server.script = [&](LoopServer::Session& s, const LoopFrame& f) {
        if (f.Family() != FAMILY_CONTROL || f.Type() != VERSION) return false;
        seen.push_back(f.Sequencer());
        if (seen.size() == 2) {
            s.Send(pAckVersionPacket(seen[1], 12));
            s.SendLater(40, s.Encode(pAckVersionPacket(seen[0], 12)));
        }
        return true;
    };
    client->QueuePacket(std::move(a));
    client->QueuePacket(std::move(b));
    // A's reply is the later of the two, so once it has been counted B's reply has already come
    // and gone.
    ASSERT_TRUE(PumpUntil([&] { return repliesA > 0; }));
    EXPECT_EQ(repliesB, 0);
    ASSERT_EQ(client->handled.size(), 1u);  // B's reply, passed over by the head
    EXPECT_EQ(client->handled[0].type, ACK_VERSION);
    // B's entry is now the head, but its only reply was used up while A stood in front of it. It
    // keeps waiting.
    EXPECT_EQ(client->GetReplyWaits().GetCount(), 1);
    EXPECT_EQ(client->GetReplyWaits().GetFirst(), waitB);
}

TEST_F(PumpTest, TheSendQueueGoesOutInItsLevelOrderOneEntryPerPass) {
    client->QueuePacket(std::make_unique<pMovePacket>(1, 1));                  // 5
    client->QueuePacket(std::make_unique<pTextPacket>("a"));                   // 6: behind, nothing >= 6
    client->QueuePacket(std::make_unique<pPingPacket>());                      // 7: appended
    client->QueuePacket(std::make_unique<pUrlPacket>("u"));                    // 6: behind the 7
    client->QueuePacket(std::make_unique<pLinePacket>(0, 1, 0, WirePoint(), WirePoint()));  // 5: last
    // By level the queue reads 5, 6, 7, 6, 5. The 7 does not overtake the entries in front of it,
    // because no entry of level 7 or more was there to be placed behind.
    const std::vector<std::pair<int, int>> expected = {
        {FAMILY_MOVE, MOVE}, {FAMILY_CHAT, TEXT}, {FAMILY_CONTROL, PING}, {FAMILY_URL, URL}, {FAMILY_DRAW, LINE}};
    for (size_t i = 0; i < expected.size(); ++i) {
        sink.Clear();
        EXPECT_EQ(client->Pump(), 1);
        // A pass that sends announces one blocking call. The sink is cleared before each pass, so
        // a second send in the same pass would show up as a second pair.
        EXPECT_EQ(sink.Names(), (Names{"OnBlockingBegin", "OnBlockingEnd"}));
        ASSERT_TRUE(server.WaitForFrames(*session, i + 1));
        // WaitForFrames is content with at least the expected number. The short extra run gives a
        // packet sent too early the time to arrive and be counted.
        RunFor(5);
        ASSERT_EQ(session->Received().size(), i + 1) << "one entry per pass";
        EXPECT_EQ(session->Received()[i].Family(), expected[i].first) << i;
        EXPECT_EQ(session->Received()[i].Type(), expected[i].second) << i;
    }
    EXPECT_EQ(client->Pump(), 0);
}

TEST_F(PumpTest, ALengthNoPacketCanHaveReportsAReceiveErrorAndResets) {
    // Below the header, or above the largest packet anyone may send.
    for (int length : {0, 9, 0x7001, 0x7FFF}) {
        SCOPED_TRACE(length);
        // Each bad length closes the connection, so every round after the first needs a new one.
        // The session count is read before connecting because it is the index the new session will
        // get.
        if (!client->IsOpen()) {
            const size_t next = server.SessionCount();
            ASSERT_EQ(client->ConnectTo(server.Port()), 1);
            session = server.WaitForSession(next);
            ASSERT_NE(session, nullptr);
        }
        client->SetState(pClientState::kConnected);
        sink.Clear();
        // The last argument overrides the length field. The bytes really sent are 10 of header and
        // 6 of text, hence the wait for 16.
        session->SendRaw(RawFrame(FAMILY_CHAT, TEXT, {'x', 0, 'y', 0, 'z', 0}, 6, 0, length));
        ASSERT_TRUE(WaitBuffered(16));
        // The pass that finds the bad length returns 1, as it did something, although no packet
        // was handled.
        EXPECT_EQ(client->Pump(), 1);
        EXPECT_TRUE(client->handled.empty());
        EXPECT_FALSE(client->IsOpen());
        EXPECT_EQ(client->CopyState().GetFlags(), 0u);
        EXPECT_EQ(sink.NamesWithoutBlocking(), Concat({"ReportError"}, kResetEvents));
        EXPECT_EQ(sink.Count("ReportError"), 1);
        // The three reset events are the last calls, so the fourth from the end is the error
        // report. Counting from the end skips the blocking events in front.
        EXPECT_EQ(sink.calls[sink.calls.size() - 4].ToString(), "ReportError(4)");
        EXPECT_TRUE(server.WaitForClose(*session));
    }
}

TEST_F(PumpTest, TheLargestPacketIsFramedAndDispatched) {
    // 28,661 letters, the terminator and the 10-byte header make exactly 0x7000 (28,672) bytes,
    // the last length that is still accepted.
    std::vector<uint8_t> text(0x7000 - kPacketHeaderSize - 1, 'w');
    text.push_back(0);
    const auto frame = RawFrame(FAMILY_CHAT, TEXT, text, 6);
    ASSERT_EQ(frame.size(), 0x7000u);
    session->SendRaw(frame);
    // More than one receive move: the pump's reads pull in the rest.
    ASSERT_TRUE(PumpUntil([&] { return !client->handled.empty(); }));
    EXPECT_EQ(client->handled[0].family, FAMILY_CHAT);
    EXPECT_EQ(client->GetBufferedCount(), 0u);
    EXPECT_TRUE(sink.NamesWithoutBlocking().empty());
}

TEST_F(PumpTest, TheClientsOwnDisconnectIsNotReportedAsTheServers) {
    client->SetState(pClientState::kConnected);
    EXPECT_EQ(client->Disconnect(), 1);
    EXPECT_TRUE(server.WaitForClose(*session));
    // A close notification caused by our own disconnect would arrive late, from the event loop.
    // The run and the extra pass give it a chance to show up as an error.
    RunFor(20);
    client->Pump();
    EXPECT_EQ(sink.Names(), kResetEvents);
}

TEST_F(PumpTest, AServerCloseDuringABlockingSendIsReportedAfterItReturns) {
    EXPECT_EQ(SendWhileTheServerStalls([&] { session->Close(); }), 0);
    // The close happens inside the wait, yet the report and the reset follow OnBlockingEnd: the
    // state is not pulled away from under the running send.
    EXPECT_EQ(sink.Names(), Concat({"OnBlockingBegin", "OnBlockingEnd", "ReportError"}, kResetEvents));
    EXPECT_EQ(sink.calls[2].ToString(), "ReportError(5)");
    EXPECT_FALSE(client->IsOpen());
}

TEST_F(PumpTest, ADisconnectDuringABlockingSendEndsItQuietly) {
    EXPECT_EQ(SendWhileTheServerStalls([&] { client->Disconnect(); }), 0);
    RunFor(30);
    // Here the client itself resets from the timer, so the reset events fall between the begin and
    // the end. No ReportError follows, not even after the extra run.
    EXPECT_EQ(sink.Names(), Concat({"OnBlockingBegin"}, Concat(kResetEvents, {"OnBlockingEnd"})));
}

TEST_F(PumpTest, AServerCloseDuringADispatchWaitsUntilTheHandlerIsDone) {
    client->SetState(pClientState::kConnected);
    bool reportedInside = false;
    client->onHandle = [&](pPacket&) {
        session->Close();
        // The application may run a nested loop here (a question box).
        RunFor(40);
        // Looked at inside the handler, after the nested loop has had 40 ms to deliver the close.
        // Neither the report nor the closing may have happened yet.
        reportedInside = sink.Count("ReportError") > 0 || !client->IsOpen();
    };
    session->Send(pTextPacket("bye"));
    ASSERT_TRUE(PumpUntil([&] { return !client->handled.empty(); }));
    EXPECT_FALSE(reportedInside);
    // Once the pump is back from the handler, the postponed close is reported with the usual
    // sequence, and only once.
    EXPECT_EQ(sink.NamesWithoutBlocking(), Concat({"ReportError"}, kResetEvents));
}

// A frame is decoded where it lies in the receive buffer. A handler that
// runs a loop (a dialog) meanwhile receives enough to make the buffer grow
// and move what it holds; neither the packet in hand nor the frames behind
// it may change.
TEST_F(PumpTest, BytesArrivingWhileAHandlerRunsALoopLeaveThePacketAndTheStreamIntact) {
    client->SetState(pClientState::kConnected);
    constexpr int kLarge = 8;
    std::vector<std::string> texts;
    client->onHandle = [&](pPacket& p) {
        const std::string& text = static_cast<pTextPacket&>(p).Text;
        // Only the first packet starts the flood. The later ones pass through the same handler and
        // are merely recorded.
        if (texts.empty()) {
            // `text` refers into the packet itself, while `before` is a separate copy. Comparing
            // them after the loop shows whether the growing buffer disturbed the packet.
            const std::string before = text;
            const size_t held = client->GetBufferedCount();
            for (int i = 0; i < kLarge; ++i) session->SendRaw(TextFrameOf(kMaxPacketSize, *session));
            session->Send(pTextPacket("after"));
            // Past the buffer's first capacity.
            EXPECT_TRUE(RunUntil([&] { return client->GetBufferedCount() > held + kMaxPacketSize; }));
            EXPECT_EQ(text, before);
        }
        texts.push_back(text);
    };
    session->Send(pTextPacket("first"));
    session->Send(pTextPacket("second"));
    // Eleven texts in all: "first", "second", the eight large ones and "after". Their order proves
    // that the frames held behind the first packet moved along intact.
    ASSERT_TRUE(PumpUntil([&] { return texts.size() == kLarge + 3; }));
    EXPECT_EQ(texts[0], "first");
    EXPECT_EQ(texts[1], "second");
    for (int i = 2; i < kLarge + 2; ++i) EXPECT_EQ(texts[i], std::string(kMaxPacketSize - kPacketHeaderSize - 1, 't'));
    EXPECT_EQ(texts[kLarge + 2], "after");
    EXPECT_EQ(client->GetBufferedCount(), 0u);
}

// Pointer moves reach the handler in one reused packet; each must look as
// new: its own frame's names and point, the next sequence number.
TEST_F(PumpTest, EachPointerMoveIsHandledAsANewPacket) {
    client->SetState(pClientState::kConnected);
    struct Seen {
        bool hasFrom;
        std::string from;
        WirePoint point;
        uint32_t sequencer;
    };
    std::vector<Seen> seen;
    client->onHandle = [&](pPacket& p) {
        // Everything is copied out at once, because the next move overwrites the same packet
        // object.
        seen.push_back({p.HasFrom(), p.GetFrom(), static_cast<pMovePacket&>(p).Point, p.GetSequencer()});
    };
    pMovePacket named(40, -7);
    named.SetFrom("carol");
    session->Send(named);
    session->Send(pMovePacket(-3, 9));
    session->Send(pMovePacket(5, 6));
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 3; }));
    EXPECT_TRUE(seen[0].hasFrom);
    EXPECT_EQ(seen[0].from, "carol");
    EXPECT_EQ(seen[0].point, WirePoint(40, -7));
    // The first move carried a from-name and the others have none. A name left over in the reused
    // packet would appear here as "carol". The numbers are compared with the one before, so it
    // does not matter where the numbering starts.
    for (int i : {1, 2}) {
        EXPECT_FALSE(seen[i].hasFrom) << i;
        EXPECT_EQ(seen[i].from, "") << i;
        EXPECT_EQ(seen[i].sequencer, seen[i - 1].sequencer + 1) << i;
    }
    EXPECT_EQ(seen[1].point, WirePoint(-3, 9));
    EXPECT_EQ(seen[2].point, WirePoint(5, 6));
}

TEST_F(PumpTest, FramesThatCameBeforeTheServerClosedAreDispatchedBeforeTheClose) {
    client->SetState(pClientState::kConnected);
    int reportedFirst = 0;
    // Each handler call adds the number of reports made so far. The sum stays 0 only if no packet
    // was handled after the close had been reported.
    client->onHandle = [&](pPacket&) { reportedFirst += sink.Count("ReportError"); };
    session->Send(pTextPacket("one"));
    // Two of the largest take more than one move out of the socket.
    session->SendRaw(TextFrameOf(kMaxPacketSize, *session));
    session->SendRaw(TextFrameOf(kMaxPacketSize, *session));
    session->Send(pTextPacket("two"));
    session->Close();
    // Nothing pumps: the close arrives with every frame still unread.
    ASSERT_TRUE(RunUntil([&] { return sink.Count("ReportError") > 0; }));
    EXPECT_EQ(client->handled.size(), 4u);
    EXPECT_EQ(reportedFirst, 0);
    EXPECT_EQ(sink.NamesWithoutBlocking(), Concat({"ReportError"}, kResetEvents));
    EXPECT_EQ(sink.calls[sink.calls.size() - 4].ToString(), "ReportError(5)");
}

TEST_F(PumpTest, TheServerClosingInMidFrameDispatchesNothing) {
    // Five of the 40 bytes arrive, less than a header. The packet can never be completed, so the
    // fragment is thrown away with the reset.
    session->SendPartAndClose(TextFrameOf(40, *session), 5);
    ASSERT_TRUE(PumpUntil([&] { return sink.Count("ReportError") > 0; }));
    EXPECT_TRUE(client->handled.empty());
    EXPECT_EQ(sink.NamesWithoutBlocking(), Concat({"ReportError"}, kResetEvents));
    EXPECT_EQ(client->GetBufferedCount(), 0u);
}

TEST_F(PumpTest, TheServerClosingOnAGivenPacketEndsInAResetReport) {
    server.closeOnFamily = FAMILY_CHAT;
    client->SetState(pClientState::kConnected);
    client->QueuePacket(std::make_unique<pTextPacket>("last words"));
    ASSERT_TRUE(PumpUntil([&] { return sink.Count("ReportError") > 0; }));
    // The server recorded the packet before it closed, so the client's last send did arrive
    // although the session then ended in an error.
    ASSERT_EQ(session->Received().size(), 1u);
    EXPECT_EQ(session->Received()[0].Family(), FAMILY_CHAT);
    EXPECT_EQ(sink.NamesWithoutBlocking(), Concat({"ReportError"}, kResetEvents));
    EXPECT_EQ(client->CopyState().GetFlags(), 0u);
}

TEST_F(PumpTest, ADelayedReplyIsTakenWhenItArrives) {
    server.replyDelayMs = 300;
    auto query = std::make_unique<pServerInfoQueryPacket>();
    int replies = 0;
    client->AddReplyWait(std::make_unique<ReplyEntry>(7, query->GetSequencer(), &replies));
    client->QueuePacket(std::move(query));
    ASSERT_TRUE(PumpUntil([&] { return session->Received().size() == 1; }));
    // The condition is never true, so this simply pumps for 20 ms, far less than the server's
    // delay of 300 ms. The entry must still be waiting after it.
    PumpUntil([] { return false; }, 20);
    EXPECT_EQ(replies, 0);
    ASSERT_TRUE(PumpUntil([&] { return replies == 1; }));
    EXPECT_TRUE(client->handled.empty());
}

// This does without the fixture, because the server has to be told to close after accepting before
// the client connects.
TEST(PumpFaults, AServerThatClosesRightAfterAcceptEndsInAResetReport) {
    LoopServer server;
    server.closeAfterAccept = true;
    RecordingSink sink;
    TestClient client(&sink);
    // The connect itself still succeeds. The close is noticed only afterwards, while the loop
    // below runs events and pumps.
    ASSERT_EQ(client.ConnectTo(server.Port()), 1);
    ASSERT_TRUE(RunUntil([&] {
        client.Pump();
        return sink.Count("ReportError") > 0;
    }));
    EXPECT_EQ(sink.NamesWithoutBlocking(), Concat({"ReportError"}, kResetEvents));
    EXPECT_EQ(sink.Count("ReportError"), 1);
    EXPECT_FALSE(client.IsOpen());
}

}  // namespace
