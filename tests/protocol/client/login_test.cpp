// The login against the loopback server: the handshake by replies, the
// access password, refusals, a named channel found by LIST and joined, the
// older login after the server drops the line, and its password retry.
#include <memory>
#include <string>
#include <vector>

#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include "protocol/packets/pchannel.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/plogin.h"
#include "tests/protocol/client/login_fixture.h"

namespace {

using Types = std::vector<int>;

// Lists the packet types in the order the server got them, so comparing with a written list checks
// the order and shows up extra packets too. The family is left out of the result.
Types TypesOf(const LoopServer::Session& s) {
    Types out;
    for (const LoopFrame& f : s.Received()) out.push_back(f.Type());
    return out;
}

// Connect returns 1 as soon as the connection stands; the handshake itself runs from the pump, one
// reply leading to the next request.
TEST_F(LoginTest, WithoutAChannelTheHandshakeEndsInTheJoinDialog) {
    ASSERT_EQ(Login(), 1);
    ASSERT_TRUE(Pump([&] { return sink.Count("ShowJoinDialog") == 1; }));
    LoopServer::Session* s = server.SessionAt(0);
    EXPECT_EQ(TypesOf(*s), (Types{VERSION, SERVERINFO_QUERY, USER}));
    // VERSION says 12 in its body.
    const auto& version = s->Received()[0].bytes;
    // The version is the last two bytes, low byte first: 0x0C 0x00 reads as 12.
    EXPECT_EQ(std::vector<uint8_t>(version.end() - 2, version.end()), (std::vector<uint8_t>{0x0C, 0x00}));
    EXPECT_TRUE(LoggedIn());
    EXPECT_FALSE(client->CopyState().IsConnecting());
    EXPECT_EQ(client->GetPeerVersion(), 12);
    EXPECT_TRUE(client->GetReplyWaits().IsEmpty());
    EXPECT_EQ(client->GetBusyCount(), 0);
    // The whole list is compared, so an extra or reordered call fails here. The busy state has to
    // end before the dialog is shown.
    EXPECT_EQ(sink.NamesWithoutBlocking(),
              (std::vector<std::string>{"OnBusyBegin", "OnBusyEnd", "OnAdvertListChanged", "ShowJoinDialog"}));
    // Settle's condition never holds, so it pumps for its full 60 ms. A fourth packet, such as a
    // LIST nobody asked for, would arrive in that time.
    Settle();
    EXPECT_EQ(s->Received().size(), 3u);
}

TEST_F(LoginTest, ANamedChannelIsListedByItsExactNameAndJoined) {
    server.channels = {ChannelNamed("lobby"), ChannelNamed("secret", "pw1"), ChannelNamed("c++")};
    // One row for each way a channel password can come about: not needed, given, asked and
    // accepted, asked and declined. The last row's joinedWith is null because the loop moves on
    // before reading it when no JOIN is expected.
    const struct Case {
        const char* channel;
        const char* password;  // given to Connect
        int answer;            // of the channel password question
        bool joins;
        const char* joinedWith;  // the JOIN's password
        int asked;
    } cases[] = {
        {"LOBBY", nullptr, 0, true, "", 0},
        {"secret", "pw1", 0, true, "pw1", 0},
        {"secret", "", 1, true, "pw1", 1},  // an empty password is none
        {"secret", nullptr, 0, false, nullptr, 1},
    };
    // The rows share one client and one sink, so each run disconnects and clears the recorded
    // calls first. Without that, the counts of one row would add to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + (c.password ? c.password : "(null)"));
        client->Disconnect();
        sink.Clear();
        sink.answer = c.answer;
        sink.passwordAnswer = "pw1";
        // Earlier sessions still count at the server, so the count before the login is the index
        // of the session that login opens.
        const size_t at = server.SessionCount();
        ASSERT_EQ(Login(nullptr, c.channel, c.password), 1);
        LoopServer::Session* s = server.WaitForSession(at);
        ASSERT_NE(s, nullptr);
        // This call is awaited in each row, joined or not. The Settle after it leaves time for a
        // LIST or JOIN still on its way.
        ASSERT_TRUE(Pump([&] { return sink.Count("OnAdvertListChanged") == 1; }));
        Settle();
        auto list = Decode(s->ReceivedOf(FAMILY_CONTROL, LIST).at(0));
        // The mask keeps the name as it was typed, between the two anchors: LOBBY is asked for as
        // ^LOBBY$, although the server's channel is called lobby.
        EXPECT_EQ(static_cast<pListPacket&>(*list).GetMask(), std::string("^") + c.channel + "$");
        EXPECT_EQ(sink.Count("AskChannelPassword"), c.asked);
        // The reply to the login's own LIST is used to find the channel and is not announced as a
        // new channel list.
        EXPECT_EQ(sink.Count("OnChannelListChanged"), 0);
        const auto joins = s->ReceivedOf(FAMILY_CONTROL, JOIN);
        // An assertion rather than an expectation, because joins[0] is read below.
        ASSERT_EQ(joins.size(), c.joins ? 1u : 0u);
        EXPECT_EQ(client->CopyState().IsJoined(), c.joins);
        // Declining the channel password gives up the join and not the login, so this holds for
        // the last row too.
        EXPECT_TRUE(LoggedIn());
        if (!c.joins) continue;
        auto join = Decode(joins[0]);
        EXPECT_EQ(static_cast<pJoinPacket&>(*join).GetChannel(), c.channel);
        EXPECT_EQ(static_cast<pJoinPacket&>(*join).GetAccessPassword(), c.joinedWith);
        ASSERT_NE(client->GetCurrentChannel(), nullptr);
        // JOIN carries the typed name, while the entered channel has the server's spelling: LOBBY
        // is sent and lobby is entered.
        EXPECT_EQ(client->GetCurrentChannel()->GetName(), std::string(c.channel) == "LOBBY" ? "lobby" : c.channel);
        EXPECT_EQ(sink.Count("OnChannelEntered"), 1);
        EXPECT_TRUE(client->GetReplyWaits().IsEmpty());
    }
}

