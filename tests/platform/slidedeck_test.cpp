/*
 * Exercises the search for an office converter, the conversion of a presentation into a deck, and
 * the export of single slides as picture files. The first cases put shell scripts named soffice at
 * the front of PATH, so that each outcome of a conversion can be produced on demand. The later
 * ones convert a real three-slide presentation and are skipped when ThreeSlides() is empty. PATH,
 * TMPDIR and the current directory belong to the whole process, so these cases must not run side
 * by side in one process.
 */
#include "platform/presentation/slidedeck.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/gui_environment.h"
#include "tests/support/slide_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace slidetest;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, not as an error. The wait for the killed
// helper relies on that to notice that its /proc entry is gone.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file that exists, to hand to stand-in converters.
std::string SomeInput(const std::string& name = "input.ppt") {
    const std::string path = ScratchDir() + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // path is handed out.
    std::ofstream(path) << "not read by stand-ins";
    return path;
}

// What a stand-in of the given body throws when opening a file.
std::string OpenFailure(const std::string& standIn) {
    ScopedEnv path("PATH", standIn + ":/usr/bin:/bin");
    try {
        plat::SlideDeck::Open(SomeInput());
    } catch (const plat::SlideError& e) {
        return e.what();
    }
    // Reached when Open returns a deck and also when it returns null. The text equals no expected
    // message, so a missing exception fails the comparison.
    return "(no error)";
}

// Shell snippet: $out becomes the directory after --outdir.
const std::string kFindOut = "out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=$a; prev=$a; done";

TEST(SlideConverter, IsLookedUpInAbsolutePathEntriesOnly) {
    const std::string plain = ScratchDir() + "/lookup-plain";
    const std::string other = ScratchDir() + "/lookup-other";
    fs::create_directories(plain);
    fs::create_directories(other);
    std::ofstream(plain + "/soffice") << "#!/bin/sh\n";  // not executable
    const std::string exec = StandIn("lookup-exec", "exit 0");
    const std::string alt = ScratchDir() + "/lookup-alt";
    fs::create_directories(alt);
    // The copy keeps the execute permission, so this directory offers a usable converter under the
    // second name only. Overwriting lets the test run again over an old scratch directory.
    fs::copy_file(exec + "/soffice", alt + "/libreoffice", fs::copy_options::overwrite_existing);
    const struct {
        std::string path;
        std::string found;
    } cases[] = {
        {exec, exec + "/soffice"},
        {plain + ":" + exec, exec + "/soffice"},
        {other, ""},
        {plain, ""},
        {alt, alt + "/libreoffice"},
        {alt + ":" + exec, exec + "/soffice"},  // the first name wins over the order of entries
        {"", ""},
    };
    for (const auto& c : cases) {
        ScopedEnv path("PATH", c.path);
        EXPECT_EQ(plat::FindSlideConverter(), c.found) << c.path;
    }
    // A relative entry would name whatever directory the program runs in.
    const fs::path cwd = fs::current_path();
    // This directory holds an executable soffice, so "." would find it if relative entries
    // counted. The empty result therefore shows that the entry was passed over.
    fs::current_path(exec);
    {
        ScopedEnv path("PATH", ".");
        EXPECT_EQ(plat::FindSlideConverter(), "");
    }
    fs::current_path(cwd);
}

// A missing converter gives a null deck, while a conversion that fails throws SlideError. Callers
// have to deal with both.
TEST(SlideDeck, WithoutConverterIsNullAndSilent) {
    const std::string empty = ScratchDir() + "/no-converter";
    fs::create_directories(empty);
    ScopedEnv path("PATH", empty);
    EXPECT_EQ(plat::SlideDeck::Open(SomeInput()), nullptr);
}

