#include "foundation/linkurl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string Param(const LinkUrl& link, const char* name) {
    StringItem value("(absent)");
    link.GetParam(name, value);
    return value.GetString();
}

// ---- LinkUrl ----

TEST(LinkUrlTest, DefaultIsAnEmptyLink) {
    const LinkUrl link;
    EXPECT_EQ(link.GetScheme().GetString(), "kest");
    EXPECT_EQ(link.GetPort(), -1);
    StringItem value("untouched");
    EXPECT_FALSE(link.GetParam("join", value));
    EXPECT_EQ(value.GetString(), "untouched");
}

TEST(LinkUrlTest, ParamNamesIgnoreCaseAndLaterValuesWin) {
    LinkUrl link;
    link.AddParam("Join", "a");
    link.AddParam("JOIN", "b");
    link.AddParam("email", "e");
    EXPECT_EQ(Param(link, "join"), "b");
    EXPECT_EQ(Param(link, "EMail"), "e");
    EXPECT_EQ(Param(link, "joi"), "(absent)");
}

TEST(LinkUrlTest, CopiesParametersOnlyFromALinkWithTheLinkScheme) {
    LinkUrl link;
    link.SetHost("srv");
    link.AddParam("join", "Main");

    const LinkUrl copy(link);
    EXPECT_EQ(copy.GetHost().GetString(), "srv");
    EXPECT_EQ(Param(copy, "join"), "Main");

    const LinkUrl fromBase(static_cast<const Url&>(link));
    EXPECT_EQ(Param(fromBase, "join"), "Main");

    LinkUrl http(link);
    http.SetScheme("http");
    EXPECT_EQ(Param(LinkUrl(http), "join"), "(absent)");

    // A plain record may carry the scheme too; it has no table to copy.
    const Url plain("KEST", "", "", "other", 1, "join=x");
    const LinkUrl fromPlain(plain);
    EXPECT_EQ(fromPlain.GetHost().GetString(), "other");
    EXPECT_EQ(Param(fromPlain, "join"), "(absent)");
}

TEST(LinkUrlTest, AssignmentReplacesTheTableForLinkSchemeSources) {
    LinkUrl source;
    source.AddParam("join", "A");
    LinkUrl target;
    target.AddParam("email", "old");

    target = source;
    EXPECT_EQ(Param(target, "join"), "A");
    EXPECT_EQ(Param(target, "email"), "(absent)");

    target = static_cast<const Url&>(target);  // self-assignment keeps everything
    EXPECT_EQ(Param(target, "join"), "A");

    target = Url("kest", "u", "", "h", 2, "");  // a plain source has no parameters
    EXPECT_EQ(target.GetHost().GetString(), "h");
    EXPECT_EQ(Param(target, "join"), "(absent)");

    target.AddParam("join", "B");
    target = Url("http", "", "", "w", -1, "");  // other schemes leave the table alone
    EXPECT_EQ(target.GetScheme().GetString(), "http");
    EXPECT_EQ(Param(target, "join"), "B");
}

// ---- LinkUrlScanner ----

struct LinkCase {
    const char* text;
    const char* host;
    int32_t port;
    const char* path;
    long error;
    std::vector<std::pair<const char*, const char*>> params;  // value nullptr: must be absent
};

TEST(LinkUrlScannerTest, ParsesLinksAndParameters) {
    const LinkCase cases[] = {
        {"kest://srv:3010/join=Main", "srv", 3010, "join=Main", -1, {{"join", "Main"}}},
        {"KEST://srv:3010/join=Main", "srv", 3010, "join=Main", -1, {{"join", "Main"}}},
        {"kest://srv/join=a;;email=b", "srv", -1, "join=a;;email=b", 18, {{"join", "a"}, {"email", nullptr}}},
        {"kest://srv/join", "srv", -1, "join", 15, {{"join", nullptr}}},
        {"kest://srv/join=", "srv", -1, "join=", -1, {{"join", ""}}},
        {"kest://srv/=x", "srv", -1, "=x", 11, {}},
        {"kest://srv/join=a=b", "srv", -1, "join=a=b", 17, {{"join", "a"}}},
        {"kest://srv/na%41me=1", "srv", -1, "naAme=1", 13, {{"na", nullptr}, {"naAme", nullptr}}},
        {"kest://srv/Join=x", "srv", -1, "Join=x", -1, {{"JOIN", "x"}}},
        {"kest://srv/join=a,join=b;", "srv", -1, "join=a,join=b;", -1, {{"join", "b"}}},
        {"kest://srv/join=My%20Room", "srv", -1, "join=My Room", -1, {{"join", "My Room"}}},
        // Split first, then decode: an escaped comma stays in the value.
        {"kest://srv/join=a%2Cb", "srv", -1, "join=a,b", -1, {{"join", "a,b"}, {"b", nullptr}}},
        {"kest://srv/proxyhost=p.example,proxyport=8080", "srv", -1, "proxyhost=p.example,proxyport=8080", -1,
         {{"proxyhost", "p.example"}, {"proxyport", "8080"}}},
        {"kest://srv/join=/x?y:z@w&v~|!*'()", "srv", -1, "join=/x?y:z@w&v~|!*'()", -1, {{"join", "/x?y:z@w&v~|!*'()"}}},
        {"kest://srv/", "srv", -1, "", -1, {}},
        {"kest://srv:1", "srv", 1, "", -1, {}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.text);
        LinkUrlScanner scanner(c.text);
        ASSERT_EQ(scanner.Find(), 0);
        EXPECT_EQ(scanner.GetErrorIndex(), c.error);
        std::unique_ptr<Url> url = scanner.GetUrl();
        const auto* link = dynamic_cast<const LinkUrl*>(url.get());
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetScheme().GetString(), "kest");
        EXPECT_EQ(link->GetHost().GetString(), c.host);
        EXPECT_EQ(link->GetPort(), c.port);
        EXPECT_EQ(link->GetPath(), c.path);
        for (const auto& [name, value] : c.params) {
            EXPECT_EQ(Param(*link, name), value ? value : "(absent)") << name;
        }
    }
}

