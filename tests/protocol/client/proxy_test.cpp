// The login through an HTTP proxy: the CONNECT request as it goes out, the
// status-line check, and the proxy's header kept away from the packet
// reader.
#include <memory>
#include <string>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "tests/protocol/client/login_fixture.h"
#include "tests/support/client/proxystandin.h"

namespace {

class ProxyTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        client->SetProxy(pServerAttr("127.0.0.1", proxy.Port()));
        client->SetUseProxy(true);
    }
    // The server's name goes to the proxy only; the stand-in tunnels to the
    // loopback server whatever it is asked.
    int LoginThroughProxy() { return client->Connect(pServerAttr("chat.example", 3010, 500), nullptr, nullptr, nullptr); }

    ProxyStandIn proxy{server.Port()};
};

TEST_F(ProxyTest, TheTunnelIsAskedForPort443WithBareLineFeedsAndTheLoginRunsThroughIt) {
    bool timerRan = false;
    proxy.mode = ProxyStandIn::Mode::Late;
    // The status line comes late: the interface keeps running meanwhile.
    QTimer::singleShot(40, [&] { timerRan = true; });
    ASSERT_EQ(LoginThroughProxy(), 1);
    EXPECT_TRUE(timerRan);
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0], "CONNECT chat.example:443 HTTP/1.0\nUser-agent: Kestrova\n\n");
    ASSERT_TRUE(Pump([&] { return sink.Count("ShowJoinDialog") == 1; }));
    const LoopServer::Session& s = *server.SessionAt(0);
    EXPECT_EQ(s.Received().size(), 3u);
    EXPECT_FALSE(s.SawFramingError());
    EXPECT_EQ(sink.Count("ReportError"), 0);
    EXPECT_EQ(sink.Count("ShowMessage"), 0);
}

TEST_F(ProxyTest, AStatusLineWithoutHeaderLinesStillLeavesTheStreamAtAFrame) {
    proxy.mode = ProxyStandIn::Mode::Bare;
    for (const char* status : {"HTTP/1.0 200 OK\r\n", "HTTP/1.0 200 OK\n"}) {
        SCOPED_TRACE(status);
        client->Disconnect();
        sink.Clear();
        proxy.bareStatus = status;
        ASSERT_EQ(LoginThroughProxy(), 1);
        ASSERT_TRUE(Pump([&] { return sink.Count("ShowJoinDialog") == 1; }));
        EXPECT_EQ(sink.Count("ReportError"), 0);
    }
}

TEST_F(ProxyTest, ARefusalIsErrorTwoWithNothingQueuedAndTheProxysCloseIsErrorFive) {
    const struct {
        ProxyStandIn::Mode mode;
        const char* status;
        bool passes;
        const char* lastError = "ReportError(5)";
    } cases[] = {
        {ProxyStandIn::Mode::Refuse, "HTTP/1.0 403 Forbidden", false},
        {ProxyStandIn::Mode::Refuse, "HTTP/1.1 407 Proxy Authentication Required", false},
        {ProxyStandIn::Mode::Refuse, "SOCKS 200", false},
        // 1024 bytes without a line feed are judged as they are; the rest
        // of the line then frames as a length no packet can have.
        {ProxyStandIn::Mode::LongLine, "", false, "ReportError(4)"},
        // The check looks for both texts anywhere in the line.
        {ProxyStandIn::Mode::Refuse, "HTTP/1.1 403 x 200", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        RecordingSink events;
        MemberClient me(&events);
        ProxyStandIn p(server.Port());
        p.mode = c.mode;
        p.refusal = c.status;
        me.SetProxy(pServerAttr("127.0.0.1", p.Port()));
        me.SetUseProxy(true);
        EXPECT_EQ(me.Connect(pServerAttr("chat.example", 3010, 500), nullptr, nullptr, nullptr), c.passes ? 1 : 0);
        if (c.passes) continue;
        EXPECT_EQ(events.NamesWithoutBlocking(), (std::vector<std::string>{"OnBusyBegin", "OnBusyEnd", "ReportError"}));
        EXPECT_EQ(events.calls.back().ToString(), "ReportError(2)");
        EXPECT_TRUE(me.GetSendQueue().IsEmpty());
        EXPECT_TRUE(me.GetReplyWaits().IsEmpty());
        EXPECT_EQ(me.CopyState().GetFlags(), 0u);
        // The connection to the proxy stands until the proxy ends it.
        EXPECT_TRUE(me.IsOpen());
        p.CloseAll();
        ASSERT_TRUE(PumpUntil({&me}, [&] { return events.Count("ReportError") == 2; }));
        EXPECT_EQ(events.calls[events.calls.size() - 4].ToString(), c.lastError);
    }
}

TEST_F(ProxyTest, TheStatusLineEndsAtANulByte) {
    proxy.mode = ProxyStandIn::Mode::Refuse;
    proxy.refusal = std::string("HTTP/1.0 403\0 200", 17);
    EXPECT_EQ(LoginThroughProxy(), 0);
    EXPECT_EQ(sink.Count("ReportError"), 1);
    EXPECT_EQ(sink.calls.back().ToString(), "ReportError(2)");
}

// A tunnel that fails by the proxy hanging up is still a failed connect:
// the close is the proxy's and comes after it, never a reason to log in
// again at the older protocol.
TEST_F(ProxyTest, AProxyThatHangsUpBeforeItsStatusLineIsErrorTwoThenFiveWithoutAFallback) {
    proxy.mode = ProxyStandIn::Mode::Hangup;
    EXPECT_EQ(LoginThroughProxy(), 0);
    Settle(150);
    EXPECT_EQ(proxy.ConnectionCount(), 1u);
    EXPECT_EQ(sink.NamesWithoutBlocking(),
              (std::vector<std::string>{"OnBusyBegin", "OnBusyEnd", "ReportError", "ReportError", "OnFilesChanged",
                                        "OnUsersChanged", "OnAdvertListChanged"}));
    std::vector<std::string> errors;
    for (const auto& call : sink.calls)
        if (call.name == "ReportError") errors.push_back(call.ToString());
    EXPECT_EQ(errors, (std::vector<std::string>{"ReportError(2)", "ReportError(5)"}));
    EXPECT_EQ(client->CopyState().GetFlags(), 0u);
    EXPECT_TRUE(client->GetReplyWaits().IsEmpty());
}

}  // namespace
