// Channel and member records kept from the server's replies and notices,
// and the events the control, chat, drawing and pointer handlers raise.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "gr/inc/gconfig.h"
#include "gr/inc/gprim.h"
#include "protocol/client/pchannel.h"
#include "protocol/client/puser.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/pdraw.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"
#include "protocol/packets/ptransfer.h"
#include "tests/protocol/client/channel_fixture.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

TEST(UserRecord, FlagsNickAndRecorder) {
    pUser u("Recorder", "R", "r@x", true, false);
    EXPECT_TRUE(u.IsRecorder());
    EXPECT_TRUE(u.IsPrivileged());
    EXPECT_FALSE(u.IsReadOnly());
    // Being the recorder follows from the nick, so a rename ends it. The pointer's label is
    // renamed along with the record.
    u.SetNick("carol");
    EXPECT_EQ(u.GetPointer().GetLabel(), "carol");
    EXPECT_FALSE(u.IsRecorder());
    u.SetReadOnly(true);
    EXPECT_TRUE(u.GetAttrs().IsReadOnly());
    // A null nick is accepted and reads back as an empty string.
    pUser empty(nullptr);
    EXPECT_EQ(empty.GetNick(), "");
}

TEST(UserRecord, TheChannelDrawsOnlyPlacedPointers) {
    pChannel channel;
    // The channel takes ownership of the member and hands back a plain pointer to it.
    pUser* bob = channel.AddUser(std::make_unique<pUser>("bob", "", "", false, false));
    pUser* eve = channel.AddUser(std::make_unique<pUser>("eve", "", "", false, false));
    bob->GetPointer().MoveTo(20, 30);
    eve->GetPointer().Hide();
    QImage board(120, 80, QImage::Format_RGB32);
    board.fill(Qt::white);
    // The copy shares its pixels with the board until the painter writes to the board; then the
    // board gets its own, and this one stays white.
    const QImage blank = board;
    {
        // The painter lives in its own block so that painting has ended before the pixels are
        // read.
        QPainter dc(&board);
        channel.DrawPointers(dc);
    }
    int changed = 0;
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x)
            if (board.pixel(x, y) != blank.pixel(x, y)) {
                ++changed;
                // Bob's label at 20,30 is the one area that may change, so a mark left by the
                // hidden eve elsewhere on the board fails here.
                EXPECT_TRUE(bob->GetPointer().GetLabelRect(20, 30).contains(x, y)) << x << "," << y;
            }
    // Without this check a channel that draws nothing at all would pass the loop above.
    EXPECT_GT(changed, 0);
}

TEST(ChannelRecord, MembersCountIterationAndLookup) {
    pChannel c("lobby", 640, 480, 1, 1, 1, 0, true, false, 0, 0, 0, 0, 0, 7, "u", "d");
    EXPECT_EQ(c.GetDesc().AccessPassword, "***");
    EXPECT_FALSE(c.HasAdminPassword());
    EXPECT_EQ(c.GetUserCount(), 7);  // not joined: what the server said
    // Once members are listed, the 7 given to the constructor no longer counts: the three added
    // here and the own user make 4.
    pUser* a = c.AddUser(std::make_unique<pUser>("a", "", "", false, false));
    c.AddUser(std::make_unique<pUser>("recorder", "", "", false, false));
    c.AddUser(std::make_unique<pUser>("b", "", "", false, false));
    EXPECT_EQ(c.GetUserCount(), 4);  // members and the own user
    EXPECT_EQ(c.FindUser("A"), nullptr);  // nicks compare with case
    EXPECT_EQ(c.FindUser("a"), a);
    EXPECT_EQ(c.FindRecorder()->GetNick(), "recorder");
    // The channel itself keeps the position of the walk: GetFirstUser() sets it and NextUser()
    // moves it on. Two walks over the same channel at once would therefore disturb each other.
    EXPECT_EQ(c.GetFirstUser(), a);
    EXPECT_EQ(c.NextUser()->GetNick(), "recorder");
    // The walk stood at recorder, so without the reset the next member would be b. With a gone,
    // recorder is the first member and is returned again.
    c.RemoveUser(a);  // moves the iteration back to the first member
    EXPECT_EQ(c.NextUser()->GetNick(), "recorder");
    // Two members are left, and an index past the end gives null.
    EXPECT_EQ(c.GetUserAt(5), nullptr);
}

