/*
 * Checks the address code from its parts up to whole texts: case-blind strings, the address
 * record, percent decoding, then the scanner. Tables fix single addresses and near misses by hand,
 * and further tests cover callback order, walking with Find and FindNext, extra schemes, odd bytes
 * and very large inputs. The last test runs fixed and random texts through both the scanner and
 * the recursive oracle and expects equal finds. A change to the grammar therefore has to be made
 * in the oracle and in the tables as well as in the scanner.
 */
#include "foundation/url.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/stringitem.h"
#include "tests/foundation/url_reference.h"

namespace {

// ---- StringItem ----

TEST(StringItemTest, ComparesIgnoringAsciiCaseOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Main", "mAIN", true},
        {"", nullptr, true},      // a null text counts as empty
        {"abc", "abd", false},
        {"abc", "ab", false},
        {"\xC4", "\xE4", false},  // no folding outside ASCII
        {"a[", "A{", false},      // differ by the case bit but are no letters
    };
    for (const Case& c : cases) {
        // std::string must not be built from a null pointer, so the null case gets a printable
        // name.
        SCOPED_TRACE(std::string(c.a) + " / " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(StringItem(c.a).EqualsNoCase(c.b), c.equal);
        EXPECT_EQ(StringItem(c.a).EqualsNoCase(StringItem(c.b)), c.equal);
        // Equal texts must have equal hashes, or a hashed lookup would miss them. Nothing is asked
        // of unequal ones, which may collide.
        if (c.equal) {
            EXPECT_EQ(HashStringNoCase(c.a), HashStringNoCase(c.b));
        }
    }
    // One letter in the middle differs, so the hash has to take the inner characters into account.
    EXPECT_NE(HashStringNoCase("join"), HashStringNoCase("jojn"));
}

TEST(StringItemTest, NullSourceIsEmptyAndAssignCopies) {
    // The cast gives the null a type and so selects the const char* constructor.
    StringItem item(static_cast<const char*>(nullptr));
    EXPECT_EQ(item.GetString(), "");
    // The source is a temporary that is gone by the next line, so the item needs its own
    // characters. The explicit length carries the NUL inside the text, where a plain literal would
    // end at "x".
    item.Assign(StringItem(std::string("x\0y", 3)));
    EXPECT_EQ(item.GetString(), std::string("x\0y", 3));
}

// ---- Url ----

TEST(UrlTest, DefaultsAndPortRule) {
    Url url;
    EXPECT_EQ(url.GetScheme().GetString(), "");
    EXPECT_EQ(url.GetHost().GetString(), "");
    EXPECT_EQ(url.GetPort(), -1);
    // Zero and all negative values read back as -1, the mark for "no port"; 1 is the smallest port
    // that is kept.
    for (int32_t port : {0, -1, -5, INT32_MIN}) {
        url.SetPort(port);
        EXPECT_EQ(url.GetPort(), -1) << port;
    }
    url.SetPort(1);
    EXPECT_EQ(url.GetPort(), 1);
}

TEST(UrlTest, FieldConstructorCopyAndAssignment) {
    const Url url("http", "u", "p", "h", 0, "x");
    EXPECT_EQ(url.GetPort(), -1);  // through the setter
    const Url full("ftp", "user", "pw", "host", 21, "dir/f");
    Url copy(full);
    EXPECT_EQ(copy.GetScheme().GetString(), "ftp");
    EXPECT_EQ(copy.GetUser(), "user");
    EXPECT_EQ(copy.GetPassword(), "pw");
    EXPECT_EQ(copy.GetHost().GetString(), "host");
    EXPECT_EQ(copy.GetPort(), 21);
    EXPECT_EQ(copy.GetPath(), "dir/f");
    // The target held port 21 before, so this also shows that assignment replaces a set port with
    // "none".
    copy = url;
    EXPECT_EQ(copy.GetScheme().GetString(), "http");
    EXPECT_EQ(copy.GetUser(), "u");
    EXPECT_EQ(copy.GetPort(), -1);
    EXPECT_EQ(copy.GetPath(), "x");
}

// ---- UrlDecode ----

TEST(UrlDecodeTest, Table) {
    struct Case {
        // std::string rather than const char*, because some rows hold a NUL inside the text or the
        // result.
        std::string text;
        // -1 means up to the terminating NUL. With 4, "ab%41" is seen as "ab%4" and the cut escape
        // stays as it is; with 5 it decodes to "abA".
        std::ptrdiff_t length;
        std::string want;
    };
    const Case cases[] = {
        {"a%20b", -1, "a b"},
        {"%41%4a%4A", -1, "AJJ"},
        {"%zz%4g%", -1, "%zz%4g%"},
        {"%4", -1, "%4"},
        {"ab%41", 4, "ab%4"},  // an escape must fit inside the length
        {"ab%41", 5, "abA"},
        {"a%00b", -1, std::string("a\0b", 3)},
        {std::string("a\0%41", 5), 5, "a"},  // a NUL ends the text early
        {"%C3%A9", -1, "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UrlDecode(c.text.data(), c.length), c.want);
    }
    EXPECT_EQ(UrlDecode(nullptr, -1), "");
}

// ---- UrlScanner: single addresses ----

struct Found {
    const char* text;
    // Offset of the first character of the scheme.
    long start;
    // The matched text as written, with escapes still in place, whereas the fields below hold
    // decoded values: "p%40ss" in the match becomes the password "p@ss".
    const char* match;
    const char* scheme;
    const char* host;
    const char* user;
    const char* password;
    int32_t port;
    // Lacks the "/" that separates it from the host. For a plain scheme it is everything behind
    // the colon, and the host stays empty.
    const char* path;
};

TEST(UrlScannerTest, FindsAndSplitsAddresses) {
    const Found cases[] = {
        {"see http://a.example/path, ok", 4, "http://a.example/path,", "http", "a.example", "", "", -1, "path,"},
        {"http://user:p%40ss@h:8080/a%20b", 0, "http://user:p%40ss@h:8080/a%20b", "http", "h", "user", "p@ss", 8080,
         "a b"},
        {"http://host:/x", 0, "http://host", "http", "host", "", "", -1, ""},
        {"mailto:joe@h.example", 0, "mailto:joe@h.example", "mailto", "", "", "", -1, "joe@h.example"},
        {"go HTTP://H.EXAMPLE", 3, "HTTP://H.EXAMPLE", "HTTP", "H.EXAMPLE", "", "", -1, ""},
        {"file:c:/x", 0, "file:c:/x", "file", "", "", "", -1, "c:/x"},
        {"file://h/x", 0, "file://h/x", "file", "h", "", "", -1, "x"},
        {"file:///etc", 0, "file:///etc", "file", "", "", "", -1, "///etc"},  // no host: tried as plain
        {"news:comp.lang", 0, "news:comp.lang", "news", "", "", "", -1, "comp.lang"},
        {"http://10.0.0.1/", 0, "http://10.0.0.1/", "http", "10.0.0.1", "", "", -1, ""},
        {"http://999.0.0.1", 0, "http://999.0.0.1", "http", "999.0.0.1", "", "", -1, ""},
        // Four groups of at most three digits; the rest is not taken.
        {"http://1.2.3.4567", 0, "http://1.2.3.456", "http", "1.2.3.456", "", "", -1, ""},
        {"http://ab-/", 0, "http://ab", "http", "ab", "", "", -1, ""},
        {"http://ab--/", 0, "http://ab-", "http", "ab-", "", "", -1, ""},  // only one "-" is given back
        {"http://a-b-c.example:1", 0, "http://a-b-c.example:1", "http", "a-b-c.example", "", "", 1, ""},
        {"http://a.example.", 0, "http://a.example", "http", "a.example", "", "", -1, ""},
        {"http://9a.example", 0, "http://9a.example", "http", "9a.example", "", "", -1, ""},
        {"ftp://u@h", 0, "ftp://u@h", "ftp", "h", "u", "", -1, ""},
        {"ftp://u:@h", 0, "ftp://u:@h", "ftp", "h", "u", "", -1, ""},
        {"ftp://u;x=1?&@h", 0, "ftp://u;x=1?&@h", "ftp", "h", "u;x=1?&", "", -1, ""},
        // No host behind the "@": the user name is taken as the host.
        {"http://user@1.2.3/x", 0, "http://user", "http", "user", "", "", -1, ""},
        {"http://h:0/", 0, "http://h:0/", "http", "h", "", "", -1, ""},
        {"http://h:99999999999999999999", 0, "http://h:99999999999999999999", "http", "h", "", "", INT32_MAX, ""},
        {"http://h/a%2", 0, "http://h/a", "http", "h", "", "", -1, "a"},
        {"http://h/a%2g", 0, "http://h/a", "http", "h", "", "", -1, "a"},
        {"http://h/~u|x;y?q=1&r:s@t", 0, "http://h/~u|x;y?q=1&r:s@t", "http", "h", "", "", -1, "~u|x;y?q=1&r:s@t"},
        {"http://h/\"q\"", 0, "http://h/", "http", "h", "", "", -1, ""},
        {"x\xC3http://h\xC3\xA9", 2, "http://h", "http", "h", "", "", -1, ""},
        {"(http://h)", 1, "http://h", "http", "h", "", "", -1, ""},
        {"telnet://h:23 wais://w gopher://g nntp://n prospero://p", 0, "telnet://h:23", "telnet", "h", "", "", 23,
         ""},
    };
    for (const Found& c : cases) {
        SCOPED_TRACE(c.text);
        UrlScanner scanner(c.text);
        // Fatal, because without the right match the checks below would only repeat the same
        // failure.
        ASSERT_EQ(scanner.Find(), c.start);
        EXPECT_EQ(scanner.GetMatchStart(), c.start);
        EXPECT_EQ(scanner.GetMatchText(), c.match);
        EXPECT_EQ(scanner.GetMatchEnd() - scanner.GetMatchStart() + 1, static_cast<long>(std::strlen(c.match)));
        std::unique_ptr<Url> url = scanner.GetUrl();
        // Fatal as well, since the lines below dereference the pointer.
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(url->GetScheme().GetString(), c.scheme);
        EXPECT_EQ(url->GetHost().GetString(), c.host);
        EXPECT_EQ(url->GetUser(), c.user);
        EXPECT_EQ(url->GetPassword(), c.password);
        EXPECT_EQ(url->GetPort(), c.port);
        EXPECT_EQ(url->GetPath(), c.path);
    }
}

// A failed search has to leave no trace of a match: start -1, empty text and no record.
TEST(UrlScannerTest, FindsNothing) {
    const char* const cases[] = {
        "https://h.example",  // schemes match only at equal length
        "xhttp://a.b",
        "a+http://h",         // the scheme run starts at the "a"
        "http:foo",           // authority scheme without "//"
        "http://1.2.3/",      // no address, and its last label starts with a digit
        "http://-a/",
        "http://",
        "http:",
        "mailto:",
        "mailto: x",
        "see http://a.example. next",  // a "." with something behind needs a further label
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        UrlScanner scanner(text);
        EXPECT_EQ(scanner.Find(), -1);
        EXPECT_EQ(scanner.GetMatchStart(), -1);
        EXPECT_EQ(scanner.GetMatchText(), "");
        EXPECT_EQ(scanner.GetUrl(), nullptr);
    }
    // A null text is searched like an empty one.
    UrlScanner none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.Find(), -1);
}

TEST(UrlScannerTest, CallbacksRunInComponentOrderOnlyForMatches) {
    // Neither the unknown "https" nor the "http:" without slashes may leave an event in the list.
    // User and password come after host and port because they are settled only when a host has
    // been read behind the "@".
    urlref::Recorder scanner("https://a http:b ftp://u:p@h:1/x");
    EXPECT_EQ(scanner.Find(), 17);
    EXPECT_EQ(scanner.events,
              (std::vector<std::string>{"scheme=ftp", "host=h", "port=1", "user=u", "password=p", "path=x"}));
}

// ---- UrlScanner: walking a text ----

TEST(UrlScannerTest, WalksAllAddressesAndRestarts) {
    const std::string text = "a http://a.b and ftp://c.d,mailto:x@y http:z";
    UrlScanner scanner(text);
    std::vector<std::string> found;
    // FindNext goes on behind the current match, so the loop needs Find first and ends at the
    // first negative start.
    for (auto s = scanner.Find(); s >= 0; s = scanner.FindNext()) found.push_back(scanner.GetMatchText());
    // The comma is an extra character, so "c.d,mailto:x" reads as user and
    // password of the host y.
    EXPECT_EQ(found, (std::vector<std::string>{"http://a.b", "ftp://c.d,mailto:x@y"}));
    // The failed "http:" attempt leaves the match end on its colon.
    EXPECT_EQ(scanner.GetMatchEnd(), static_cast<long>(text.rfind(':')));
    // Asking again after the end is allowed: it fails again and the match end stays put.
    EXPECT_EQ(scanner.FindNext(), -1);
    EXPECT_EQ(scanner.GetMatchEnd(), static_cast<long>(text.rfind(':')));
    EXPECT_EQ(scanner.GetUrl(), nullptr);
    // Find begins at the front again, whatever state the walk has left.
    EXPECT_EQ(scanner.Find(), 2);
    EXPECT_EQ(scanner.GetMatchText(), "http://a.b");
}

TEST(UrlScannerTest, GetUrlIsAnIndependentCopyOfTheCurrentMatch) {
    UrlScanner scanner("http://a/1 http://b/2");
    // There is no record before the first search.
    EXPECT_EQ(scanner.GetUrl(), nullptr);
    scanner.Find();
    // Held across FindNext on purpose: the caller owns this record, and the next match must not
    // alter it.
    std::unique_ptr<Url> first = scanner.GetUrl();
    scanner.FindNext();
    std::unique_ptr<Url> second = scanner.GetUrl();
    EXPECT_EQ(first->GetHost().GetString(), "a");
    EXPECT_EQ(second->GetHost().GetString(), "b");
    EXPECT_EQ(second->GetPath(), "2");
}

TEST(UrlScannerTest, ExtraSchemesArePerInstanceAndReplaceable) {
    // The uppercase entry has to match "kest" in the text, so extra schemes ignore case on the
    // list side too.
    const char* const authority[] = {"irc", "KEST"};
    // The null entry is counted in the 2 passed below and has to be skipped.
    const char* const plain[] = {"sip", nullptr};
    UrlScanner scanner("sip:u@h irc://n kest://k");
    scanner.SetAuthoritySchemes(2, authority);
    scanner.SetPlainSchemes(2, plain);
    std::vector<std::string> found;
    for (auto s = scanner.Find(); s >= 0; s = scanner.FindNext()) found.push_back(scanner.GetMatchText());
    EXPECT_EQ(found, (std::vector<std::string>{"sip:u@h", "irc://n", "kest://k"}));

    // A count of 0 removes the authority extras and leaves the plain ones, so "sip" is still found
    // at 0 but "irc" and "kest" no longer are.
    scanner.SetAuthoritySchemes(0, nullptr);
    EXPECT_EQ(scanner.Find(), 0);
    EXPECT_EQ(scanner.FindNext(), -1);
    // A new scanner starts without the extras given to another one.
    UrlScanner other("irc://n");
    EXPECT_EQ(other.Find(), -1);
}

TEST(UrlScannerTest, NulAndHighBytesBelongToNoClass) {
    // The length of 22 takes in the NUL and the last byte. The first match stops before the NUL at
    // 8; the second starts at 13, right behind two high bytes, which are negative where char is
    // signed and must still count as no scheme character.
    UrlScanner scanner(std::string("http://a\0b \x80\xFFhttp://c\xFF", 22));
    EXPECT_EQ(scanner.Find(), 0);
    EXPECT_EQ(scanner.GetMatchText(), "http://a");
    EXPECT_EQ(scanner.FindNext(), 13);
    EXPECT_EQ(scanner.GetMatchText(), "http://c");
}

// Chat text from other people must neither exhaust the stack nor go
// quadratic; these would do either with one call per character or label.
TEST(UrlScannerTest, HugeInputsStayFlat) {
    // 4 << 20 is 4194304 characters, far more than a stack could hold at one call each.
    const std::string path(4 << 20, 'a');
    {
        UrlScanner scanner("http://h/" + path + " x");
        ASSERT_EQ(scanner.Find(), 0);
        EXPECT_EQ(scanner.GetUrl()->GetPath().size(), path.size());
    }
    std::string labels;
    // Half a million labels, a million characters. The oracle recurses per label, so this input is
    // checked by hand and not through Diff.
    for (int i = 0; i < 500000; ++i) labels += "a.";
    {
        UrlScanner scanner("http://" + labels + "com/");
        ASSERT_EQ(scanner.Find(), 0);
        EXPECT_EQ(scanner.GetUrl()->GetHost().GetString(), labels + "com");
    }
    {
        UrlScanner scanner("http://" + labels + "1/");  // the last label fails after them all
        EXPECT_EQ(scanner.Find(), -1);
    }
    std::string colons;
    // Each "http:" is a failed attempt of its own, and the search must resume behind its colon
    // without reading the rest of the text each time.
    for (int i = 0; i < 200000; ++i) colons += "http:";
    UrlScanner scanner(colons);
    EXPECT_EQ(scanner.Find(), -1);
}

// ---- against the literal grammar ----

TEST(UrlScannerTest, AgreesWithTheLiteralGrammar) {
    const char* const tricky[] = {
        "http://a.b.c.d/ http://a.b./ http://a.b.",
        "http://u:p@1.2.3.4:5/x ftp://u@v@w",
        "file://x file:/x file:",
        "http://a-.b-c--.d- http://1.1.1.1.1.1",
        "mailto:a%4 news:%41%g",
        "http://u:p@-x http://u:@:",
    };
    for (const char* text : tricky) EXPECT_EQ(urlref::Diff(text), "") << text;

    // Scheme heads as whole tokens, so that most texts reach the grammar.
    const std::vector<std::string> tokens = {
        "http://", "HTTP://", "ftp://", "file://", "file:", "mailto:", "http:", "https://", ":", "/", "@", ".",
        ".",       "-",       "1",      "22",      "a",     "bc",      "%",     "4f",       " ", "~", "|", ";",
        "=",       "?",       "&",      "!",       "+",     "\xC3",   ",",     "\"",
    };
    // A fixed seed repeats the same texts on each run with the same standard library; the
    // distributions may map the numbers differently in another one.
    std::mt19937 rng(20240611);
    // Both bounds are inclusive, hence the - 1.
    std::uniform_int_distribution<size_t> pick(0, tokens.size() - 1);
    // The lower bound lets the empty text occur too.
    std::uniform_int_distribution<int> count(0, 16);
    for (int n = 0; n < 30000; ++n) {
        std::string text;
        for (int k = count(rng); k > 0; --k) text += tokens[pick(rng)];
        const std::string diff = urlref::Diff(text);
        // Stops at the first difference and prints the text, which can then be added to the fixed
        // list above.
        ASSERT_EQ(diff, "") << "text: " << text;
    }
}

}  // namespace