TEST(LinkUrlScannerTest, UserPasswordAndParametersTogether) {
    LinkUrlScanner scanner("start kest://ann:s%3Acret@srv:3010/join=Room,password=pw,realname=Ann%20B now");
    ASSERT_EQ(scanner.Find(), 6);
    std::unique_ptr<Url> url = scanner.GetUrl();
    const auto& link = dynamic_cast<const LinkUrl&>(*url);
    EXPECT_EQ(link.GetUser(), "ann");
    EXPECT_EQ(link.GetPassword(), "s:cret");
    EXPECT_EQ(link.GetHost().GetString(), "srv");
    EXPECT_EQ(link.GetPort(), 3010);
    EXPECT_EQ(Param(link, "join"), "Room");
    EXPECT_EQ(Param(link, "password"), "pw");
    EXPECT_EQ(Param(link, "realname"), "Ann B");
    EXPECT_EQ(scanner.GetErrorIndex(), -1);
}

TEST(LinkUrlScannerTest, EachParseStartsWithoutError) {
    LinkUrlScanner scanner("kest://a/join kest://b/join=c");
    ASSERT_EQ(scanner.Find(), 0);
    EXPECT_EQ(scanner.GetErrorIndex(), 13);
    ASSERT_EQ(scanner.FindNext(), 14);
    EXPECT_EQ(scanner.GetErrorIndex(), -1);
    EXPECT_EQ(Param(dynamic_cast<const LinkUrl&>(*scanner.GetUrl()), "join"), "c");
}

TEST(LinkUrlScannerTest, LinkSchemeBelongsToEachLinkScannerOnly) {
    const char* text = "kest://srv/join=x";
    UrlScanner before(text);
    EXPECT_EQ(before.Find(), -1);
    LinkUrlScanner first(text);
    LinkUrlScanner second(text);
    EXPECT_EQ(first.Find(), 0);
    EXPECT_EQ(second.Find(), 0);
    UrlScanner after(text);
    EXPECT_EQ(after.Find(), -1);
}

TEST(LinkUrlScannerTest, OtherSchemesGiveLinkRecordsWithoutParameters) {
    LinkUrlScanner scanner("http://h.example/join=a");
    ASSERT_EQ(scanner.Find(), 0);
    EXPECT_EQ(scanner.GetErrorIndex(), -1);
    std::unique_ptr<Url> url = scanner.GetUrl();
    const auto* link = dynamic_cast<const LinkUrl*>(url.get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetScheme().GetString(), "http");
    EXPECT_EQ(link->GetPath(), "join=a");
    EXPECT_EQ(Param(*link, "join"), "(absent)");

    LinkUrlScanner empty("no link here");
    EXPECT_EQ(empty.Find(), -1);
    EXPECT_EQ(empty.GetUrl(), nullptr);
}

TEST(LinkUrlScannerTest, SpecialCharactersAreExactlyTheTwentyFour) {
    const std::string specials = "{}|\\^~[]`<>#%\"!*'()/?:@&";
    ASSERT_EQ(specials.size(), 24u);
    for (int c = 1; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(LinkUrlScanner::IsLinkSpecialChar(ch), specials.find(ch) != std::string::npos) << c;
    }
    EXPECT_FALSE(LinkUrlScanner::IsLinkSpecialChar('\0'));
}

}  // namespace