TEST_F(ChannelTest, JoiningFillsTheMemberListAndEachSideSeesTheOther) {
    // The listed count leaves out the own user: with alice and bob in the channel each of them
    // lists 1, while GetUserCount() gives 2.
    ASSERT_EQ(bob->GetCurrentChannel()->GetListedUserCount(), 1);
    EXPECT_EQ(bob->GetCurrentChannel()->GetUserAt(0)->GetNick(), "alice");
    EXPECT_EQ(alice->GetCurrentChannel()->GetListedUserCount(), 1);
    EXPECT_EQ(alice->GetCurrentChannel()->GetUserCount(), 2);

    // A third member: the join notice reaches both, in the Part's order.
    RecordingSink carolSink;
    auto carol = Join("carol", carolSink);
    ASSERT_TRUE(carol);
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnUserJoined") == 1 && aliceSink.Count("OnUserJoined") == 1; }));
    EXPECT_THAT(Calls(bobSink), ElementsAre("OnUserJoined(carol)"));
    EXPECT_EQ(carol->GetCurrentChannel()->GetListedUserCount(), 2);
    // Only the presence of these events is checked for the one who joins; their order and any
    // further events are left open.
    EXPECT_THAT(Calls(carolSink), testing::IsSupersetOf({"OnFilesChanged", "OnUsersChanged", "OnBoardReset",
                                                        "OnChannelEntered"}));

    carol->LeaveChannel();
    ASSERT_TRUE(PumpUntil({alice.get(), bob.get(), carol.get()}, [&] { return bobSink.Count("OnUserLeft") == 1; }));
    // The sink was not cleared, so the join is still the first entry. A departure also reports the
    // pointer at -1,-1, the position that hides it.
    EXPECT_THAT(Calls(bobSink), ElementsAre("OnUserJoined(carol)", "OnUserLeft(carol)", "OnRemotePointer(carol,-1,-1)"));
    EXPECT_EQ(bob->GetCurrentChannel()->FindUser("carol"), nullptr);

    // A member who hangs up without leaving is gone from the others' lists.
    RecordingSink daveSink;
    auto dave = Join("dave", daveSink);
    ASSERT_TRUE(dave);
    // The count is 2 because carol's join is still recorded in bob's sink; the same holds for the
    // departures below.
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnUserJoined") == 2; }));
    dave->Disconnect();
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnUserLeft") == 2; }));
    EXPECT_EQ(bob->GetCurrentChannel()->FindUser("dave"), nullptr);
    EXPECT_EQ(alice->GetCurrentChannel()->FindUser("dave"), nullptr);
}

