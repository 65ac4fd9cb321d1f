// The client's own bookkeeping: the level-ordered queues, the busy count,
// the permission gate and the reset.
#include "protocol/client/pclient.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/packets/pchat.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/plogin.h"
#include "tests/protocol/client/client_fixture.h"

namespace {

// Reads the levels from head to tail, so that a whole queue can be compared with a plain list.
std::vector<int> Levels(const pPacketQueue& q) {
    std::vector<int> levels;
    for (int i = 0; i < q.GetCount(); ++i) levels.push_back(q.GetAt(i)->GetLevel());
    return levels;
}

// Insert looks for the last entry whose level is at least the new one or is 0, and goes right
// behind it; with no such entry it appends. Putting 6 into 7, 5 finds the 7 and gives 7, 6, 5.
// Putting 7 into 7, 0, 5 finds the 0 and gives 7, 0, 7, 5.
TEST(PacketQueue, InsertsBehindTheLastEntryOfAtLeastItsLevelOrOfLevelZero) {
    const struct {
        std::vector<int> before;
        int level;
        std::vector<int> after;
    } cases[] = {
        {{}, 5, {5}},
        {{7, 5}, 6, {7, 6, 5}},
        {{5}, 6, {5, 6}},  // nothing of level 6 or more: appended, not put first
        {{5, 6}, 7, {5, 6, 7}},
        {{7, 7, 5}, 7, {7, 7, 7, 5}},
        {{4, 5, 5}, 7, {4, 5, 5, 7}},  // a file upload at the head keeps everything behind it
        {{7, 0, 5}, 7, {7, 0, 7, 5}},  // a level-0 entry is never overtaken
        {{0}, 7, {0, 7}},
        {{7, 6}, 0, {7, 6, 0}},
    };
    for (const auto& c : cases) {
        pPacketQueue q;
        // The starting lists are built with Insert as well, and each comes out as written. For 4,
        // 5, 5 the first 5 finds nothing of its level and is appended, and the second goes behind
        // it.
        for (int l : c.before) q.Insert(std::make_unique<ReplyEntry>(l));
        q.Insert(std::make_unique<ReplyEntry>(c.level));
        EXPECT_EQ(Levels(q), c.after) << "inserting " << c.level;
    }
}

TEST(PacketQueue, EntriesOfOneLevelKeepTheirOrder) {
    pPacketQueue q;
    for (uint32_t seq : {1u, 2u, 3u}) q.Insert(std::make_unique<ReplyEntry>(6, seq));
    // Nothing of level 7 is in the queue, so 9 goes to the end and not to the front. The next 6
    // then finds 9 as the last entry of at least its level and lands behind it: 1, 2, 3, 9, 4.
    q.Insert(std::make_unique<ReplyEntry>(7, 9));
    q.Insert(std::make_unique<ReplyEntry>(6, 4));
    std::vector<uint32_t> seqs;
    for (int i = 0; i < q.GetCount(); ++i) seqs.push_back(q.GetAt(i)->GetSequencer());
    EXPECT_EQ(seqs, (std::vector<uint32_t>{1, 2, 3, 9, 4}));
    EXPECT_EQ(q.FindSequencer(3), 2);
    EXPECT_EQ(q.FindSequencer(77), -1);
    // Indexes outside the list give null. With five entries, 5 is the first index past the end.
    EXPECT_EQ(q.GetAt(-1), nullptr);
    EXPECT_EQ(q.GetAt(5), nullptr);
    q.RemoveFirst();
    // An index past the end removes nothing. The new head, 2, comes from RemoveFirst alone.
    q.RemoveAt(9);
    EXPECT_EQ(q.GetFirst()->GetSequencer(), 2u);
    q.RemoveAll();
    EXPECT_TRUE(q.IsEmpty());
}

TEST(PacketQueue, OnlyTheHeadMayTakeAReply) {
    pPacketQueue q;
    int a = 0, b = 0;
    q.Insert(std::make_unique<ReplyEntry>(7, 100, &a));
    q.Insert(std::make_unique<ReplyEntry>(7, 200, &b));

    pAckPacket forSecond(200);
    // The second entry waits for exactly this number, but only the head is asked. The refusal
    // changes nothing in the queue.
    EXPECT_FALSE(q.Offer(forSecond));
    EXPECT_EQ(b, 0);
    pAckPacket forNobody(300);
    EXPECT_FALSE(q.Offer(forNobody));

    pAckPacket forFirst(100);
    EXPECT_TRUE(q.Offer(forFirst));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(q.GetCount(), 1);
    // The same reply is accepted now, because taking the first one removed its entry and moved the
    // second to the head.
    EXPECT_TRUE(q.Offer(forSecond));
    EXPECT_TRUE(q.IsEmpty());
}

TEST(PacketQueue, AHeadThatIsNotDoneStaysAndAClearInsideItsHandlerIsSafe) {
    pPacketQueue q;
    // The last argument keeps the entry from being finished by its reply. Offer still reports the
    // reply as taken, but leaves the entry at the head.
    auto entry = std::make_unique<ReplyEntry>(7, 5, nullptr, 0);
    // The queue owns the entry after the move. The plain pointer serves only to set the hook, and
    // is not used once the hook has emptied the queue.
    ReplyEntry* e = entry.get();
    q.Insert(std::move(entry));
    pAckPacket reply(5);
    EXPECT_TRUE(q.Offer(reply));
    EXPECT_EQ(q.GetCount(), 1);

    // A reset from inside the handler (a question the user answers with
    // Disconnect) deletes the list under the running entry.
    e->onReply = [&] { q.RemoveAll(); };
    EXPECT_TRUE(q.Offer(reply));
    EXPECT_TRUE(q.IsEmpty());
}

// ---------------------------------------------------------------------------

class ClientTest : public testing::Test {
protected:
    // The sink is declared before the client, which is given its address. Members are destroyed in
    // reverse order, so the sink outlives the client.
    RecordingSink sink;
    TestClient client{&sink};
};

// The values a client has before any connection. Both its own version and the one assumed for the
// peer are 12, and asking for a channel gives null instead of failing while there is none.
TEST_F(ClientTest, StartsAsTheLoginExpects) {
    EXPECT_EQ(client.GetPeerVersion(), 12);
    EXPECT_EQ(client.CopyState().GetFlags(), 0u);
    EXPECT_EQ(client.GetBusyCount(), 0);
    EXPECT_EQ(client.GetSink(), &sink);
    EXPECT_EQ(client.GetNick(), "");
    EXPECT_TRUE(client.GetReceiveGraphics());
    EXPECT_TRUE(client.GetReceiveText());
    EXPECT_TRUE(client.GetReceiveCursor());
    EXPECT_FALSE(client.IsPrivileged());
    EXPECT_FALSE(client.IsReadOnly());
    EXPECT_EQ(client.GetOwnAttrs().GetClientType(), 1);
    EXPECT_EQ(client.GetOwnAttrs().GetVersion(), 12);
    EXPECT_FALSE(client.GetUseProxy());
    EXPECT_EQ(client.GetProxy().GetPort(), 3010);
    EXPECT_EQ(client.GetProxy().GetTimeout(), 20000);
    EXPECT_EQ(client.GetCurrentChannel(), nullptr);
    EXPECT_EQ(client.GetChannelAt(0), nullptr);
}

TEST_F(ClientTest, OwnColourStartsAsTheDefaultAndTheProxyKeepsItsWaitPeriod) {
    // The default colour is shared by all clients, so it is saved here and put back below.
    // Otherwise later tests would start with this one's colour.
    const gColor saved = pClient::GetDefaultColor();
    pClient::CopyDefaultUserColor(gColor(10, 20, 30));
    // The client must be created after the default was changed, since it picks up its own colour
    // at construction.
    TestClient other(&sink);
    EXPECT_EQ(other.GetColor(), gColor(10, 20, 30));
    EXPECT_EQ(pClient::GetDefaultColor(), gColor(10, 20, 30));
    pClient::CopyDefaultUserColor(saved);

    // Host and port are taken over, but the 1 given here does not replace the wait period, which
    // stays at 20000.
    other.SetProxy(pServerAttr("proxy.example", 8080, 1));
    EXPECT_EQ(other.GetProxy().GetHost(), "proxy.example");
    EXPECT_EQ(other.GetProxy().GetPort(), 8080);
    EXPECT_EQ(other.GetProxy().GetTimeout(), 20000);
}

// The count goes 0, 1, 2, 1, 0, and the end calls made at 0 are ignored. Only the steps from 0 to
// 1 and from 1 to 0 are announced, so nested work shows as one busy period.
TEST_F(ClientTest, BusyEventsMarkOnlyTheFirstBeginAndTheLastEnd) {
    client.EndBusy();  // not busy: nothing
    client.BeginBusy();
    client.BeginBusy();
    EXPECT_TRUE(client.CopyState().Test(pClientState::kBusy));
    client.EndBusy();
    client.EndBusy();
    client.EndBusy();  // below zero is refused
    EXPECT_EQ(client.GetBusyCount(), 0);
    EXPECT_FALSE(client.CopyState().Test(pClientState::kBusy));
    EXPECT_EQ(sink.Names(), (std::vector<std::string>{"OnBusyBegin", "OnBusyEnd"}));
}

TEST_F(ClientTest, AResetZeroesTheBusyCountSilentlyAndTheNextBeginIsAnnouncedAgain) {
    client.SetState(pClientState::kConnected);
    client.BeginBusy();
    client.BeginBusy();
    sink.Clear();
    client.ResetSession();
    EXPECT_EQ(client.GetBusyCount(), 0);
    EXPECT_EQ(sink.Count("OnBusyEnd"), 0);
    // Had the reset left the count at 2, this would be a third nested begin and stay silent.
    client.BeginBusy();
    EXPECT_EQ(sink.Count("OnBusyBegin"), 1);
}

TEST_F(ClientTest, AResetClearsEverythingAndReportsTheEmptyLists) {
    client.SetState(pClientState::kConnected | pClientState::kJoined);
    client.EnterChannel(pChannelDesc());
    // This flag makes the reset report OnChannelLeftExtra as a fourth event. The second half of
    // the test clears it and gets just the three.
    client.SetServerInfoFlag1(true);
    // Nothing pumps in this test, so the packet and the wait entry are still queued when the reset
    // has to throw them away.
    client.QueuePacket(std::make_unique<pTextPacket>("hi"));
    client.AddReplyWait(std::make_unique<ReplyEntry>(7, 1));
    client.ResetSession();
    EXPECT_EQ(client.CopyState().GetFlags(), 0u);
    EXPECT_EQ(client.GetCurrentChannel(), nullptr);
    EXPECT_EQ(client.GetChannelCount(), 0);
    EXPECT_TRUE(client.GetSendQueue().IsEmpty());
    EXPECT_TRUE(client.GetReplyWaits().IsEmpty());
    EXPECT_EQ(sink.Names(),
              (std::vector<std::string>{"OnFilesChanged", "OnUsersChanged", "OnAdvertListChanged", "OnChannelLeftExtra"}));

    sink.Clear();
    client.SetServerInfoFlag1(false);
    // The client is already idle here, and ResetSession announces the three lists all the same. It
    // does not check whether there was a session to end.
    client.ResetSession();
    EXPECT_EQ(sink.Names(), (std::vector<std::string>{"OnFilesChanged", "OnUsersChanged", "OnAdvertListChanged"}));
}

TEST_F(ClientTest, DisconnectResetsOnlyAConnectingOrConnectedClient) {
    // An idle client returns 1 as well, so the return value does not tell whether there was
    // anything to disconnect. The empty sink does.
    EXPECT_EQ(client.Disconnect(), 1);
    EXPECT_TRUE(sink.calls.empty());
    for (uint32_t flags : {pClientState::kConnecting, pClientState::kConnected}) {
        sink.Clear();
        client.SetState(flags);
        EXPECT_EQ(client.Disconnect(), 1);
        EXPECT_EQ(sink.Count("OnUsersChanged"), 1);
        EXPECT_EQ(sink.Count("ReportError"), 0);
    }
}

TEST_F(ClientTest, DisconnectWithErrorReportsBeforeTheResetEvents) {
    // Unlike Disconnect, this resets an idle client too. The code 5 is reported before the reset
    // events, while 0 causes the reset without any report.
    client.DisconnectWithError(5);
    client.DisconnectWithError(0);
    EXPECT_EQ(sink.Names(), (std::vector<std::string>{"ReportError", "OnFilesChanged", "OnUsersChanged",
                                                      "OnAdvertListChanged", "OnFilesChanged", "OnUsersChanged",
                                                      "OnAdvertListChanged"}));
    EXPECT_EQ(sink.calls[0].ToString(), "ReportError(5)");
}

TEST_F(ClientTest, TheGateFollowsTheStateTheChannelAndTheOwnRights) {
    constexpr uint32_t C = pClientState::kConnected, J = pClientState::kJoined, G = pClientState::kJoining,
                       N = pClientState::kConnecting;
    pChannelDesc open;
    open.Graph = 1;
    open.Cursors = 1;
    open.Txt = 1;
    // A copy of the open channel with one property changed, so that a difference from the "joined"
    // row can come only from that property.
    pChannelDesc demo = open;
    demo.Demo = 1;
    pChannelDesc noGraph = open;
    noGraph.Graph = 0;
    noGraph.Cursors = 0;

    struct Case {
        const char* what;
        uint32_t state;
        const pChannelDesc* channel;
        bool readOnly;
        bool privileged;
        std::vector<int> allowed;  // codes 0-12 that pass
    };
    // Compared with "joined", read-only loses codes 7 to 10, a presentation loses 8 unless the
    // client is privileged, and a channel without drawing and pointers loses 8 and 9. Code 4
    // passes only when connected without joining, 5 only once joining or joined, and 12 in no row.
    const Case cases[] = {
        {"idle", 0, nullptr, false, false, {0}},
        {"connecting", N, nullptr, false, false, {0, 1}},
        {"connected", C, nullptr, false, false, {0, 1, 2, 3, 4, 6}},
        {"joining", C | G, nullptr, false, false, {0, 1, 2, 3, 5, 6}},
        {"joined without a channel", C | J, nullptr, false, false, {0, 1, 2, 3, 5, 6, 10, 11}},
        {"joined", C | J, &open, false, false, {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}},
        {"read-only", C | J, &open, true, false, {0, 1, 2, 3, 5, 6, 11}},
        {"presentation", C | J, &demo, false, false, {0, 1, 2, 3, 5, 6, 7, 9, 10, 11}},
        {"presentation, privileged", C | J, &demo, false, true, {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}},
        {"no drawing, no pointers", C | J, &noGraph, false, false, {0, 1, 2, 3, 5, 6, 7, 10, 11}},
    };
    // Each row gets a new client and sink, so no channel or right is carried over from the row
    // before.
    for (const Case& c : cases) {
        RecordingSink s;
        TestClient t(&s);
        t.SetState(c.state);
        if (c.channel) t.EnterChannel(*c.channel);
        t.SetReadOnlyMode(c.readOnly);
        t.SetPrivileged(c.privileged);
        std::vector<int> allowed;
        // Every code is tried, not just the listed ones, so a code that passes by mistake fails
        // the row as well.
        for (int code = 0; code <= 12; ++code)
            if (t.IsAllowed(code)) allowed.push_back(code);
        EXPECT_EQ(allowed, c.allowed) << c.what;
    }
}

TEST_F(ClientTest, PointerMovesAreQueuedOnlyWhenAllowed) {
    // No state is set yet, so the gate refuses and the move is dropped without being queued for
    // later.
    client.SendPointer(3, 4);
    EXPECT_TRUE(client.GetSendQueue().IsEmpty());
    pChannelDesc desc;
    // The channel must permit pointers in addition to the joined state; without this the second
    // call would not be sure to queue anything.
    desc.Cursors = 1;
    client.SetState(pClientState::kConnected | pClientState::kJoined);
    client.EnterChannel(desc);
    client.SendPointer(3, 4);
    ASSERT_EQ(client.GetSendQueue().GetCount(), 1);
    EXPECT_EQ(client.GetSendQueue().GetFirst()->GetFamily(), FAMILY_MOVE);
}

}  // namespace
