/*
 * Drives a presentation codec through import, slide rendering and refused writing. The registry of
 * image filters is process-wide and decides which export formats rendering can use, so cases set
 * it explicitly before they draw. One deck is loaded once and shared by the rendering cases, which
 * pick a page and then ask for its bitmap. The failing loads vary PATH, the time limit and the
 * input, and compare the messages, the page count and the files left in a private temporary
 * directory.
 */
#include "gr/image/gppt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gr/image/gfilter.h"
#include "tests/gr/image/codec_fixtures.h"
#include "tests/gr/image/image_test_env.h"
#include "tests/platform/compound_builder.h"
#include "tests/support/slide_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace slidetest;
using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// Empties the registry, then registers the named filters in the order given. The names are copied
// into a vector first, so unregistering does not disturb the loop. A name without a branch here is
// ignored, and an empty list leaves no filter at all.
void RegisterOnly(std::initializer_list<const char*> names) {
    std::vector<std::string> all;
    GetFilterNames(all);
    for (const auto& n : all) UnregisterFilter(n);
    // The copy into std::string is needed: with a plain const char*, the == below would compare
    // addresses instead of text.
    for (const std::string n : names) {
        if (n == "DIB") RegisterFilter(n, std::make_unique<gDIBFilter>());
        if (n == "WMF") RegisterFilter(n, std::make_unique<gWMFFilter>());
        if (n == "JPEG") RegisterFilter(n, std::make_unique<gJPEGFilter>());
        if (n == "GIF") RegisterFilter(n, std::make_unique<gGIFFilter>());
        if (n == "PNG") RegisterFilter(n, std::make_unique<gPNGFilter>());
        if (n == "TARGA") RegisterFilter(n, std::make_unique<gTARGAFilter>());
        if (n == "PPT") RegisterFilter(n, std::make_unique<gPPTFilter>());
    }
}

void RegisterStandard() { RegisterOnly({"DIB", "WMF", "JPEG", "GIF", "PNG", "TARGA", "PPT"}); }

// What is in the directory, but for the office profile the process keeps.
int FilesIn(const std::string& dir) {
    int n = 0;
    // rfind with start 0 can match only at the front, so the comparison adds 0 for a name such as
    // "ktoffice_x" and 1 for "slide.png".
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind("ktoffice", 0) != 0;
    return n;
}

// A private $TMPDIR, so that every file left behind shows.
class PrivateTmp {
public:
    // The codec must run while this object lives, because the count covers just the files created
    // under the replaced TMPDIR.
    PrivateTmp() : env_("TMPDIR", dir_.path() + "/") {}
    int Files() const { return FilesIn(dir_.path()); }

private:
    // Must stay declared before env_: members are built in this order, and env_ takes its value
    // from the directory's path. Destruction runs the other way, so env_ goes before the directory
    // is deleted.
    imgtest::TempDir dir_;
    ScopedEnv env_;
};

// One import of the three-slide presentation shared by the rendering cases.
class PresentationImport : public ::testing::Test {
protected:
    // The load is done once for the suite. Without a deck it returns early with ppt_ null, and
    // SetUp then skips each case instead of failing it.
    static void SetUpTestSuite() {
        RegisterStandard();
        if (ThreeSlides().empty()) return;
        auto raster = CreateRasterForFile(ThreeSlides());
        ppt_.reset(dynamic_cast<gPPT*>(raster.release()));
        if (ppt_) loaded_ = ppt_->Load(ThreeSlides());
    }
    // Drops the shared codec here and not at static destruction, and leaves the registry empty for
    // the suites that follow.
    static void TearDownTestSuite() {
        ppt_.reset();
        RegisterOnly({});
    }
    // Restores what a case may have changed: the format case ends with an empty registry, which
    // would make later rendering fail. The current page is not reset, so each case must set its
    // own.
    void SetUp() override {
        if (ThreeSlides().empty()) GTEST_SKIP() << "no office suite installed";
        ASSERT_TRUE(ppt_) << "the content test did not pick the presentation codec";
        ASSERT_TRUE(loaded_);
        RegisterStandard();
        ppt_->SetDefaultSize(QSize(64, 48));
    }
    static std::unique_ptr<gPPT> ppt_;
    static bool loaded_;
};
std::unique_ptr<gPPT> PresentationImport::ppt_;
bool PresentationImport::loaded_ = false;

// Indexed by page number, so the order has to match the slides of the deck: red, green, blue.
const QRgb kSlideColours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

TEST_F(PresentationImport, EverySlideBecomesItsOwnPicture) {
    ASSERT_EQ(ppt_->GetPageCount(), 3);
    // Created after the suite's load, so the count below concerns the slide exports alone.
    PrivateTmp tmp;
    codectest::MessageLog log;
    for (int page = 0; page < 3; ++page) {
        ppt_->SetCurrentPage(page);
        QImage bitmap;
        gPalette palette;
        ASSERT_TRUE(ppt_->ToBitmap(bitmap, palette)) << page;
        EXPECT_EQ(bitmap.size(), QSize(64, 48));
        // Solid slides: every pixel is the slide's colour.
        for (QPoint p : {QPoint(0, 0), QPoint(32, 24), QPoint(63, 47)})
            EXPECT_EQ(bitmap.pixel(p) & 0xFFFFFF, kSlideColours[page] & 0xFFFFFF) << page;
    }
    EXPECT_EQ(tmp.Files(), 0) << "a slide export was left behind";
    EXPECT_EQ(log.texts(), Texts{});
    // The frame store's palette stays empty.
    gPalette palette;
    EXPECT_TRUE(ppt_->PaletteFromImage(palette));
    EXPECT_TRUE(palette.entries.empty());
}