TEST_F(ChannelTest, ModerationAndInfoNoticesReachTheRecordsAndTheSink) {
    // Privilege, read-only, a new nick: the target hears of its own change,
    // the others of the member's.
    alice->SetOperator(true, "bob", nullptr);
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnUserChanged") == 1 && aliceSink.Count("OnUserChanged") == 1; }));
    EXPECT_TRUE(bob->IsPrivileged());

    alice->SetReadOnly(true, "bob", nullptr);
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnOwnReadOnlyChanged") == 1; }));
    // The first entry comes from the operator change above. The read-only notice adds the other
    // two, the event about the own state ahead of the general one.
    EXPECT_THAT(Calls(bobSink), ElementsAre("OnUserChanged(bob)", "OnOwnReadOnlyChanged(1)", "OnUserChanged(bob)"));
    EXPECT_FALSE(bob->IsAllowed(10));

    // Heard by a third member, whose record of bob changes.
    RecordingSink carolSink;
    auto carol = Join("carol", carolSink);
    ASSERT_TRUE(carol);
    ASSERT_TRUE(PumpUntil({alice.get(), bob.get(), carol.get()}, [&] { return aliceSink.Count("OnUserJoined") == 1; }));
    // Drops the events of carol's own join, so that the exact list below holds nothing but what
    // she hears about bob.
    carolSink.Clear();
    alice->SetOperator(false, "bob", nullptr);
    bob->ChangeUserInfo("robert", "Rob", "r@x", true, true, true, false);
    ASSERT_TRUE(PumpUntil({alice.get(), bob.get(), carol.get()}, [&] { return carolSink.Count("OnUserInfo") == 1; }));
    // The operator notice still names bob, and the info event carries both nicks, the old one
    // first. After it the record is found as robert, with the lost privilege kept across the
    // rename.
    EXPECT_THAT(Calls(carolSink), ElementsAre("OnUserChanged(bob)", "OnUserInfo(bob,robert)"));
    EXPECT_NE(carol->GetCurrentChannel()->FindUser("robert"), nullptr);
    EXPECT_FALSE(carol->GetCurrentChannel()->FindUser("robert")->IsPrivileged());
    EXPECT_EQ(bob->GetNick(), "robert");

    // A kick: the kicked one leaves its channel, then hears who did it.
    bobSink.Clear();
    carolSink.Clear();
    alice->KickUser("robert", nullptr);
    // The kick is the last event in both lists below, so waiting for it on both sides means that
    // the events before it have been recorded too.
    ASSERT_TRUE(PumpUntil({alice.get(), bob.get(), carol.get()}, [&] { return bobSink.Count("OnUserKicked") == 1 && carolSink.Count("OnUserKicked") == 1; }));
    EXPECT_THAT(Calls(bobSink), ElementsAre("OnFilesChanged", "OnUsersChanged", "OnUserKicked(alice,robert)"));
    // For the others a kick starts with the same two events as a voluntary departure; the kick
    // itself follows and tells who did it.
    EXPECT_THAT(Calls(carolSink),
                ElementsAre("OnUserLeft(robert)", "OnRemotePointer(robert,-1,-1)", "OnUserKicked(alice,robert)"));
    EXPECT_FALSE(bob->CopyState().IsJoined());
    EXPECT_EQ(alice->GetCurrentChannel()->FindUser("robert"), nullptr);
}

TEST_F(ChannelTest, AWatchReportsTheUserFound) {
    alice->WatchUser("^bob$", nullptr, nullptr);
    ASSERT_TRUE(PumpBoth([&] { return aliceSink.Count("OnUserFound") == 1; }));
    // The event carries the nick of the user who matched, not the pattern that was watched.
    EXPECT_THAT(Calls(aliceSink), ElementsAre("OnUserFound(bob)"));
}

TEST_F(ChannelTest, ChatPrivateLinesAddressesAndPointersArriveNamedBySender) {
    // A null recipient makes the line public; a nick, as in the next call, makes it private and
    // raises a different event.
    bob->SendChat("hello all", nullptr);
    bob->SendChat("psst", "alice");
    bob->SendUrl("http://example.org/");
    bob->SendPointer(10, 20);
    bob->SendPointer(-1, -1);
    bob->SendClearChat();
    // The clear is asked for after the pointer moves but arrives before them, so the second
    // pointer event is the last of the six and the one to wait for.
    ASSERT_TRUE(PumpBoth([&] { return aliceSink.Count("OnRemotePointer") == 2; }));
    // Chat and addresses go at a higher level than pointer moves.
    EXPECT_THAT(Calls(aliceSink),
                ElementsAre("OnChatText(bob,hello all)", "OnPrivateText(bob,psst)",
                            "OnRemoteUrl(bob,http://example.org/)", "OnClearChat(bob)", "OnRemotePointer(bob,10,20)",
                            "OnRemotePointer(bob,-1,-1)"));
    const gCursor& pointer = alice->GetCurrentChannel()->FindUser("bob")->GetPointer();
    EXPECT_TRUE(pointer.IsHidden());
    // Hiding does not put -1,-1 in the previous position; it still gives the last point where the
    // pointer was visible.
    EXPECT_EQ(pointer.GetPrevPosition(), QPoint(10, 20));
}

