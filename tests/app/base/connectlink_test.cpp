#include "app/base/connectlink.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/gui_environment.h"

namespace {

// Passwords and channel stay unset here, so a link that names none leaves them empty.
ConnectLink Profiled() {
    ConnectLink l;
    l.user = "profile-user";
    l.realName = "Profile Name";
    l.email = "p@example";
    l.serverHost = "profile-host";
    l.serverPort = 4000;
    l.useProxy = 1;
    l.proxyHost = "proxy";
    l.proxyPort = 3128;
    l.timeout = 15000;
    return l;
}

TEST(ConnectLinkTest, ParsesLinks) {
    // A link without a user clears the profile's user, and one without a port gives -1 instead of
    // keeping 4000. The real name and the proxy fields do stay. Option names match in any letter
    // case, %20 becomes a blank, and a number is read up to its first other character: "8x" gives
    // 8 and "x" gives 0.
    struct Case {
        const char* text;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* channel;
        const char* channelPassword;
        const char* realName;  // the profile's when the link has none
        int useProxy;
        const char* proxyHost;
        int proxyPort;
    } cases[] = {
        {"kest://ann@chat.example:3010/join=Room", "ann", "", "chat.example", 3010, "Room", "", "Profile Name", 1,
         "proxy", 3128},
        {"see kest://bob:secret@h:99/join=R,password=pw,realname=Bob%20B,email=b@x now", "bob", "secret", "h", 99, "R",
         "pw", "Bob B", 1, "proxy", 3128},
        {"KEST://c@h:1/REALNAME=Up,Join=Mixed", "c", "", "h", 1, "Mixed", "", "Up", 1, "proxy", 3128},
        {"kest://h:2/", "", "", "h", 2, "", "", "Profile Name", 1, "proxy", 3128},
        {"kest://d@h", "d", "", "h", -1, "", "", "Profile Name", 1, "proxy", 3128},
        {"kest://e@h:5/proxyhost=,proxyport=8x", "e", "", "h", 5, "", "", "Profile Name", 1, "", 8},
        {"kest://e@h:5/proxyhost=gate,proxyport=x,other=1", "e", "", "h", 5, "", "", "Profile Name", 1, "gate", 0},
    };
    for (const Case& c : cases) {
        // A fresh record for each text, so nothing parsed from one link leaks into the next.
        ConnectLink l = Profiled();
        l.useProxy = 1;
        ASSERT_TRUE(l.Parse(c.text)) << c.text;
        EXPECT_EQ(l.user, c.user) << c.text;
        EXPECT_EQ(l.serverPassword, c.password) << c.text;
        EXPECT_EQ(l.serverHost, c.host) << c.text;
        EXPECT_EQ(l.serverPort, c.port) << c.text;
        EXPECT_EQ(l.channel, c.channel) << c.text;
        EXPECT_EQ(l.channelPassword, c.channelPassword) << c.text;
        EXPECT_EQ(l.realName, c.realName) << c.text;
        EXPECT_EQ(l.useProxy, c.useProxy) << c.text;
        EXPECT_EQ(l.proxyHost, c.proxyHost) << c.text;
        EXPECT_EQ(l.proxyPort, c.proxyPort) << c.text;
        // A link has no field for the timeout, so the profile's must come through each parse.
        EXPECT_EQ(l.timeout, 15000) << c.text;
    }
}

TEST(ConnectLinkTest, ProxyHostSwitchesTheProxyOnAndOthersKeepIt) {
    ConnectLink l = Profiled();
    l.useProxy = 0;
    ASSERT_TRUE(l.Parse("kest://a@h:1/proxyhost=gate"));
    EXPECT_EQ(l.useProxy, 1);
    // The first parse left this at 1, so it is cleared again to show that a link without proxyhost
    // does not turn it on.
    l.useProxy = 0;
    ASSERT_TRUE(l.Parse("kest://a@h:1/join=x"));
    EXPECT_EQ(l.useProxy, 0);
}

TEST(ConnectLinkTest, RefusesTextsWithoutAKestLink) {
    for (const char* text : {"", "just words", "http://www.example.com/", "mailto:a@b", "kest:", "kestrel://a@h:1/"}) {
        ConnectLink l = Profiled();
        EXPECT_FALSE(l.Parse(text)) << text;
        EXPECT_EQ(l.user, "profile-user") << text;
        EXPECT_EQ(l.serverHost, "profile-host") << text;
    }
}

TEST(ConnectLinkTest, BuildsTheFullText) {
    ConnectLink l;
    l.user = "U";
    l.serverHost = "H";
    // A record with only user and host shows the defaults, port 3010 and proxy port 443. Empty
    // fields are still written, as is the colon before an empty password.
    EXPECT_EQ(l.Build(), "kest://U:@H:3010/proxyhost=,proxyport=443,join=,password=,realname=,email=");

    l = Profiled();
    // With the proxy off its host is left out of the text, while its port is still written as
    // 3128.
    l.useProxy = 0;
    l.realName = "Ann B Cee";
    l.channel = "Room";
    EXPECT_EQ(l.Build(),
              "kest://profile-user:@profile-host:4000/proxyhost=,proxyport=3128,join=Room,password=,"
              "realname=Ann%20B%20Cee,email=p@example");
    l.useProxy = 1;
    l.serverPassword = "s";
    l.channelPassword = "c";
    EXPECT_EQ(l.Build(),
              "kest://profile-user:s@profile-host:4000/proxyhost=proxy,proxyport=3128,join=Room,password=c,"
              "realname=Ann%20B%20Cee,email=p@example");
    EXPECT_TRUE(l.HasPassword());

    // What it builds parses back to the same record.
    ConnectLink back;
    // Comparing the two built texts covers each field that Build writes in one step. The real name
    // is checked by itself to show that its blanks are decoded again.
    ASSERT_TRUE(back.Parse(l.Build()));
    EXPECT_EQ(back.Build(), l.Build());
    EXPECT_EQ(back.realName, "Ann B Cee");

    // The text is bounded.
    l.realName = std::string(5000, 'r');
    EXPECT_LE(l.Build().size(), ConnectLink::kBuildLimit);
}

// Validity needs both user and host; a channel is not part of it and only decides HasJoin.
TEST(ConnectLinkTest, ValidityAndJoin) {
    ConnectLink l;
    EXPECT_FALSE(l.IsValid());
    l.user = "u";
    EXPECT_FALSE(l.IsValid());
    l.serverHost = "h";
    EXPECT_TRUE(l.IsValid());
    EXPECT_FALSE(l.HasJoin());
    l.channel = "c";
    EXPECT_TRUE(l.HasJoin());
    EXPECT_FALSE(l.HasPassword());
}

TEST(ConnectLinkTest, ApplyHandsOverUserAndProxyOnly) {
    pClient client(nullptr);
    client.SetNick("kept");
    client.SetRealName("kept name");
    ConnectLink l;
    l.useProxy = 1;
    l.proxyHost = "gate";
    l.proxyPort = 8080;
    l.email = "e@x";
    // The empty user and real name do not overwrite the client's, while the mail address and the
    // proxy settings are handed over.
    l.Apply(client);
    EXPECT_EQ(client.GetNick(), "kept");
    EXPECT_EQ(client.GetRealName(), "kept name");
    EXPECT_EQ(client.GetEmail(), "e@x");
    EXPECT_TRUE(client.GetUseProxy());
    EXPECT_EQ(client.GetProxy().GetHost(), "gate");
    EXPECT_EQ(client.GetProxy().GetPort(), 8080);

    l.user = "new";
    // Turning the proxy off is handed over as well, so a second Apply can undo the first.
    l.useProxy = 0;
    l.Apply(client);
    EXPECT_EQ(client.GetNick(), "new");
    EXPECT_FALSE(client.GetUseProxy());
}

}  // namespace