TEST(SlideDeck, ConverterGetsOneArgumentVectorAndAPrivateProfile) {
    const std::string record = ScratchDir() + "/argv.txt";
    const std::string settings = ScratchDir() + "/settings.txt";
    const std::string dir = StandIn("record", "for a in \"$@\"; do echo \"$a\"; done > " + record + "\n" +
                                                  "for a in \"$@\"; do case $a in -env:UserInstallation=file://*) "
                                                  "cat \"${a#-env:UserInstallation=file://}/user/registrymodifications.xcu\" > " +
                                                  settings + ";; esac; done");
    ScopedEnv path("PATH", dir + ":/usr/bin:/bin");
    // A name the converter could mistake for an option or an address.
    EXPECT_THROW(plat::SlideDeck::Open(SomeInput("-x %41 'a b'.ppt")), plat::SlideError);
    std::vector<std::string> args;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) args.push_back(line);
    // Stops the test here if too little was recorded, since args[0] and args.back() need a filled
    // vector.
    ASSERT_GE(args.size(), 6u);
    EXPECT_EQ(args[0], "--headless");
    EXPECT_NE(std::find(args.begin(), args.end(), "--norestore"), args.end());
    const auto convert = std::find(args.begin(), args.end(), "--convert-to");
    ASSERT_NE(convert, args.end());
    ASSERT_NE(convert + 1, args.end());
    // convert is an iterator, so convert[1] is the argument after --convert-to. An rfind from
    // position 0 that yields 0 is a test for a prefix.
    EXPECT_EQ(convert[1].rfind("pdf:impress_pdf_Export:", 0), 0u);
    EXPECT_NE(convert[1].find("ExportHiddenSlides"), std::string::npos);
    // The input is a copy under a plain name in a directory of our own.
    const std::string source = args.back();
    EXPECT_EQ(fs::path(source).filename(), "deck.ppt");
    EXPECT_EQ(fs::path(source).parent_path().filename().string().rfind("ktslides", 0), 0u);
    // Macros are switched off in the profile before the converter starts.
    const std::string xcu = ReadText(settings);
    EXPECT_NE(xcu.find("\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3<"), std::string::npos);
    EXPECT_NE(xcu.find("DisableMacrosExecution"), std::string::npos);
}

// The silent case exits with 0 but writes nothing, so a good exit status alone does not count as
// success.
TEST(SlideDeck, FailingConvertersEndWithTheirText) {
    const struct {
        const char* name;
        std::string body;
        const char* text;
    } cases[] = {
        {"silent", "exit 0", "The presentation could not be converted."},
        {"failing", "exit 1", "The presentation could not be converted."},
        {"garbage", kFindOut + "\necho garbage > \"$out/deck.pdf\"", "The converted presentation could not be read."},
        {"flood-exit", kFindOut + "\nhead -c 300000 /dev/zero > \"$out/deck.pdf\"",
         "The converted presentation is too large."},
        {"flood-stay", kFindOut + "\nhead -c 300000 /dev/zero > \"$out/deck.pdf\"\nexec sleep 30",
         "The converted presentation is too large."},
    };
    // Both floods write 300000 bytes against a limit of 100000. The one that stays sleeps for 30
    // s, past the 20 s limit, so getting the size message instead of the timeout shows that the
    // output is measured while the converter still runs.
    ScopedLimits limits({20s, 100000});
    for (const auto& c : cases) EXPECT_EQ(OpenFailure(StandIn(c.name, c.body)), c.text) << c.name;
}

TEST(SlideDeck, HangingConverterIsKilledWithItsHelpers) {
    const std::string pidFile = ScratchDir() + "/helper.pid";
    // The script starts a background sleep, records its process id from $! and waits, so two
    // processes are alive when the time limit of one second strikes.
    const std::string dir = StandIn("hang", "sleep 60 &\necho $! > " + pidFile + "\nwait");
    ScopedLimits limits({1000ms, 1u << 20});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenFailure(dir), "The presentation could not be converted in time.");
    // Far below the helper's 60 s, so the test cannot pass merely because the sleep ended by
    // itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // The helper was in the converter's group: gone, or only waiting for
    // its new parent to reap it.
    const std::string pid = ReadText(pidFile);
    ASSERT_FALSE(pid.empty());
    // A killed process may still be on its way out for a moment on a busy
    // machine; it must be gone or a zombie soon after.
    const std::string statPath = "/proc/" + std::to_string(std::stoi(pid)) + "/stat";
    std::string stat = ReadText(statPath);
    // In /proc the state letter follows the command name in parentheses, as in "(sleep) Z ". An
    // empty text means the process is gone. 500 rounds of 10 ms allow about 5 s.
    for (int i = 0; i < 500 && !stat.empty() && stat.find(") Z ") == std::string::npos; ++i) {
        std::this_thread::sleep_for(10ms);
        stat = ReadText(statPath);
    }
    if (!stat.empty()) {
        EXPECT_NE(stat.find(") Z "), std::string::npos) << stat;
    }
}

// Against the installed office suite: one conversion for all cases.
class RealDeck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (ThreeSlides().empty()) return;
        deck_ = plat::SlideDeck::Open(ThreeSlides());
    }
    // Frees the shared deck when the suite ends instead of leaving it to static destruction.
    static void TearDownTestSuite() { deck_.reset(); }
    void SetUp() override {
        if (ThreeSlides().empty()) GTEST_SKIP() << "no office suite installed";
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use deck_
        // unchecked.
        ASSERT_TRUE(deck_);
    }
    static std::unique_ptr<plat::SlideDeck> deck_;
};
std::unique_ptr<plat::SlideDeck> RealDeck::deck_;