TEST_F(LoginTest, AChannelNameIsNotEscapedAndAnUnknownOneIsReported) {
    server.channels = {ChannelNamed("c++")};
    ASSERT_EQ(Login(nullptr, "c++", nullptr), 1);
    ASSERT_TRUE(Pump([&] { return sink.Count("ReportChannelNotFound") == 1; }));
    auto list = Decode(server.SessionAt(0)->ReceivedOf(FAMILY_CONTROL, LIST).at(0));
    // "+" repeats in a pattern, so this mask matches nothing named "c++".
    EXPECT_EQ(static_cast<pListPacket&>(*list).GetMask(), "^c++$");
    EXPECT_EQ(sink.Count("ReportChannelNotFound"), 1);
    // The report is the last call but one, as one more call follows it. The name comes back plain,
    // without the anchors of the mask.
    EXPECT_EQ(sink.calls[sink.calls.size() - 2].ToString(), "ReportChannelNotFound(c++)");
    EXPECT_TRUE(LoggedIn());
    EXPECT_FALSE(client->CopyState().IsJoining());
}

// A stored password is sent without a question. With none stored, the answer decides: 1 supplies
// sesame and logs in, 0 declines and no USER goes out.
TEST_F(LoginTest, TheAccessPasswordIsAskedOnlyWhenTheServerWantsOneAndNoneIsStored) {
    server.passwordRequired = true;
    server.password = "sesame";
    server.serverInfo.SetFlag0(true);
    const struct Case {
        const char* stored;
        int answer;
        int asked;
        bool loggedIn;
    } cases[] = {{"sesame", 0, 0, true}, {nullptr, 1, 1, true}, {nullptr, 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "asked");
        client->Disconnect();
        sink.Clear();
        sink.answer = c.answer;
        sink.passwordAnswer = "sesame";
        const size_t at = server.SessionCount();
        ASSERT_EQ(Login(c.stored), 1);
        LoopServer::Session* s = server.WaitForSession(at);
        ASSERT_NE(s, nullptr);
        // The declined row never gets to the join dialog, so the question has to end the wait as
        // well. In the accepted row the wait may therefore stop at the question, and the Settle
        // below carries the login to its end.
        ASSERT_TRUE(Pump([&] { return sink.Count("ShowJoinDialog") == 1 || sink.Count("AskServerPassword") == 1; }));
        Settle();
        EXPECT_EQ(sink.Count("AskServerPassword"), c.asked);
        EXPECT_EQ(LoggedIn(), c.loggedIn);
        // Checked at the server as well, so that the client's own state is not the sole evidence
        // of a login.
        EXPECT_EQ(s->LoggedIn(), c.loggedIn);
        if (c.loggedIn) continue;
        // Declined: no USER, and the login stays where it was until the
        // user disconnects.
        EXPECT_EQ(TypesOf(*s), (Types{VERSION, SERVERINFO_QUERY}));
        EXPECT_TRUE(client->CopyState().IsConnecting());
        EXPECT_TRUE(client->GetReplyWaits().IsEmpty());
    }
}

