/*
 * Feeds text to log channels and compares the finished lines that reach their sinks. Written text
 * gathers in a channel until a line feed or the end of a Printf call completes it; percent escapes
 * are then expanded and the line goes to the registered sinks. Most tests attach a recording sink
 * that stores the channel name, a bar and the line, so one comparison covers both source and text.
 * The last two tests look at 32-bit number formatting and at the channels shared by the whole
 * process.
 */
#include "foundation/log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

struct Lines : LogSink {
    void Write(LogChannel* channel, const std::string& line) override {
        got.push_back(channel->GetName() + "|" + line);
    }
    std::vector<std::string> got;
};

TEST(LogChannel, WithoutSinksNothingIsKept) {
    LogChannel channel(3, "Dbg");
    channel.Printf("%s %d", "x", 1);
    channel.WriteText("pending");
    // With no sink attached even text without a line feed is dropped rather than kept, so a sink
    // added later would not receive old fragments.
    channel.WriteLong(5);
    EXPECT_EQ(channel.GetPending(), "");
}

TEST(LogChannel, PrefixAndLineFeedsMakeLines) {
    Lines sink;
    LogSet set(nullptr, nullptr, nullptr, &sink);
    set.dbg.SetPrefix("%n: ");
    // One call gives two lines: the inner feed ends the first, the end of Printf the second, and
    // the prefix is put before both.
    set.dbg.Printf("a\nb");
    EXPECT_EQ(sink.got, (std::vector<std::string>{"Dbg|Dbg: a", "Dbg|Dbg: b"}));
}

TEST(LogChannel, EmptyLinesAreDropped) {
    Lines sink;
    LogChannel channel(0, "Err");
    channel.AddSink(&sink);
    channel.WriteText("\n\n");
    channel.Printf("%s", "");
    EXPECT_TRUE(sink.got.empty());
}

TEST(LogChannel, EscapesAreExpandedInTheFinishedLine) {
    Lines sink;
    LogChannel channel(0, "Err");
    channel.AddSink(&sink);
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"100%%", "Err|100%"},
        {"%q", "Err|q"},
        {"end%", "Err|end%"},
        {"[%n]", "Err|[Err]"},
    };
    // A doubled percent gives one sign, an unknown escape keeps just its letter, and a lone
    // percent at the end stays as it is.
    for (const auto& c : cases) {
        sink.got.clear();
        channel.WriteLine(c.in);
        ASSERT_EQ(sink.got.size(), 1u);
        EXPECT_EQ(sink.got[0], c.out) << c.in;
    }
    // An argument that carries a percent sign is read as an escape too.
    sink.got.clear();
    channel.Printf("%s", "%n");
    EXPECT_EQ(sink.got, (std::vector<std::string>{"Err|Err"}));
}

TEST(LogChannel, TheErrorEscapeShowsTheErrorOfTheMomentTheLineWasLogged) {
    // The first date lookup of the process reads the zone file; a missing
    // one changes errno on the way.
    ::setenv("TZ", "/nonexistent/kt-zone", 1);
    Lines sink;
    LogChannel channel(0, "Err");
    channel.AddSink(&sink);
    // The date and time escapes stand before %m, so their lookups run first and could overwrite
    // errno before the reason is expanded.
    channel.SetPrefix("%d %t %m: ");
    errno = EACCES;
    channel.WriteText("open failed: %m\n");
    ASSERT_EQ(sink.got.size(), 1u);
    const std::string reason = std::strerror(EACCES);
    const std::string& line = sink.got[0];
    EXPECT_TRUE(line.ends_with(reason + ": open failed: " + reason)) << line;
    // Logging must also hand errno back unchanged to the caller.
    EXPECT_EQ(errno, EACCES);
}

TEST(LogChannel, ProcessIdEscape) {
    Lines sink;
    LogChannel channel(0, "Err");
    channel.AddSink(&sink);
    channel.WriteLine("%p");
    EXPECT_EQ(sink.got.at(0), "Err|" + std::to_string(getpid()));
}

TEST(LogChannel, SinksGetLinesInRegistrationOrder) {
    std::vector<std::string> seen;
    struct Named : LogSink {
        // Both sinks append to the same vector through the reference, which makes their relative
        // order visible.
        Named(std::vector<std::string>& o, const char* n) : out(o), name(n) {}
        void Write(LogChannel*, const std::string& line) override { out.push_back(name + line); }
        std::vector<std::string>& out;
        std::string name;
    };
    Named first(seen, "1:"), second(seen, "2:");
    LogChannel channel(2, "Info");
    channel.AddSink(&first);
    channel.AddSink(nullptr);
    channel.AddSink(&second);
    channel.Printf("x");
    EXPECT_EQ(seen, (std::vector<std::string>{"1:x", "2:x"}));
}

TEST(LogChannel, NullTextAndNumbers) {
    Lines sink;
    LogChannel channel(1, "Warn");
    channel.AddSink(&sink);
    channel.WriteText(static_cast<const char*>(nullptr));
    channel.WriteChar('\n');
    channel.WriteLong(-56);
    channel.WriteChar(' ');
    // This value is above the signed 32-bit maximum, so signed formatting would print a negative
    // number.
    channel.WriteUnsigned(4000000000u);
    channel.WriteChar(' ');
    channel.WriteFloat(1.5f);
    channel.WriteChar('\n');
    EXPECT_EQ(sink.got, (std::vector<std::string>{"Warn|(null)", "Warn|-56 4000000000 1.500000"}));
}

TEST(LogChannel, FormattedTextIsCutAt2047) {
    Lines sink;
    LogChannel channel(3, "Dbg");
    channel.AddSink(&sink);
    std::string big(3000, 'x');
    channel.Printf("%s", big.c_str());
    ASSERT_EQ(sink.got.size(), 1u);
    // The limit counts the formatted text alone; the recorder's four characters come on top,
    // giving 2051.
    EXPECT_EQ(sink.got[0].size(), std::string("Dbg|").size() + 2047);
}

TEST(LogNumbers, ThirtyTwoBitLongs) {
    // As 32 bits -56 is 0xFFFFFFC8, hence eleven octal digits; a 64-bit conversion would give
    // twenty-two.
    EXPECT_EQ(LongToOctalString(-56), "37777777710");
    EXPECT_EQ(LongToHexString(-1), "ffffffff");
    EXPECT_EQ(LongToDecimalString(-56), "-56");
}

TEST(LogSet, ProcessWideChannels) {
    EXPECT_EQ(Err->GetName(), "Err");
    EXPECT_EQ(Warn->GetName(), "Warn");
    EXPECT_EQ(Info->GetName(), "Info");
    EXPECT_EQ(Dbg->GetName(), "Dbg");
    EXPECT_EQ(Dbg->GetLevel(), 3);
    EXPECT_EQ(&ProcessLogSet().dbg, Dbg);
}

}  // namespace