TEST_F(RealDeck, CountsAndRendersEverySlide) {
    ASSERT_EQ(deck_->Count(), 3);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int slide = 1; slide <= 3; ++slide) {
        for (const char* format : {"png", "bmp", "jpg"}) {
            // Export adds the dot and the format itself: the base "slide1png" becomes
            // "slide1png.png".
            const std::string base = ScratchDir() + "/slide" + std::to_string(slide) + format;
            deck_->Export(slide, base, format, 80, 60);
            const std::string file = base + "." + format;
            QImage picture(QString::fromStdString(file));
            ASSERT_FALSE(picture.isNull()) << file;
            EXPECT_EQ(picture.size(), QSize(80, 60));
            const QRgb centre = picture.pixel(40, 30);
            const QRgb want = colours[slide - 1];
            // Exact apart from lossy compression.
            EXPECT_NEAR(qRed(centre), qRed(want), 8) << file;
            EXPECT_NEAR(qGreen(centre), qGreen(want), 8) << file;
            EXPECT_NEAR(qBlue(centre), qBlue(want), 8) << file;
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            // Export refuses a name that exists, so a file left behind would break the next run.
            fs::remove(file);
        }
    }
}

TEST_F(RealDeck, DefaultSizeIsTheSlideAt96Dpi) {
    const std::string base = ScratchDir() + "/default";
    // Zero for both sides asks for the slide's own size, here 28 / 2.54 * 96, about 1058 pixels,
    // by about 595.
    deck_->Export(1, base, "png", 0, 0);
    QImage picture(QString::fromStdString(base + ".png"));
    fs::remove(base + ".png");
    // The suite's default page: 28 x 15.75 cm.
    EXPECT_NEAR(picture.width(), 28 / 2.54 * 96, 2);
    EXPECT_NEAR(picture.height(), 15.75 / 2.54 * 96, 2);
}

TEST_F(RealDeck, RefusesWhatItCannotExport) {
    const std::string base = ScratchDir() + "/refused";
    const struct {
        int slide;
        const char* format;
        int w, h;
    } cases[] = {
        {1, "wmf", 10, 10}, {1, "gif", 10, 10}, {1, "", 10, 10}, {0, "png", 10, 10},
        {4, "png", 10, 10}, {1, "png", 20000, 10}, {1, "png", 10000, 10000},
    };
    // Slides 0 and 4 lie just outside the valid 1 to 3. 20000 x 10 is refused for its long side
    // despite few pixels, and 10000 x 10000 although each side is only half as long.
    for (const auto& c : cases) {
        EXPECT_THROW(deck_->Export(c.slide, base, c.format, c.w, c.h), plat::SlideError)
            << c.slide << " " << c.format << " " << c.w << "x" << c.h;
        EXPECT_FALSE(fs::exists(base + "." + c.format));
    }
    // An existing file, or a link planted under the name, is never written through.
    std::ofstream(base + ".png") << "mine";
    EXPECT_THROW(deck_->Export(1, base, "png", 10, 10), plat::SlideError);
    EXPECT_EQ(ReadText(base + ".png"), "mine");
    fs::remove(base + ".png");
    // The link's target does not exist, so a check that follows links would take the name as free
    // and create the victim file.
    fs::create_symlink(ScratchDir() + "/victim", base + ".png");
    EXPECT_THROW(deck_->Export(1, base, "png", 10, 10), plat::SlideError);
    EXPECT_FALSE(fs::exists(ScratchDir() + "/victim"));
    // Removes the link itself, not what it points to.
    fs::remove(base + ".png");
}

TEST(SlideDeckWorkDir, IsRemovedWithTheDeck) {
    if (ThreeSlides().empty()) GTEST_SKIP() << "no office suite installed";
    const std::string tmp = ScratchDir() + "/tmpdir";
    fs::create_directories(tmp);
    // Even with a trailing slash in TMPDIR, the work directory must appear directly in tmp, the
    // only level countWork looks at.
    ScopedEnv env("TMPDIR", tmp + "/");
    auto countWork = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(tmp))
            if (e.path().filename().string().rfind("ktslides", 0) == 0) ++n;
        return n;
    };
    {
        auto deck = plat::SlideDeck::Open(ThreeSlides());
        ASSERT_TRUE(deck);
        EXPECT_EQ(countWork(), 1);
        // Only the owner may enter it.
        for (const auto& e : fs::directory_iterator(tmp))
            if (e.path().filename().string().rfind("ktslides", 0) == 0) {
                EXPECT_EQ(fs::status(e.path()).permissions(), fs::perms::owner_all);
            }
    }
    // The deck left scope above, and its destructor must have taken the work directory with it.
    EXPECT_EQ(countWork(), 0);
}

}  // namespace