// The stored password is wrong, so the server refuses USER. That clears the client's state and its
// reply waits but leaves the socket open; the later close is then reported once and brings no
// second connection.
TEST_F(LoginTest, ARefusalShowsTheServersTextAndEndsTheLoginButNotTheConnection) {
    server.passwordRequired = true;
    server.password = "sesame";
    server.refusal = "Wrong password";
    server.serverInfo.SetFlag0(true);
    ASSERT_EQ(Login("guess"), 1);
    ASSERT_TRUE(Pump([&] { return sink.Count("ShowMessage") == 1; }));
    EXPECT_EQ(sink.calls.back().ToString(), "ShowMessage(Wrong password)");
    // No flag is left at all: the client is neither connecting nor connected, though IsOpen still
    // holds.
    EXPECT_EQ(client->CopyState().GetFlags(), 0u);
    EXPECT_TRUE(client->GetReplyWaits().IsEmpty());
    EXPECT_TRUE(client->IsOpen());
    // The server closing it afterwards is an ordinary reset.
    server.SessionAt(0)->Close();
    ASSERT_TRUE(Pump([&] { return sink.Count("ReportError") == 1; }));
    EXPECT_EQ(server.SessionCount(), 1u);
}

// An ERR to VERSION is handled differently from one to USER: the text is shown, but the login is
// not ended. VERSION stays at the head of the reply waits and the client stays in its connecting
// state.
TEST_F(LoginTest, AnErrToAnEarlierStepIsShownAndTheLoginWaitsOn) {
    server.refuse = {{VERSION, "Go away"}};
    ASSERT_EQ(Login(), 1);
    ASSERT_TRUE(Pump([&] { return sink.Count("ShowMessage") == 1; }));
    Settle();
    EXPECT_EQ(sink.calls.back().ToString(), "ShowMessage(Go away)");
    EXPECT_TRUE(client->CopyState().IsConnecting());
    EXPECT_EQ(client->GetReplyWaits().GetCount(), 1);
    EXPECT_EQ(client->GetReplyWaits().GetFirst()->GetType(), VERSION);
}

TEST_F(LoginTest, AConnectThatFailsReportsErrorTwoAndQueuesNothing) {
    // Listening on port 0 lets the system pick a free port. The listener goes at the end of the
    // block, which leaves a port number where nothing is listening and the connect is turned down.
    uint16_t port = 0;
    {
        QTcpServer gone;
        gone.listen(QHostAddress::LocalHost, 0);
        port = gone.serverPort();
    }
    // A password and a channel are passed so that the checks below can show that neither leaves
    // anything behind in the queues.
    EXPECT_EQ(client->Connect(pServerAttr("127.0.0.1", port, 500), "pw", "lobby", nullptr), 0);
    // The busy state ends before the error is reported, and nothing of the handshake appears
    // between them.
    EXPECT_EQ(sink.NamesWithoutBlocking(), (std::vector<std::string>{"OnBusyBegin", "OnBusyEnd", "ReportError"}));
    EXPECT_EQ(sink.calls.back().ToString(), "ReportError(2)");
    EXPECT_EQ(client->CopyState().GetFlags(), 0u);
    EXPECT_TRUE(client->GetSendQueue().IsEmpty());
    EXPECT_TRUE(client->GetReplyWaits().IsEmpty());
}

TEST_F(LoginTest, ADisconnectDuringTheConnectEndsItWithoutAnError) {
    StalledListener stalled;
    // Connect has not returned when this hook runs, so the Disconnect must come from a timer. It
    // fires only if Connect turns the event loop while it waits, and that is what the test relies
    // on.
    sink.onCall = [&](const RecordingSink::Call& call) {
        if (call.name == "OnBlockingBegin") QTimer::singleShot(30, [&] { client->Disconnect(); });
    };
    EXPECT_EQ(client->Connect(pServerAttr("127.0.0.1", stalled.Port(), 2000), nullptr, nullptr, nullptr), 0);
    // Cleared so that a later blocking call does not arm another Disconnect.
    sink.onCall = nullptr;
    // A connect ended by the user returns 0 like a failed one, but without the error report that a
    // failure brings.
    EXPECT_EQ(sink.Count("ReportError"), 0);
    EXPECT_EQ(client->CopyState().GetFlags(), 0u);
    EXPECT_TRUE(client->GetSendQueue().IsEmpty());
}

// ---------------------------------------------------------------------------
// The older login