TEST_F(ChannelTest, ADrawingIsShownWithTheSendersSettingsAndTheUsersComeBack) {
    // There is one gConfig for the whole process, so drawing with the sender's settings means
    // changing the user's own for a while. The values 3 and 2 differ from the line's 9 and 7, so a
    // mix-up would show.
    gConfig& config = gConfig::Instance();
    config.SetPaletteIndex(3);
    config.SetPenWidth(2);
    config.SetBold(0);
    // bob draws a thick line in colour 9.
    bob->SendUrl("x");  // settles the ordering check below
    auto line = std::make_unique<pLinePacket>(9, 7, 0, WirePoint(1, 2), WirePoint(30, 40));
    bob->QueuePacket(std::move(line));
    int widthSeen = 0, colourSeen = -1;
    // The settings are read inside the event because the sender's are in place just while the
    // primitive is reported; by the time the wait returns, the user's own are back.
    aliceSink.onCall = [&](const RecordingSink::Call& call) {
        if (call.name != "OnRemotePrimitive") return;
        widthSeen = config.GetPenWidth();
        colourSeen = config.GetColorIndex();
    };
    ASSERT_TRUE(PumpBoth([&] { return aliceSink.Count("OnRemotePrimitive") == 1; }));
    EXPECT_EQ(widthSeen, 7);
    EXPECT_EQ(colourSeen, 9);
    EXPECT_EQ(config.GetPenWidth(), 2);
    EXPECT_EQ(config.GetColorIndex(), 3);
    EXPECT_THAT(Calls(aliceSink), ElementsAre("OnRemoteUrl(bob,x)", "OnRemotePrimitive(bob,prim,-1)"));
}

// Notices the server sends to alice, one at a time, and what she reports.
TEST_F(ChannelTest, ControlNoticesByType) {
    struct Case {
        const char* what;
        // A function rather than a packet, so that the packet is built when its case runs. The
        // cases share one client and run in order: the removal of file 77 needs the offer before
        // it.
        std::function<std::unique_ptr<pPacket>()> notice;
        std::vector<std::string> calls;
    };
    auto from = [](std::unique_ptr<pPacket> p, const char* nick) {
        p->SetFrom(nick);
        return p;
    };
    const Case cases[] = {
        {"a kick of a nick that is not a member is still reported",
         [&] { return from(std::make_unique<pKickPacket>("nobody"), "bob"); }, {"OnUserKicked(bob,nobody)"}},
        {"an operator notice without a nick is about its sender",
         [&] { return from(std::make_unique<pChopPacket>(""), "bob"); }, {"OnUserChanged(bob)"}},
        {"a public line that still names a recipient",
         [&] {
             // The recipient and the direct category do not make this line private: it is still
             // reported as OnChatText, not OnPrivateText.
             auto t = std::make_unique<pTextPacket>("to you");
             t->SetCategory(DIRECT_PACKET);
             t->SetTo("alice");
             return from(std::move(t), "bob");
         },
         {"OnChatText(bob,to you)"}},
        {"a drawing from a stranger is drawn with a stand-in sender",
         [&] { return from(std::make_unique<pLinePacket>(1, 1, 0, WirePoint(0, 0), WirePoint(5, 5)), "ghost"); },
         {"OnRemotePrimitive(ghost,prim,-1)"}},
        {"a wipe", [&] { return from(std::make_unique<pWipePacket>(), "bob"); }, {"OnRemoteWipe(bob,-1)"}},
        {"a new channel", [&] {
             return std::make_unique<pNewChannelPacket>("new", "pw", "", "", "", 1, 1, 1, 0, 0, 0, 0, 0, 64, 48, 0);
         },
         {"OnChannelAdded(new)"}},
        {"a file offer", [&] { return from(std::make_unique<pFileQueryPacket>(77, 10, 1, "a.txt", "bob", "", ""), "bob"); },
         {"OnFileAdded(a.txt)"}},
        {"its removal", [&] { return std::make_unique<pFileRemovePacket>(77); }, {"OnFileRemoved(a.txt)"}},
        {"a removal of a file not listed", [&] { return std::make_unique<pFileRemovePacket>(78); }, {}},
        {"an error shows its reason", [&] { return std::make_unique<pErrPacket>(12345u, "No way"); },
         {"ShowMessage(No way)"}},
    };
    LoopServer::Session& toAlice = SessionOf("alice");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        aliceSink.Clear();
        toAlice.Send(*c.notice());
        toAlice.Send(pPingPacket());  // its ACK tells the notice was handled
        // Counted before alice is pumped, so the answer to this ping is still to come. Waiting for
        // it also works for a case that expects no event, where there would be nothing else to
        // wait for.
        const size_t acks = toAlice.ReceivedOf(FAMILY_CONTROL, ACK).size();
        ASSERT_TRUE(PumpBoth([&] { return toAlice.ReceivedOf(FAMILY_CONTROL, ACK).size() > acks; }));
        EXPECT_THAT(Calls(aliceSink), ElementsAreArray(c.calls));
    }
    EXPECT_NE(alice->FindChannel("new"), nullptr);
    EXPECT_TRUE(alice->FindChannel("new")->HasAccessPassword());
    // File 77 was offered and removed again, and the removal of the unlisted 78 changed nothing.
    EXPECT_EQ(alice->GetFiles().GetCount(), 0);
    // Only the sender's own record: bob's operator flag.
    EXPECT_TRUE(alice->GetCurrentChannel()->FindUser("bob")->IsPrivileged());
}

