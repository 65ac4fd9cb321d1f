/*
 * Tests the advert strip, which shows picture files in turn beside an animated logo and opens a
 * link on a double click. Picture files are written to a temporary folder, with real codecs or a
 * GIF builder, and handed to the strip. Most tests call the timer handler directly to step the
 * rotation or the logo, and only one waits for real timers. Links come from advert records in the
 * client, matched to a picture by its file path. The last test drives a strip through a document
 * instead.
 */
#include "app/cktadvs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <memory>
#include <string>
#include <vector>

#include "app/ktdoc.h"
#include "foundation/apphooks.h"
#include "gr/image/gfilter.h"
#include "gr/image/graster.h"
#include "protocol/client/pclient.h"
#include "tests/app/app_environment.h"
#include "tests/support/gif_builder.h"
#include "tests/support/scoped_env.h"

namespace {

QImage Solid(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

class AdvsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registered filters outlast a single test, so they are added only if an earlier test
        // has not done so.
        if (!HasFilter("DIB")) RegisterStandardFilters();
        AppHooks hooks;
        hooks.applicationName = "Kestrova";
        // The last part, KT, gives the log its name; a test below reads KT.log from the temporary
        // folder.
        hooks.modulePath = "/nowhere/KT";
        InstallAppHooks(std::move(hooks));
        // The area test depends on this size: a logo of 80 by 80 leaves 320 pixels for the
        // picture.
        strip_.resize(400, 80);
        strip_.SetClient(&client_);
        strip_.SetUrlOpener([this](const std::string& link) { opened_.push_back(link); });
    }
    void TearDown() override { RemoveAppHooks(); }

