// Requests: the packet each one queues, its reply-wait entry and busy unit,
// their gates, and what the server's replies change (against the loopback
// server).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QRect>

#include <gtest/gtest.h>

#include "gr/inc/gprim.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/pdraw.h"
#include "protocol/packets/plogin.h"
#include "tests/protocol/client/login_fixture.h"

namespace {

// Each is one bit of the client's state, so a case that needs a client inside a channel sets both
// with `|`.
constexpr uint32_t kConnected = pClientState::kConnected, kJoined = pClientState::kJoined;

// The cast is unchecked: it holds only while the entry at `index` is a pSendPacketHandle, as the
// entries read here are. `index` must lie inside the queue, so the tests check the count first or
// know it from the requests they made.
const pPacket& QueuedAt(const pClient& c, int index) {
    return static_cast<const pSendPacketHandle&>(*c.GetSendQueue().GetAt(index)).GetPacket();
}

// A primitive of three packet slots, the middle one empty.
class ThreeSlotPrim : public gPrim {
public:
    ThreeSlotPrim() : gPrim(2) {}
    // Nothing is painted here. The override is there so that the class can be instantiated; the
    // tests use only the packet slots.
    void Draw(QPainter&, bool) const override {}
    int GetPacketCount() const override { return 3; }
    // The slot number is passed on as the line's colour, so a queued packet tells which slot it
    // came from: slot 0 gives colour 0 and slot 2 gives colour 2.
    std::unique_ptr<pPacket> CreatePacket(int index) const override {
        // Null stands for a slot without a packet; the sender has to step over it and still go on
        // to slot 2.
        if (index == 1) return nullptr;
        return std::make_unique<pLinePacket>(static_cast<uint8_t>(index), 1, 0, WirePoint(index, 0), WirePoint(0, 0));
    }
};

// Each row runs on a client of its own that is never connected. Its state is set by hand, so the
// packets stay in the send queue and can be read there, and no reply can remove a wait entry
// before it is checked.
TEST(Requests, EachQueuesItsPacketWithItsReplyWaitAndBusyUnit) {
    struct Case {
        const char* what;
        // State bits set just before the request. The operator and read-only rows use 0, which
        // shows that these requests are queued even without a connection.
        uint32_t state;
        // Makes the request and returns its result. Every row is expected to return 1.
        std::function<int(MemberClient&)> request;
        int type;           // of the packet queued (family 0 unless `family`)
        const char* entry;  // run-time class of the wait entry, or null
        // Busy count expected right after the request. List, create, leave and delete hold one
        // unit until they are answered; the others hold none, even where they wait for a reply, as
        // join does.
        int busy;
        int family = FAMILY_CONTROL;
    };
    // Declared before the table because the primitive row captures it by reference and uses it
    // when the loop runs.
    ThreeSlotPrim prim;
    const Case cases[] = {
        {"ping server", kConnected, [](MemberClient& c) { return c.PingServer(); }, PING, "pPingPacketHandle", 0},
        {"list", kConnected, [](MemberClient& c) { return c.RequestChannelList(nullptr); }, LIST, "pPacketHandle", 1},
        {"create", kConnected,
         [](MemberClient& c) {
             return c.CreateChannel("new", "a", "b", nullptr, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 640, 480, 0);
         },
         NCHANNEL, "pNewChannelPacketHandle", 1},
        {"join", kConnected, [](MemberClient& c) { return c.JoinChannel("LOBBY", nullptr); }, JOIN, "pJoinPacketHandle",
         0},
        {"leave", kConnected | kJoined, [](MemberClient& c) { return c.LeaveChannel(); }, LEAVE, "pPacketHandle", 1},
        {"delete", kConnected, [](MemberClient& c) { return c.DeleteChannel("lobby", "adm"); }, DCHANNEL,
         "pDelChannelPacketHandle", 1},
        {"chop", 0, [](MemberClient& c) { return c.SetOperator(true, "bob", nullptr); }, CHOP, "pStringPacketHandle",
         0},
        {"unchop", 0, [](MemberClient& c) { return c.SetOperator(false, "bob", "adm"); }, UNCHOP,
         "pStringPacketHandle", 0},
        {"read-only", 0, [](MemberClient& c) { return c.SetReadOnly(true, "bob", nullptr); }, READ_ONLY,
         "pStringPacketHandle", 0},
        {"read-write", 0, [](MemberClient& c) { return c.SetReadOnly(false, "bob", nullptr); }, READ_WRITE,
         "pStringPacketHandle", 0},
        {"kick", kConnected | kJoined, [](MemberClient& c) { return c.KickUser("bob", nullptr); }, KICK,
         "pKickOffPacketHandle", 0},
        {"watch", kConnected, [](MemberClient& c) { return c.WatchUser("b*", nullptr, nullptr); }, WATCH, nullptr, 0},
        {"clear watch", kConnected, [](MemberClient& c) { return c.ClearWatch(); }, CLEAR_WATCH, nullptr, 0},
        {"ping user", kConnected | kJoined, [](MemberClient& c) { return c.PingUser("bob"); }, PING,
         "pPingPacketHandle", 0},
        {"change info", kConnected,
         [](MemberClient& c) { return c.ChangeUserInfo("al", "Al", "a@x", true, false, true, false); }, USER,
         "pChangeInfoPacketHandle", 0},
        {"chat", kConnected | kJoined, [](MemberClient& c) { return c.SendChat("hi", nullptr); }, TEXT, nullptr, 0,
         FAMILY_CHAT},
        {"clear chat", kConnected | kJoined, [](MemberClient& c) { return c.SendClearChat(); }, CLEAR_CHAT, nullptr, 0,
         FAMILY_CHAT},
        {"url", kConnected | kJoined, [](MemberClient& c) { return c.SendUrl("http://x"); }, URL, nullptr, 0,
         FAMILY_URL},
        {"wipe", kConnected | kJoined, [](MemberClient& c) { return c.SendClearBoard(nullptr); }, WIPE, nullptr, 0,
         FAMILY_DRAW},
        {"pointer", kConnected | kJoined,
         [](MemberClient& c) {
             // The result plays no part here: the lambda returns 1 itself to pass the shared
             // check, and the queued MOVE packet is what proves the call worked.
             c.SendPointer(1, 2);
             return 1;
         },
         MOVE, nullptr, 0, FAMILY_MOVE},
        {"primitive", kConnected | kJoined,
         [&prim](MemberClient& c) {
             // This queues two packets, from slots 0 and 2. The loop looks at the first one only;
             // the order and the skipped slot are tested further down.
             c.SendPackets(prim);
             return 1;
         },
         LINE, nullptr, 0, FAMILY_DRAW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sink is declared before the client that points to it, so it is destroyed after the
        // client.
        RecordingSink sink;
        MemberClient client(&sink);
        client.SetNick("alice");
        // Gives the rows that name bob a member to find. Without it the private ping would return
        // 0, as the gate test shows for an unknown name.
        client.members["bob"] = pUserAttrs();
        // A joined row needs a current channel. The others only need lobby in the channel list,
        // where join and delete look it up. Join asks for LOBBY, so the difference in case must
        // not stop it.
        if (c.state & kJoined)
            client.EnterChannel(ChannelNamed("lobby"));
        else
            client.AddChannel(ChannelNamed("lobby"));
        // Set after the channel, so that the row's own bits are the ones in force when the request
        // is made.
        client.SetState(c.state);
        EXPECT_EQ(c.request(client), 1);
        // At least one rather than exactly one, because the primitive row queues two packets.
        ASSERT_GE(client.GetSendQueue().GetCount(), 1);
        const pPacket& packet = QueuedAt(client, 0);
        EXPECT_EQ(packet.GetFamily(), c.family);
        EXPECT_EQ(packet.GetType(), c.type);
        EXPECT_EQ(client.GetBusyCount(), c.busy);
        // A request without a reply must leave no entry behind, since nothing would ever come to
        // remove it. The row ends here because there is no entry to inspect.
        if (!c.entry) {
            EXPECT_TRUE(client.GetReplyWaits().IsEmpty());
            continue;
        }
        // The assertion stops the test before GetFirst is dereferenced on an empty list.
        ASSERT_EQ(client.GetReplyWaits().GetCount(), 1);
        const pPacketHandleBase& entry = *client.GetReplyWaits().GetFirst();
        EXPECT_STREQ(entry.GetRuntimeClassName(), c.entry);
        // A reply names the packet it answers by its sequencer, so the entry has to carry the same
        // number as the queued packet or the two could not be matched.
        EXPECT_EQ(entry.GetSequencer(), packet.GetSequencer());
        EXPECT_EQ(entry.GetType(), c.type);
    }
}

// The client here starts neither connected nor joined, and all calls share it. A single packet or
// wait entry that slipped past any gate would therefore show in the emptiness checks that follow.
TEST(Requests, RefusedByTheirGatesTheyQueueNothing) {
    RecordingSink sink;
    MemberClient client(&sink);
    ThreeSlotPrim prim;
    const std::vector<std::pair<const char*, std::function<int()>>> zero = {
        {"ping server", [&] { return client.PingServer(); }},
        {"list", [&] { return client.RequestChannelList("x"); }},
        {"create", [&] { return client.CreateChannel("n", 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0); }},
        {"join", [&] { return client.JoinChannel("lobby", nullptr); }},
        {"leave", [&] { return client.LeaveChannel(); }},
        {"delete", [&] { return client.DeleteChannel("lobby", nullptr); }},
        {"watch", [&] { return client.WatchUser("a", "b", "c"); }},
        {"clear watch", [&] { return client.ClearWatch(); }},
        {"change info", [&] { return client.ChangeUserInfo("a", "b", "c", true, true, true, true); }},
        {"url", [&] { return client.SendUrl("u"); }},
        {"clear board", [&] { return client.SendClearBoard(nullptr); }},
        {"clear chat", [&] { return client.SendClearChat(); }},
    };
    // Zero tells the caller that the request was not made. `what` names the failing request, as
    // they all share this line.
    for (const auto& [what, request] : zero) EXPECT_EQ(request(), 0) << what;
    // These decline quietly.
    EXPECT_EQ(client.KickUser("bob", nullptr), 1);
    // The result is 1 although nothing is sent, so 1 from these three requests is no proof of a
    // queued packet. With the state set further down, the same call returns 0 for an unknown name:
    // the state is checked before the member.
    EXPECT_EQ(client.PingUser("bob"), 1);
    EXPECT_EQ(client.SendChat("hi", nullptr), 1);
    client.SendPackets(prim);
    // Covers every call made so far, those that returned 0 as well as those that returned 1.
    EXPECT_TRUE(client.GetSendQueue().IsEmpty());
    EXPECT_TRUE(client.GetReplyWaits().IsEmpty());
    // Joined, but the user pinged is no member.
    client.SetState(kConnected | kJoined);
    EXPECT_EQ(client.PingUser("nobody"), 0);
    EXPECT_TRUE(client.GetSendQueue().IsEmpty());
}

// One client takes all the requests and nothing drains its queue, so the indices below depend on
// the order of the calls: 0 and 1 are the lists, 2 the ping, 3 the cleared rectangle, 4 and 5 the
// lines, 6 the cut and 7 the change of information. A request added in the middle shifts all later
// ones.
TEST(Requests, ThePacketsCarryWhatTheRequestsWereGiven) {
    RecordingSink sink;
    MemberClient client(&sink);
    client.SetNick("alice");
    client.members["bob"] = pUserAttrs();
    client.EnterChannel(ChannelNamed("lobby"));
    client.SetState(kConnected | kJoined);

    // The list mask: all channels, or one name matched exactly.
    client.RequestChannelList(nullptr);
    // The mask is a regular expression, so the dot has to be escaped. Unescaped, `a.b` would also
    // match a channel called axb.
    client.RequestChannelList("a.b");
    EXPECT_EQ(static_cast<const pListPacket&>(QueuedAt(client, 0)).GetMask(), ".*");
    EXPECT_EQ(static_cast<const pListPacket&>(QueuedAt(client, 1)).GetMask(), "^a\\.b$");

    // A private ping goes to its member by category 5 and the to-name.
    client.PingUser("bob");
    EXPECT_EQ(QueuedAt(client, 2).GetCategory(), DIRECT_PACKET);
    EXPECT_EQ(QueuedAt(client, 2).GetTo(), "bob");

    // A rectangle given right to left is cleared by its normalized corners,
    // in colour 15 and a 1-pixel pen, filled.
    const QRect backwards(QPoint(30, 40), QPoint(10, 5));
    // Here the corner points themselves are sent, from (10, 5) to (30, 40), with nothing added to
    // the right and bottom edges, unlike the board rectangle further down.
    client.SendClearBoard(&backwards);
    const auto& rect = static_cast<const pRectPacket&>(QueuedAt(client, 3));
    EXPECT_EQ(rect.GetType(), RECT);
    EXPECT_EQ(rect.Point1.x, 10);
    EXPECT_EQ(rect.Point1.y, 5);
    EXPECT_EQ(rect.Point2.x, 30);
    EXPECT_EQ(rect.Point2.y, 40);
    EXPECT_EQ(rect.Colour, 15);
    EXPECT_EQ(rect.Thick, 1);
    EXPECT_EQ(rect.Style, 0);
    EXPECT_EQ(rect.IsFilled, 1);

    // A primitive's packets go in order; empty slots are skipped.
    ThreeSlotPrim prim;
    client.SendPackets(prim);
    // Two lists, one ping, one rectangle and two lines make six. Had the empty slot been queued as
    // well, there would be seven.
    ASSERT_EQ(client.GetSendQueue().GetCount(), 6);
    EXPECT_EQ(static_cast<const pLinePacket&>(QueuedAt(client, 4)).Colour, 0);
    // Colour 2 directly after colour 0 shows that slot 1 was left out and that slot 2 kept its
    // place in the order.
    EXPECT_EQ(static_cast<const pLinePacket&>(QueuedAt(client, 5)).Colour, 2);

    // A board rectangle (cut by the selection tool) clears up to one past
    // its right and bottom edges, as the board drew it.
    static_cast<gClientLink&>(client).SendClearRect(QRect(10, 5, 20, 35));
    const auto& cut = static_cast<const pRectPacket&>(QueuedAt(client, 6));
    EXPECT_EQ(cut.Point1.x, 10);
    EXPECT_EQ(cut.Point1.y, 5);
    EXPECT_EQ(cut.Point2.x, 30);
    EXPECT_EQ(cut.Point2.y, 40);

    // The change of information leaves the own record alone until the reply.
    client.ChangeUserInfo("al", "Al", "a@x", true, true, true, false);
    // A server may refuse the change, so the new nick must not be visible before the
    // acknowledgement. Until then it lives only in the wait entry.
    EXPECT_EQ(client.GetNick(), "alice");
    // Index 3 because four requests of this test wait for a reply: the two lists, the ping and
    // this one. The rectangles and lines add no entry.
    const auto& entry = static_cast<const pChangeInfoPacketHandle&>(*client.GetReplyWaits().GetAt(3));
    EXPECT_EQ(entry.GetRecord().GetNick(), "al");
}

// Breaks may be \r, \n or any run of them, and empty pieces are dropped. So `a\r\n\r\nb` gives two
// packets, and a text made only of breaks gives none.
TEST(Requests, ChatIsOneLinePerPieceBetweenLineBreaks) {
    const struct {
        const char* text;
        const char* recipient;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\n\r\nb", nullptr, {"a", "b"}},
        {"\r\n\n\r", nullptr, {}},
        {"one\ntwo\r", "bob", {"one", "two"}},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        MemberClient client(&sink);
        // The private row needs bob as a member of the channel.
        client.members["bob"] = pUserAttrs();
        client.EnterChannel(ChannelNamed("lobby"));
        client.SetState(kConnected | kJoined);
        // The result is 1 even for the row that queues nothing, so text without any content does
        // not count as a failure.
        EXPECT_EQ(client.SendChat(c.text, c.recipient), 1);
        std::vector<std::string> lines;
        for (int i = 0; i < client.GetSendQueue().GetCount(); ++i) {
            const auto& line = static_cast<const pTextPacket&>(QueuedAt(client, i));
            lines.push_back(line.Text);
            // Compares two truth values: the packet is direct exactly when the row has a
            // recipient, which also rules out a public line marked as private.
            EXPECT_EQ(line.GetCategory() == DIRECT_PACKET, c.recipient != nullptr);
            if (c.recipient) {
                // Checked only with a recipient, because a std::string must not be compared with a
                // null pointer.
                EXPECT_EQ(line.GetTo(), c.recipient);
            }
        }
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

// A line longer than one packet holds goes whole, in pieces that each fit
// with the sender's and the channel's names the server puts before them.
TEST(Requests, AChatLineTooLongForOnePacketGoesInPiecesThatFit) {
    std::string longLine;
    // Two whole packets' worth and five bytes more, so two pieces can never hold it. The letters
    // run from a to z and start again, so bytes lost or doubled at a cut show once the pieces are
    // joined.
    for (size_t i = 0; i < 2 * kMaxPacketSize + 5; ++i) longLine += char('a' + i % 26);
    // The cast gives both elements the type const char*. A bare nullptr next to a string literal
    // would leave the loop's list without a common type.
    for (const char* recipient : {static_cast<const char*>(nullptr), "bob"}) {
        RecordingSink sink;
        MemberClient client(&sink);
        client.members["bob"] = pUserAttrs();
        client.EnterChannel(ChannelNamed("lobby"));
        client.SetState(kConnected | kJoined);
        // The short line in front checks that lines are split at breaks first: it gets a packet of
        // its own and is not filled up from the long one.
        EXPECT_EQ(client.SendChat(("short\n" + longLine).c_str(), recipient), 1);
        // Each name costs its length and one byte more. For lobby that is 6, so with a nick of n
        // bytes the room is kMaxPacketSize - n - 7.
        const size_t room = kMaxPacketSize - (client.GetNick().size() + 1) - (std::string("lobby").size() + 1);
        const pPacketQueue& queue = client.GetSendQueue();
        // One packet for the short line and three for the long one.
        ASSERT_EQ(queue.GetCount(), 4);
        EXPECT_EQ(static_cast<const pTextPacket&>(QueuedAt(client, 0)).Text, "short");
        std::string joined;
        for (int i = 1; i < queue.GetCount(); ++i) {
            const auto& piece = static_cast<const pTextPacket&>(QueuedAt(client, i));
            // The size of the whole packet is measured, not that of its text, so whatever else it
            // carries counts against the room too. It is asked for the peer's version, the same
            // one that Write gets below.
            const size_t size = static_cast<size_t>(piece.GetSize(client.GetPeerVersion()));
            EXPECT_LE(size, room);
            // Pieces 1 and 2 must use the room to the last byte; only piece 3 may be shorter, as
            // it carries what is left.
            if (i < 3) {
                EXPECT_EQ(size, room) << "full pieces";
            }
            std::vector<uint8_t> frame(kMaxPacketSize);
            // The bytes written must agree with the size announced, or the limit checked above
            // would say nothing about the real frame.
            EXPECT_EQ(piece.Write(frame.data(), frame.size(), client.GetPeerVersion()), static_cast<int>(size));
            joined += piece.Text;
        }
        EXPECT_EQ(joined, longLine);
    }
}

// The client's own read-only mode is on in every row. Unmoderated, that leaves only private chat.
// Moderated, a private line may go to a read-only member, or to a plain member if the sender is
// privileged, and public chat needs a privileged member present.
TEST(Requests, ChatPermissionsOfAReadOnlyUserFollowTheModerationRules) {
    pUserAttrs plain, readOnly, moderator;
    readOnly.SetReadOnly(true);
    moderator.SetPrivileged(true);
    const struct {
        const char* what;
        bool moderated;
        // Whether the client itself is privileged. It opens the way to a plain member, yet the row
        // with the moderator shows that it does not open the way to another privileged one.
        bool ownPrivileged;
        const pUserAttrs* member;  // bob, or none
        bool toBob;
        bool allowed;
    } cases[] = {
        {"unmoderated, public", false, false, &plain, false, false},
        {"unmoderated, private", false, false, &plain, true, true},
        {"moderated, to a non-member", true, false, nullptr, true, false},
        {"moderated, to a read-only member", true, false, &readOnly, true, true},
        {"moderated, to a moderator", true, true, &moderator, true, false},
        {"moderated, to a member, not privileged", true, false, &plain, true, false},
        {"moderated, to a member, privileged", true, true, &plain, true, true},
        {"moderated, public, a moderator present", true, false, &moderator, false, true},
        {"moderated, public, nobody privileged", true, false, &plain, false, false},
    };
    for (const auto& c : cases) {
        RecordingSink sink;
        MemberClient client(&sink);
        // The description is completed before the channel is entered, because EnterChannel is what
        // hands it to the client.
        pChannelDesc desc = ChannelNamed("lobby");
        desc.Moderated = c.moderated;
        client.EnterChannel(desc);
        client.SetState(kConnected | kJoined);
        client.SetReadOnlyMode(true);
        client.SetPrivileged(c.ownPrivileged);
        // With a null member bob stays unknown, which makes him the non-member of the third row.
        if (c.member) client.members["bob"] = *c.member;
        EXPECT_EQ(client.CanChat(c.toBob ? "bob" : nullptr), c.allowed) << c.what;
    }
    // Without the text flag nobody chats.
    RecordingSink sink;
    MemberClient client(&sink);
    pChannelDesc mute = ChannelNamed("lobby");
    // Read-only mode is not set on this client, so the refusal comes from the channel's flag
    // alone.
    mute.Txt = 0;
    client.EnterChannel(mute);
    client.SetState(kConnected | kJoined);
    EXPECT_FALSE(client.CanChat(nullptr));
}

// ---------------------------------------------------------------------------
// Against the server

class ReplyTest : public LoginTest {
protected:
    // Puts a client into lobby through a real login. The channels have to be on the server before
    // that, and the sink is cleared last so that the tests count only the calls caused by their
    // own requests.
    void SetUp() override {
        LoginTest::SetUp();
        server.channels = {ChannelNamed("lobby"), ChannelNamed("other")};
        ASSERT_EQ(Login(nullptr, "lobby", nullptr), 1);
        ASSERT_TRUE(Pump([&] { return client->CopyState().IsJoined(); }));
        sink.Clear();
    }
    // Sends the request and pumps until its entry is gone.
    void Answered(int made) {
        // `made` is the request's own result: the request has already been queued when this runs.
        // A failed assertion leaves only this helper, so the calling test still goes on.
        ASSERT_EQ(made, 1);
        ASSERT_TRUE(Pump([&] { return client->GetReplyWaits().IsEmpty(); }));
        EXPECT_EQ(client->GetBusyCount(), 0);
    }
};

// The steps build on each other: the channel deleted is the one just created, the list is fetched
// after that, and leaving comes last because it takes away what the earlier steps gave.
TEST_F(ReplyTest, AcknowledgementsApplyWhatWasAsked) {
    Answered(client->PingServer());
    EXPECT_EQ(sink.Count("OnServerPingReply"), 1);

    Answered(client->CreateChannel("made", "secret", "adm", nullptr, nullptr, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0));
    EXPECT_EQ(sink.Count("OnChannelAdded"), 1);
    // Found under MADE although it was created as made: channel names are looked up without regard
    // to case.
    const pChannel* made = client->FindChannel("MADE");
    ASSERT_NE(made, nullptr);
    // Only whether it has passwords is kept.
    EXPECT_EQ(made->GetDesc().AccessPassword, "********");
    EXPECT_EQ(made->GetDesc().AdminPassword, "********");

    // Uses the admin password the channel was created with.
    Answered(client->DeleteChannel("made", "adm"));
    EXPECT_EQ(sink.Count("OnChannelRemoved"), 1);
    EXPECT_EQ(client->FindChannel("made"), nullptr);

    Answered(client->RequestChannelList(nullptr));
    EXPECT_EQ(sink.Count("OnChannelListChanged"), 1);
    // The channel joined is kept as it is, the rest replaced.
    EXPECT_EQ(client->GetCurrentChannel(), client->FindChannel("lobby"));
    // lobby and other. The joined channel also appears in the server's list but must not be
    // entered twice.
    EXPECT_EQ(client->GetChannelCount(), 2);

    // alice is this client's own nick, so the acknowledgement raises the client itself, not just a
    // member's record.
    Answered(client->SetOperator(true, "alice", "adm"));
    EXPECT_TRUE(client->IsPrivileged());

    Answered(client->ChangeUserInfo("alicia", "A", "a@x", true, true, true, false));
    EXPECT_EQ(client->GetNick(), "alicia");

    Answered(client->LeaveChannel());
    EXPECT_FALSE(client->CopyState().IsJoined());
    EXPECT_EQ(client->GetCurrentChannel(), nullptr);
    // The privilege gained above belonged to the channel and ends with it.
    EXPECT_FALSE(client->IsPrivileged());
    // Over all requests each begin has its end, including those of requests that hold no unit at
    // the time of the check.
    EXPECT_EQ(sink.Count("OnBusyBegin"), sink.Count("OnBusyEnd"));
}

TEST_F(ReplyTest, AnErrShowsItsReasonEndsItsBusyUnitAndAJoinStopsJoining) {
    // Maps a packet type to the reason sent back in place of an acknowledgement. Types not named
    // here, such as the list and leave requests below, are answered as usual.
    server.refuse = {{DCHANNEL, "Not yours"}, {JOIN, "Channel full"}};
    // Fetched first so that the client knows other, which it then tries to delete and to join.
    Answered(client->RequestChannelList(nullptr));
    Answered(client->DeleteChannel("other", nullptr));
    EXPECT_EQ(sink.calls.back().ToString(), "ShowMessage(Not yours)");
    // A refused delete must leave the channel in the client's list.
    EXPECT_NE(client->FindChannel("other"), nullptr);

    Answered(client->LeaveChannel());
    // Answered is not used here, because the joining state has to be seen between the request and
    // its refusal.
    ASSERT_EQ(client->JoinChannel("other", nullptr), 1);
    EXPECT_TRUE(client->CopyState().IsJoining());
    ASSERT_TRUE(Pump([&] { return client->GetReplyWaits().IsEmpty(); }));
    EXPECT_EQ(sink.calls.back().ToString(), "ShowMessage(Channel full)");
    // The refusal must clear the joining state without setting the joined one; otherwise the
    // client would stay halfway into a channel.
    EXPECT_FALSE(client->CopyState().IsJoining());
    EXPECT_FALSE(client->CopyState().IsJoined());
}

TEST_F(ReplyTest, AMembersPingIsAnsweredByThatMemberAndEndsTheWait) {
    RecordingSink bobSink;
    MemberClient bob(&bobSink);
    bob.SetNick("bob");
    ASSERT_EQ(bob.Connect(Server(), nullptr, "lobby", nullptr), 1);
    // Both clients are pumped from here on: bob has to process the ping and send his answer before
    // alice's wait can end.
    ASSERT_TRUE(PumpUntil({client.get(), &bob}, [&] { return bob.CopyState().IsJoined(); }));
    client->members["bob"] = pUserAttrs();
    ASSERT_EQ(client->PingUser("bob"), 1);
    ASSERT_TRUE(PumpUntil({client.get(), &bob}, [&] { return client->GetReplyWaits().IsEmpty(); }));
    // Bob's answer names the ping it got and goes back to alice alone.
    const LoopServer::Session& bobs = *server.SessionAt(1);
    const auto acks = bobs.ReceivedOf(FAMILY_CONTROL, ACK);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].Category(), DIRECT_PACKET);
    auto ack = Decode(acks[0]);
    EXPECT_EQ(ack->GetTo(), "alice");
    // The acknowledgement carries the sequencer of alice's ping as the server received it, which
    // is how her client finds the entry to remove.
    EXPECT_EQ(server.SessionAt(0)->ReceivedOf(FAMILY_CONTROL, PING).at(0).Sequencer(),
              static_cast<pAckPacket&>(*ack).GetAckSequencer());
}

}  // namespace