TEST_F(LoginTest, AServerThatDropsTheLineAtVersionGetsUserAtOnceOnASecondConnection) {
    // Family and type together name the packet that makes the server close. USER and JOIN belong
    // to the control family too, so without the type the second connection would be dropped as
    // well.
    server.closeOnFamily = FAMILY_CONTROL;
    server.closeOnType = VERSION;
    server.channels = {ChannelNamed("lobby")};
    ASSERT_EQ(Login(nullptr, "lobby", nullptr), 1);
    // Login was called once; the second connection is opened by the client itself while it is
    // pumped.
    ASSERT_TRUE(Pump([&] { return client->CopyState().IsJoined(); }));
    ASSERT_EQ(server.SessionCount(), 2u);
    const LoopServer::Session& second = *server.SessionAt(1);
    // The older login opens with USER, with no VERSION or SERVERINFO_QUERY before it. The channel
    // given to Login survives the reconnect, so LIST and JOIN follow.
    EXPECT_EQ(TypesOf(second), (Types{USER, LIST, JOIN}));
    EXPECT_FALSE(second.SawVersion());
    auto user = Decode(second.Received()[0], 10);
    EXPECT_EQ(static_cast<pUserPacket&>(*user).GetUser().GetVersion(), 10);
    EXPECT_EQ(client->GetOwnAttrs().GetVersion(), 10);
    // This server announces nothing about itself, so the peer is taken to be at version 9, while
    // the client now gives its own version as 10.
    EXPECT_EQ(client->GetPeerVersion(), 9);
    EXPECT_EQ(sink.Count("ReportError"), 0);
    EXPECT_EQ(client->GetBusyCount(), 0);
    // Equal counts over both connections: the reconnect must not leave a busy indication open.
    EXPECT_EQ(sink.Count("OnBusyBegin"), sink.Count("OnBusyEnd"));
}

// The first row drops the newer login and then the older one, giving two sessions. The second
// closes a finished login, giving one. In both, the error is reported once and the client ends
// closed with no flags set.
TEST_F(LoginTest, AServerCloseOutsideTheNewerLoginReportsErrorFiveAndDoesNotReconnect) {
    const struct {
        const char* what;
        bool closeOnEveryControlPacket;  // so the older login is dropped too
        size_t sessions;
    } cases[] = {{"during the older login", true, 2}, {"once logged in", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopServer s;
        // With no type set, each control packet closes the line, so USER on the second connection
        // meets the same end as VERSION on the first.
        if (c.closeOnEveryControlPacket) s.closeOnFamily = FAMILY_CONTROL;
        // Declared before the client, which holds a pointer to it, so that the client is destroyed
        // first.
        RecordingSink events;
        MemberClient me(&events);
        ASSERT_EQ(me.Connect(pServerAttr("127.0.0.1", s.Port(), 500), nullptr, nullptr, nullptr), 1);
        if (c.sessions == 1) {
            ASSERT_TRUE(PumpUntil({&me}, [&] { return me.CopyState().IsConnected(); }));
            s.SessionAt(0)->Close();
        }
        ASSERT_TRUE(PumpUntil({&me}, [&] { return events.Count("ReportError") == 1; }));
        // The result is ignored; the extra 60 ms would bring out a further connection or a second
        // report.
        PumpUntil({&me}, [] { return false; }, 60);
        EXPECT_EQ(s.SessionCount(), c.sessions);
        EXPECT_EQ(events.Count("ReportError"), 1);
        EXPECT_EQ(me.CopyState().GetFlags(), 0u);
        EXPECT_FALSE(me.IsOpen());
    }
}

// The ERR and the close may reach the client together or apart, so the order is checked over three
// fresh connections.
TEST_F(LoginTest, ARefusalFollowedAtOnceByACloseIsShownBeforeTheResetAndNotRetried) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        LoopServer s;
        s.script = [](LoopServer::Session& session, const LoopFrame& f) {
            // False leaves the frame to the server's usual replies, which the login needs to get
            // as far as USER. True means that the script has answered it.
            if (f.Family() != FAMILY_CONTROL || f.Type() != USER) return false;
            // The ERR names USER's sequencer, which ties the refusal to that request.
            session.Send(pErrPacket(f.Sequencer(), "Nick in use"));
            session.Close();
            return true;
        };
        RecordingSink events;
        MemberClient me(&events);
        ASSERT_EQ(me.Connect(pServerAttr("127.0.0.1", s.Port(), 500), nullptr, nullptr, nullptr), 1);
        ASSERT_TRUE(PumpUntil({&me}, [&] { return events.Count("ReportError") == 1; }));
        PumpUntil({&me}, [] { return false; }, 40);
        EXPECT_EQ(s.SessionCount(), 1u);
        std::vector<std::string> shown;
        for (const RecordingSink::Call& call : events.calls)
            if (call.name == "ShowMessage" || call.name == "ReportError") shown.push_back(call.ToString());
        EXPECT_EQ(shown, (std::vector<std::string>{"ShowMessage(Nick in use)", "ReportError(5)"}));
        EXPECT_EQ(me.CopyState().GetFlags(), 0u);
    }
}