TEST_F(ChannelTest, AChannelListKeepsTheCurrentChannelWithItsMembers) {
    pChannel* current = alice->GetCurrentChannel();
    // The name differs from the joined channel's in case alone and must still be taken for the
    // same channel. Otherwise the kept record and the two listed ones would make 3 channels, not
    // 2.
    pChannelDesc changed = ChannelNamed("LOBBY");
    changed.PlainText = "changed";
    SessionOf("alice").Send(pAckListPacket(0, {changed, ChannelNamed("other")}));
    ASSERT_TRUE(PumpBoth([&] { return aliceSink.Count("OnChannelListChanged") == 1; }));
    // The same object must survive the new list, since pointers to the current channel and its
    // members would dangle if it were rebuilt. It is kept as it was, so the description "changed"
    // is not taken over.
    EXPECT_EQ(alice->GetCurrentChannel(), current);
    EXPECT_EQ(current->GetDescription(), "");
    EXPECT_EQ(current->GetListedUserCount(), 1);
    EXPECT_EQ(alice->GetChannelCount(), 2);
}

TEST_F(ChannelTest, JoiningAnotherChannelLeavesTheOldOneFirst) {
    server.channels.push_back(ChannelNamed("second"));
    alice->RequestChannelList(nullptr);
    ASSERT_TRUE(PumpBoth([&] { return aliceSink.Count("OnChannelListChanged") == 1; }));
    // Clearing the flag alone leaves the old channel set as the current one, so the join reply
    // finds a channel that has to be left.
    alice->state.Clear(pClientState::kJoined);  // a join is asked for while joined
    alice->JoinChannel("second", nullptr);
    aliceSink.Clear();
    ASSERT_TRUE(PumpBoth([&] { return aliceSink.Count("OnChannelEntered") == 1; }));
    // The first pair of events comes from leaving the lobby, the second from entering the new
    // channel. A single pair would mean that the old channel was not left.
    EXPECT_THAT(Calls(aliceSink), ElementsAre("OnFilesChanged", "OnUsersChanged", "OnFilesChanged", "OnUsersChanged",
                                              "OnBoardReset", "OnChannelEntered"));
    EXPECT_EQ(alice->GetCurrentChannel()->GetName(), "second");
    // Bob stayed in the lobby; a count of 1 would mean that the old members were carried over.
    EXPECT_EQ(alice->GetCurrentChannel()->GetListedUserCount(), 0);
}

TEST_F(ChannelTest, TheDeletionOfTheCurrentChannelLeavesItFirst) {
    SessionOf("alice").Send(pDelChannelPacket("lobby", ""));
    ASSERT_TRUE(PumpBoth([&] { return aliceSink.Count("OnChannelRemoved") == 1; }));
    // The channel is left before its record goes, so the current channel is already null when the
    // removal is reported and does not point to a deleted record.
    EXPECT_THAT(Calls(aliceSink), ElementsAre("OnFilesChanged", "OnUsersChanged", "OnChannelRemoved(lobby)"));
    EXPECT_EQ(alice->GetCurrentChannel(), nullptr);
    EXPECT_EQ(alice->FindChannel("lobby"), nullptr);
}

TEST_F(ChannelTest, APingFromAMemberIsAnsweredToThatMember) {
    alice->PingUser("bob");
    ASSERT_TRUE(PumpBoth([&] { return aliceSink.Count("OnUserPingReply") == 1; }));
    // The nick of the member who answered is the last argument; the arguments before it are not
    // compared.
    EXPECT_EQ(aliceSink.calls.back().args.back(), "bob");
}

}  // namespace