    // A picture written by the codec of that format.
    std::string Write(const char* format, const char* name, const QImage& image) {
        const std::string path = dir_ / name;
        std::unique_ptr<gRaster> codec = CreateRasterByName(format);
        // The chain stops at the first step that fails, so a missing codec is reported without
        // being used. The path is returned even then, and the test goes on.
        EXPECT_TRUE(codec && codec->FromBitmap(image, nullptr) && codec->Save(path)) << format;
        return path;
    }
    // A broken one has a code size the format does not allow.
    std::string WriteGif(const char* name, bool broken = false) {
        giftest::Frame f;
        f.w = 4;
        f.h = 3;
        // One index for each of the 4 x 3 = 12 pixels.
        f.indices.assign(12, 1);
        std::vector<uint8_t> bytes = giftest::Gif(4, 3, {0xFF0000, 0x00FF00}, {f});
        // The offset fits only this frame and its palette of two colours, because a larger palette
        // would push the byte further back. at() throws if the data is ever shorter.
        if (broken) bytes.at(37) = 15;
        const std::string path = dir_ / name;
        ktest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    // Ties a link to a picture: the record's name is set to the file's path, by which the strip
    // finds the link of the picture on show.
    void AddRecord(uint32_t id, const std::string& path, const char* url) {
        pFileInfo* adv = client_.GetAdverts().Add(std::make_unique<pAdv>(KTAdvInfo(id, 10, 0, 1, url)));
        adv->SetName(path);
    }
    void DoubleClick(QPoint at) {
        QMouseEvent e(QEvent::MouseButtonDblClick, at, strip_.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&strip_, &e);
    }

    ktest::TempDir dir_;
    // Needs dir_ to be built first, and gives the variable back before the folder is removed.
    slidetest::ScopedEnv tmp_{"TMPDIR", dir_.Path() + "/"};
    // Declared before the strip that is given its address, so it is destroyed after it.
    pClient client_{nullptr};
    CKTAdvs strip_;
    std::vector<std::string> opened_;
};

TEST_F(AdvsTest, TakesOnlyTheFourPictureKindsAndShowsTheFirstAtOnce) {
    const std::string png = Write("PNG", "a.png", Solid(5, 5, Qt::red));
    const std::string text = dir_ / "b.txt";
    ktest::WriteFile(text, "not a picture");
    // A proper picture, but PNG is not among the accepted kinds, so it is refused just like the
    // text file and the missing one.
    strip_.AddAdvert(png);
    strip_.AddAdvert(text);
    strip_.AddAdvert(dir_ / "missing.bmp");
    EXPECT_TRUE(strip_.GetAdverts().empty());
    EXPECT_TRUE(strip_.GetPicture().isNull());

    const std::string bmp = Write("DIB", "c.bmp", Solid(30, 20, Qt::blue));
    strip_.AddAdvert(bmp);
    ASSERT_EQ(strip_.GetAdverts().size(), 1u);
    EXPECT_EQ(strip_.GetPicture().size(), QSize(30, 20));
    EXPECT_EQ(strip_.GetCurrentIndex(), 0);
    EXPECT_EQ(strip_.GetPicture().pixelColor(3, 3), QColor(Qt::blue));

    // Later files wait for the rotation.
    for (const std::string& path :
         {Write("JPEG", "d.jpg", Solid(8, 8, Qt::green)), WriteGif("e.gif"), Write("TARGA", "f.tga", Solid(6, 6, Qt::red))})
        strip_.AddAdvert(path);
    EXPECT_EQ(strip_.GetAdverts().size(), 4u);
    EXPECT_EQ(strip_.GetPicture().size(), QSize(30, 20));
    // The first turn shows the first picture again.
    for (QSize size : {QSize(30, 20), QSize(8, 8), QSize(4, 3), QSize(6, 6), QSize(30, 20)}) {
        // With four files the index goes 0, 0, 1, 2, 3, 0 counting the showing on arrival: the
        // first turn repeats index 0 and the last one wraps round.
        strip_.OnTimer(CKTAdvs::kRotationTimer);
        EXPECT_EQ(strip_.GetPicture().size(), size);
    }
}

TEST_F(AdvsTest, APictureThatFailsIsDroppedAndTheRotationGoesOn) {
    const std::string good = Write("DIB", "good.bmp", Solid(10, 10, Qt::blue));
    const std::string bad = WriteGif("bad.gif", true);
    strip_.AddAdvert(good);
    strip_.AddAdvert(bad);
    // The broken GIF is still listed, since a later file is not decoded until its turn comes.
    ASSERT_EQ(strip_.GetAdverts().size(), 2u);
    EXPECT_EQ(strip_.GetCurrentIndex(), 0);

    strip_.OnTimer(CKTAdvs::kRotationTimer);  // shows good
    strip_.OnTimer(CKTAdvs::kRotationTimer);  // bad fails and is dropped
    EXPECT_EQ(strip_.GetAdverts(), std::vector<std::string>{good});
    EXPECT_EQ(strip_.GetShownFile(), good);
    EXPECT_EQ(strip_.GetCurrentIndex(), 0);
    EXPECT_NE(ktest::ReadFile(dir_ / "KT.log").find("Advertisment file error : "), std::string::npos);
    // With one picture left, every turn must come back to it and not run past the end of the list.
    for (int i = 0; i < 3; ++i) {
        strip_.OnTimer(CKTAdvs::kRotationTimer);
        EXPECT_EQ(strip_.GetShownFile(), good);
    }
    const std::string later = Write("DIB", "later.bmp", Solid(12, 4, Qt::red));
    strip_.AddAdvert(later);
    // Two turns are allowed because the first may show the good picture again before the new one
    // follows.
    strip_.OnTimer(CKTAdvs::kRotationTimer);
    strip_.OnTimer(CKTAdvs::kRotationTimer);
    EXPECT_EQ(strip_.GetShownFile(), later);
}

TEST_F(AdvsTest, AFirstPictureThatFailsLeavesTheIndexInsideTheList) {
    const std::string bad = dir_ / "bad.bmp";
    // Just the two signature bytes of a bitmap, with no header behind them.
    ktest::WriteFile(bad, "BM");
    strip_.AddAdvert(bad);
    EXPECT_TRUE(strip_.GetAdverts().empty());
    // Dropping the only entry must leave the index at 0, so that the next file added is taken as
    // the first and shown at once.
    EXPECT_EQ(strip_.GetCurrentIndex(), 0);
    const std::string good = Write("DIB", "good.bmp", Solid(10, 10, Qt::blue));
    strip_.AddAdvert(good);
    EXPECT_EQ(strip_.GetShownFile(), good);
}

TEST_F(AdvsTest, LogoAndPictureAreas) {
    EXPECT_TRUE(strip_.GetLogoArea().isEmpty());
    EXPECT_TRUE(strip_.GetPictureArea().isEmpty());
    // One tick more than there are frames, so the animation wraps and stands at frame 1 again.
    for (int i = 0; i < CKTAdvs::kLogoFrameCount + 1; ++i) strip_.OnTimer(CKTAdvs::kLogoTimer);
    EXPECT_EQ(strip_.GetLogoFrame(), 1);
    EXPECT_EQ(strip_.GetLogo().size(), QSize(80, 80));
    // The logo is a square as high as the strip, set against the right edge: x = 400 - 80 = 320.
    EXPECT_EQ(strip_.GetLogoArea(), QRect(320, 0, 80, 80));

    // Centred left of the logo, never scaled, cut by the edges when larger.
    strip_.AddAdvert(Write("DIB", "wide.bmp", Solid(500, 100, Qt::blue)));
    // The left edge is (320 - 500) / 2 = -90 and the top is (80 - 100) / 2 = -10, so the picture
    // hangs over on each side and the pixel tested below lies inside it.
    EXPECT_EQ(strip_.GetPictureArea(), QRect((400 - 80 - 500) / 2, -10, 500, 100));
    QImage shot(strip_.size(), QImage::Format_RGB32);
    strip_.render(&shot);
    EXPECT_EQ(shot.pixelColor(10, 40), QColor(Qt::blue));
}

TEST_F(AdvsTest, DoubleClickOpensOnlyAWebLinkOfThePictureOnShow) {
    const std::string first = Write("DIB", "one.bmp", Solid(20, 20, Qt::blue));
    const std::string second = Write("DIB", "two.bmp", Solid(20, 20, Qt::red));
    const std::string third = Write("DIB", "three.bmp", Solid(20, 20, Qt::green));
    const std::string fourth = Write("DIB", "four.bmp", Solid(20, 20, Qt::green));
    AddRecord(1, first, "http://example.invalid/one");
    AddRecord(2, second, "");
    AddRecord(3, third, "javascript:alert(1)");
    AddRecord(4, fourth, "file:///etc/passwd");
    for (const std::string& p : {first, second, third, fourth}) strip_.AddAdvert(p);
    // The four pictures have the same size, so this one point lies inside each of them.
    const QPoint middle = strip_.GetPictureArea().center();

    EXPECT_EQ(strip_.GetCurrentLink(), "http://example.invalid/one");
    DoubleClick(middle);
    ASSERT_EQ(opened_, std::vector<std::string>{"http://example.invalid/one"});
    DoubleClick(QPoint(1, 1));  // outside both areas
    EXPECT_EQ(opened_.size(), 1u);

    strip_.OnTimer(CKTAdvs::kRotationTimer);  // the first once more
    // These turns show the second, third and fourth pictures, with an empty, a script and a file
    // link. None of them may reach the opener, so the count stays at 1.
    for (int i = 0; i < 3; ++i) {
        strip_.OnTimer(CKTAdvs::kRotationTimer);
        DoubleClick(middle);
    }
    EXPECT_EQ(opened_.size(), 1u);

    // The logo has no area until its first frame is loaded, so one tick is needed before it can be
    // clicked.
    strip_.OnTimer(CKTAdvs::kLogoTimer);
    DoubleClick(strip_.GetLogoArea().center());
    ASSERT_EQ(opened_.size(), 2u);
    // rfind with position 0 looks only at the start, so 0 means that the logo's link begins with
    // "http".
    EXPECT_EQ(opened_[1].rfind("http", 0), 0u);
}

TEST_F(AdvsTest, TimersRunOnTheirPeriodsAndStopAroundBlockingCalls) {
    EXPECT_TRUE(strip_.IsTimerRunning(CKTAdvs::kLogoTimer));
    EXPECT_TRUE(strip_.IsTimerRunning(CKTAdvs::kRotationTimer));
    EXPECT_EQ(strip_.GetTimerPeriod(CKTAdvs::kLogoTimer), 300);
    EXPECT_EQ(strip_.GetTimerPeriod(CKTAdvs::kRotationTimer), 60000);
    strip_.StopTimers();
    EXPECT_FALSE(strip_.IsTimerRunning(CKTAdvs::kLogoTimer));
    EXPECT_FALSE(strip_.IsTimerRunning(CKTAdvs::kRotationTimer));

    // Set while the timers are stopped; StartTimers then uses the new period instead of the 60000
    // ms seen above.
    strip_.SetRotationPeriod(50);
    strip_.AddAdvert(Write("DIB", "one.bmp", Solid(20, 20, Qt::blue)));
    strip_.AddAdvert(Write("DIB", "two.bmp", Solid(30, 30, Qt::red)));
    strip_.StartTimers();
    EXPECT_EQ(strip_.GetTimerPeriod(CKTAdvs::kRotationTimer), 50);
    QElapsedTimer clock;
    clock.start();
    // Ends once a logo is loaded and the second picture, 30 wide, is on show. The limit of 5
    // seconds keeps a timer that never fires from hanging the test.
    while ((strip_.GetLogo().isNull() || strip_.GetPicture().width() != 30) && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(strip_.GetLogo().isNull());
    EXPECT_EQ(strip_.GetPicture().width(), 30);
}

TEST_F(AdvsTest, TheDocumentFeedsTheStripAndStopsItAroundBlockingCalls) {
    CKTDoc doc;
    {
        // This strip lives in an inner block so that it dies before the document, which must then
        // have forgotten its pointer.
        CKTAdvs strip(&doc);
        ASSERT_EQ(doc.GetAdvsView(), &strip);
        doc.OnBlockingBegin();
        EXPECT_FALSE(strip.IsTimerRunning(CKTAdvs::kLogoTimer));
        EXPECT_FALSE(strip.IsTimerRunning(CKTAdvs::kRotationTimer));
        doc.OnBlockingEnd();
        EXPECT_TRUE(strip.IsTimerRunning(CKTAdvs::kLogoTimer));
        EXPECT_TRUE(strip.IsTimerRunning(CKTAdvs::kRotationTimer));
        const std::string path = Write("DIB", "fed.bmp", Solid(9, 9, Qt::blue));
        doc.OnAdvertReceived(path, 7);
        EXPECT_EQ(strip.GetShownFile(), path);
    }
    EXPECT_EQ(doc.GetAdvsView(), nullptr);
}

}  // namespace