// Sets up an older server: it drops the line at VERSION, announces itself as version 10 and wants
// a password. A login here therefore takes at least two connections.
class LegacyLoginTest : public LoginTest {
protected:
    void SetUp() override {
        // The base goes first because it creates the client. The server is a plain member and may
        // be set up afterwards, as long as it is done before the test calls Login.
        LoginTest::SetUp();
        server.closeOnFamily = FAMILY_CONTROL;
        server.closeOnType = VERSION;
        // The older login sends no SERVERINFO_QUERY, so this announcement is how the client gets
        // from the assumed peer version 9 to 10.
        server.announceServerInfo = true;
        server.serverInfo.SetVersion(10);
        server.serverInfo.SetFlag0(true);
        server.passwordRequired = true;
        server.password = "sesame";
    }
};

TEST_F(LegacyLoginTest, ARefusedUserIsRetriedOnceOnANewConnectionWithTheAskedPassword) {
    sink.answer = 1;
    sink.passwordAnswer = "sesame";
    ASSERT_EQ(Login(), 1);
    ASSERT_TRUE(Pump([&] { return sink.Count("ShowJoinDialog") == 1; }));
    // Three sessions: VERSION is dropped on the first, USER without a password is refused on the
    // second, and USER with the asked password is accepted on the third.
    ASSERT_EQ(server.SessionCount(), 3u);
    EXPECT_EQ(sink.Count("AskServerPassword"), 1);
    // The first refusal leads to the question and is not shown as a message.
    EXPECT_EQ(sink.Count("ShowMessage"), 0);
    // At version 9 the first USER cannot carry a password; the retry's does.
    auto first = Decode(server.SessionAt(1)->Received()[0], 10);
    EXPECT_FALSE(static_cast<pUserPacket&>(*first).HasPassword());
    const LoopServer::Session& retry = *server.SessionAt(2);
    EXPECT_EQ(TypesOf(retry), (Types{USER}));
    auto user = Decode(retry.Received()[0], 10);
    EXPECT_EQ(static_cast<pUserPacket&>(*user).GetPassword(), "sesame");
    EXPECT_TRUE(retry.LoggedIn());
    EXPECT_EQ(client->GetPeerVersion(), 10);
    EXPECT_EQ(client->GetBusyCount(), 0);
    EXPECT_EQ(sink.Count("ReportError"), 0);
}

// With "wrong" stored, the retry uses it without asking, so the third session is refused and that
// text is shown. With nothing stored, the question follows the refusal on the second session, and
// declining it ends the login with no message.
TEST_F(LegacyLoginTest, ASecondRefusalOrADeclinedQuestionEndsTheLogin) {
    const struct {
        const char* stored;
        int answer;
        size_t sessions;
        int shown;
    } cases[] = {{"wrong", 0, 3, 1}, {nullptr, 0, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "declined");
        LoopServer s;
        s.closeOnFamily = FAMILY_CONTROL;
        s.closeOnType = VERSION;
        s.announceServerInfo = true;
        s.serverInfo = server.serverInfo;
        s.passwordRequired = true;
        s.password = "sesame";
        RecordingSink events;
        events.answer = c.answer;
        MemberClient me(&events);
        ASSERT_EQ(me.Connect(pServerAttr("127.0.0.1", s.Port(), 500), c.stored, nullptr, nullptr), 1);
        ASSERT_TRUE(PumpUntil({&me}, [&] {
            // Waiting for the empty reply waits as well makes sure that no request is still open
            // when the result is checked.
            return events.Count("AskServerPassword") + events.Count("ShowMessage") > 0 && me.GetReplyWaits().IsEmpty();
        }));
        PumpUntil({&me}, [] { return false; }, 60);
        EXPECT_EQ(s.SessionCount(), c.sessions);
        EXPECT_EQ(events.Count("ShowMessage"), c.shown);
        EXPECT_EQ(events.Count("AskServerPassword"), c.stored ? 0 : 1);
        EXPECT_FALSE(me.CopyState().IsConnecting());
        EXPECT_FALSE(me.CopyState().IsConnected());
        EXPECT_EQ(me.GetBusyCount(), 0);
        EXPECT_EQ(events.Count("OnBusyBegin"), events.Count("OnBusyEnd"));
    }
}

}  // namespace