TEST_F(PresentationImport, ExportFormatFollowsTheRegisteredCodecs) {
    PrivateTmp tmp;
    const struct {
        std::initializer_list<const char*> filters;
        bool renders;
    } cases[] = {
        {{"WMF", "PNG"}, true},   // the metafile export is refused, PNG follows
        {{"DIB"}, true},          // bitmap, the last format tried
        {{"JPEG"}, true},
        {{"WMF", "GIF"}, false},  // nothing the slide layer writes
        {{}, false},
    };
    // Page 2 is the blue slide. It stays selected through the loop, so just the registered filters
    // differ between the cases.
    ppt_->SetCurrentPage(2);
    for (const auto& c : cases) {
        RegisterOnly(c.filters);
        QImage bitmap;
        gPalette palette;
        EXPECT_EQ(ppt_->ToBitmap(bitmap, palette), c.renders) << c.filters.size();
        if (c.renders) {
            const QRgb centre = bitmap.pixel(32, 24);
            // The tolerance of 8 leaves room for JPEG, which is lossy; the same check serves the
            // exact formats.
            EXPECT_NEAR(qBlue(centre), 255, 8);
            EXPECT_NEAR(qRed(centre), 0, 8);
        }
        // Checked for the refused cases too: a failed export must clean up after itself as well.
        EXPECT_EQ(tmp.Files(), 0);
    }
}

TEST_F(PresentationImport, PagesOutsideTheDeckRenderNothing) {
    // With three slides the valid pages are 0 to 2, so -1 and 3 are the nearest misses.
    // SetCurrentPage gives no answer; the bad page shows when ToBitmap fails.
    for (int page : {-1, 3, 1000}) {
        ppt_->SetCurrentPage(page);
        QImage bitmap;
        gPalette palette;
        EXPECT_FALSE(ppt_->ToBitmap(bitmap, palette)) << page;
    }
}

TEST(PresentationCodec, WritingIsRefusedWithTheNotice) {
    gPPT ppt;
    codectest::MessageLog log;
    QImage bitmap(4, 4, QImage::Format_RGB32);
    gPalette palette;
    EXPECT_FALSE(ppt.Save("/nonexistent/x.ppt"));
    EXPECT_FALSE(ppt.FromBitmap(bitmap, nullptr));
    EXPECT_FALSE(ppt.PaletteToImage(palette));
    EXPECT_FALSE(ppt.GetFromClipboard());
    EXPECT_FALSE(ppt.PutToClipboard());
    // Five calls were refused but three notices are expected. This fixes their number and text,
    // not which of the calls spoke.
    EXPECT_EQ(log.texts(), Texts(3, "Sorry. This function is not implemented yet."));
    // Before a Load there are no slides to draw.
    EXPECT_EQ(ppt.GetPageCount(), 0);
    ppt.SetCurrentPage(0);
    EXPECT_FALSE(ppt.ToBitmap(bitmap, palette));
    EXPECT_EQ(ppt.GetSize(), QSize(0, 0));
    ppt.SetDefaultSize(QSize(800, 600));
    // With nothing loaded, the size is whatever default was set, and 0 x 0 before that.
    EXPECT_EQ(ppt.GetSize(), QSize(800, 600));
}

// Loads that fail: each ends with its text, or silently without converter.
TEST(PresentationCodec, FailedLoadsSayWhy) {
    imgtest::TempDir dir;
    using namespace cfbtest;
    // Passes the content test but holds no presentation.
    imgtest::WriteFile(dir.File("damaged.ppt"),
                       Build({{"Root Entry", kRoot, kNone, kNone, 1}, {"PowerPoint Document", kStream}}));
    std::ofstream(dir.File("letter.txt")) << "Dear reader,\nthis is no presentation.\n";
    // The directory exists but is empty, so a search of this PATH finds no program.
    const std::string noConverter = dir.path() + "/empty-bin";
    fs::create_directories(noConverter);
    // Sleeps far beyond the 500 ms limit of its case. Through exec the sleep replaces the shell,
    // so stopping that process leaves no child running.
    const std::string hang = StandIn("hang-codec", "exec sleep 30");
    const std::string system = "/usr/bin:/bin";

    const struct {
        const char* name;
        std::string file;
        std::string path;
        Texts texts;
        // Rows that give no limit get 60 seconds; the hanging case alone shortens it.
        std::chrono::milliseconds limit = 60s;
    } cases[] = {
        {"damaged", dir.File("damaged.ppt"), system, {"The presentation could not be converted."}},
        {"not a presentation", dir.File("letter.txt"), system, {"The presentation could not be converted."}},
        {"missing file", dir.File("absent.ppt"), system, {"The presentation could not be converted."}},
        {"no converter", dir.File("damaged.ppt"), noConverter, {}},
        {"hanging converter", dir.File("damaged.ppt"), hang + ":" + system,
         {"The presentation could not be converted in time."}, 500ms},
    };
    for (const auto& c : cases) {
        // These cases expect a conversion that ran and failed. Without a converter the load would
        // fail silently and the texts would not match. The other two cases run on any machine.
        if (c.path == system && plat::FindSlideConverter().empty()) continue;
        ScopedLimits limits({c.limit, 1u << 26});
        PrivateTmp tmp;
        ScopedEnv path("PATH", c.path);
        codectest::MessageLog log;
        // Built last and so destroyed first, while the limits, TMPDIR and PATH of the case are
        // still in place.
        gPPT ppt;
        EXPECT_FALSE(ppt.Load(c.file)) << c.name;
        EXPECT_EQ(log.texts(), c.texts) << c.name;
        EXPECT_EQ(ppt.GetPageCount(), 0) << c.name;
        EXPECT_EQ(tmp.Files(), 0) << c.name;
    }
}

}  // namespace
