/*
 * Drives the capture dialog with a fake camera and checks what the user and the driver would see.
 * The fixture owns a log and a message list: the fake notes connects, preview changes and format
 * dialogs in the log, and the application hooks put message boxes into the list. Tests open the
 * dialog through OnInitDialog or exec, push frames, click buttons, then read the log, the picture
 * and the result. The fake holds the log by reference, so it can be read after the dialog has let
 * go of its source.
 */
#include "app/cktcapturedlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/apphooks.h"
#include "gr/image/gfilter.h"
#include "tests/support/scoped_env.h"
#include "tests/support/widget_environment.h"

namespace {

namespace fs = std::filesystem;

// A camera the test feeds with frames; it freezes while the preview is off
// as a capture driver does.
class FakeSource : public plat::VideoSource {
public:
    struct Log {
        std::vector<int> connects;
        int disconnects = 0;
        std::vector<bool> previews;
        std::vector<int> rates;
        int formatDialogs = 0;
    };

    FakeSource(Log& log, bool connects, plat::VideoCapabilities caps = {}, QSize size = {160, 120})
        : log_(log), connects_(connects), caps_(caps), size_(size) {}

    bool Connect(int index) override {
        log_.connects.push_back(index);
        return connects_;
    }
    void Disconnect() override { ++log_.disconnects; }
    plat::VideoCapabilities GetCapabilities() const override { return caps_; }
    void SetPreview(bool on) override {
        preview_ = on;
        log_.previews.push_back(on);
    }
    void SetPreviewRate(int ms) override { log_.rates.push_back(ms); }
    QImage GetFrame() const override { return frame_; }
    QSize GetVideoSize() const override { return size_; }
    bool DisplayDialog(QWidget*) override { return false; }
    // Succeeds only once the test has set nextSize_. A default QSize is invalid, so until then the
    // call is counted, returns false and leaves the size alone, like a dialog the user cancelled.
    bool FormatDialog(QWidget*) override {
        ++log_.formatDialogs;
        if (!nextSize_.isValid()) return false;
        size_ = nextSize_;
        return true;
    }
    bool SourceDialog(QWidget*) override { return false; }

    // A frame from the camera.
    void Push(const QImage& frame) {
        // A frame offered while the preview is off is dropped, not queued, so GetFrame keeps
        // returning the last one accepted.
        if (!preview_) return;
        frame_ = frame;
        FrameChanged();
    }
    QSize nextSize_;

private:
    Log& log_;
    bool connects_;
    plat::VideoCapabilities caps_;
    QSize size_;
    QImage frame_;
    bool preview_ = false;
};

// A frame whose every pixel differs from its neighbours.
QImage Pattern(int w, int h, int seed) {
    // The seed shifts red and blue: the top left pixel is (1,0,1) for seed 1 and (2,0,2) for seed
    // 2, so two pushed frames can be told apart by comparing images.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 13) & 255, (x + y + seed) & 255));
    return image;
}

struct Message {
    std::string text;
    unsigned int style;
};

class CaptureDialog : public ::testing::Test {
protected:
    // The message hook answers IDOK at once, so no box waits for a user. It captures the fixture,
    // so TearDown has to remove the hooks before the fixture goes.
    void SetUp() override {
        AppHooks hooks;
        hooks.applicationName = "Kestrova";
        hooks.showMessage = [this](const std::string& text, const std::string&, unsigned int style) {
            messages_.push_back({text, style});
            return IDOK;
        };
        InstallAppHooks(std::move(hooks));
        RegisterFilter(gDIBFilter::GetName(), std::make_unique<gDIBFilter>());
    }
    void TearDown() override {
        RemoveAppHooks();
        UnregisterFilter(gDIBFilter::GetName());
    }

    // A dialog over a fake camera, initialised as exec() would.
    std::unique_ptr<CKTCaptureDlg> Open(plat::VideoCapabilities caps = {}, QSize size = {160, 120}) {
        auto source = std::make_unique<FakeSource>(log_, true, caps, size);
        // The dialog takes ownership below; this plain pointer is for pushing frames and is valid
        // only while the dialog keeps the source.
        source_ = source.get();
        auto dlg = std::make_unique<CKTCaptureDlg>(nullptr, std::move(source));
        EXPECT_TRUE(dlg->OnInitDialog());
        return dlg;
    }

    FakeSource::Log log_;
    FakeSource* source_ = nullptr;
    std::vector<Message> messages_;
};

TEST_F(CaptureDialog, WithoutCameraSaysSoAndEndsCancelledAtOnce) {
    // The fake refusing, and the system's own cameras (none on a test machine).
    std::vector<std::unique_ptr<plat::VideoSource>> sources;
    sources.push_back(std::make_unique<FakeSource>(log_, false));
    sources.push_back(plat::CreateVideoSource());
    for (auto& source : sources) {
        messages_.clear();
        CKTCaptureDlg dlg(nullptr, std::move(source));
        EXPECT_EQ(dlg.exec(), IDCANCEL);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].text, "Video driver not found !");
        EXPECT_EQ(messages_[0].style & MB_ICONMASK, MB_ICONERROR);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.GetCaptureWindow(), nullptr);
        EXPECT_TRUE(dlg.GetPicture().IsEmpty());
    }
    // Only the fake writes to the log, so two rounds leave one connect, and a refused one must not
    // start the preview.
    EXPECT_EQ(log_.connects, std::vector<int>{0});
    EXPECT_TRUE(log_.previews.empty());
}

TEST_F(CaptureDialog, DriverDialogsAreEnabledByCapability) {
    // Runs all eight combinations of the three flags; mask 5, for example, sets the first and
    // third but not the second.
    for (int mask = 0; mask < 8; ++mask) {
        const plat::VideoCapabilities caps{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
        auto dlg = Open(caps);
        EXPECT_EQ(dlg->GetButton(CKTCaptureDlg::IDC_VIDEO_DISPLAY)->isEnabled(), caps.hasDisplayDialog) << mask;
        EXPECT_EQ(dlg->GetButton(CKTCaptureDlg::IDC_VIDEO_FORMAT)->isEnabled(), caps.hasFormatDialog) << mask;
        EXPECT_EQ(dlg->GetButton(CKTCaptureDlg::IDC_VIDEO_SOURCE)->isEnabled(), caps.hasSourceDialog) << mask;
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CaptureDialog, StartsThePreviewAndStopFreezesIt) {
    auto dlg = Open();
    QPushButton* stop = dlg->GetButton(CKTCaptureDlg::IDC_STOP);
    EXPECT_EQ(log_.connects, std::vector<int>{0});
    EXPECT_TRUE(dlg->IsPreviewOn());
    EXPECT_EQ(stop->text(), "&Stop");
    source_->Push(Pattern(160, 120, 1));

    stop->click();
    EXPECT_FALSE(dlg->IsPreviewOn());
    EXPECT_EQ(stop->text(), "&Start");
    source_->Push(Pattern(160, 120, 2));  // not taken while frozen

    stop->click();
    EXPECT_EQ(stop->text(), "&Stop");
    EXPECT_EQ(log_.previews, (std::vector<bool>{true, false, true}));
    // The rate is set along with every preview change, stopping included: open, stop and start
    // make three entries.
    EXPECT_EQ(log_.rates, (std::vector<int>{1, 1, 1}));

    // A capture while frozen takes the frame shown, not a newer one.
    stop->click();
    dlg->GetButton(IDOK)->click();
    EXPECT_EQ(dlg->GetPicture().GetBitmap().convertToFormat(QImage::Format_RGB32), Pattern(160, 120, 1));
}

TEST_F(CaptureDialog, CaptureHandsBackTheFrameAndLeavesNoFile) {
    slidetest::ScopedDir dir;
    const std::string tmp = dir.path();
    slidetest::ScopedEnv env("TMPDIR", tmp + "/");
    const struct {
        bool withFrame;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        log_ = {};
        auto dlg = Open();
        // The frame is 97x31 while the source reports 160x120, so the picture has to take its size
        // from the frame.
        if (c.withFrame) source_->Push(Pattern(97, 31, 5));
        dlg->GetButton(IDOK)->click();
        EXPECT_EQ(dlg->result(), IDOK);
        // The dialog object still exists here, so ending it, not destroying it, is what
        // disconnects.
        EXPECT_EQ(log_.disconnects, 1);
        EXPECT_EQ(dlg->GetCaptureWindow(), nullptr);
        if (c.withFrame) {
            ASSERT_FALSE(dlg->GetPicture().IsEmpty());
            EXPECT_EQ(dlg->GetPicture().GetBitmap().convertToFormat(QImage::Format_RGB32), Pattern(97, 31, 5));
        } else {
            // OK without a frame still returns IDOK, so a caller has to test the picture for being
            // empty.
            EXPECT_TRUE(dlg->GetPicture().IsEmpty());
        }
        EXPECT_TRUE(fs::is_empty(tmp)) << "a capture file was left behind";
    }
    EXPECT_TRUE(messages_.empty());
}

TEST_F(CaptureDialog, CancelAndEscapeEndWithCancel) {
    for (bool escape : {false, true}) {
        log_ = {};
        auto dlg = Open();
        source_->Push(Pattern(160, 120, 3));
        if (escape)
            dlg->reject();
        else
            dlg->GetButton(IDCANCEL)->click();
        EXPECT_EQ(dlg->result(), IDCANCEL) << escape;
        EXPECT_EQ(log_.disconnects, 1) << escape;
        EXPECT_EQ(dlg->GetCaptureWindow(), nullptr);
        EXPECT_TRUE(dlg->GetPicture().IsEmpty());
    }
}

// The arrangement around a video of a given size, from the dialog's own
// font and button size.
struct Expected {
    QRect video;
    QPoint column, row;
    QSize dialog;
};
Expected Arrange(const CKTCaptureDlg& dlg, QSize v) {
    const QSize b = dlg.GetButton(CKTCaptureDlg::IDC_STOP)->size();
    const QFontMetrics fm(dlg.font());
    // The margins are 10 by 5 dialog units: a unit is a quarter of the average letter width and an
    // eighth of the font height, and 208 is 52 letters times 4. With letters 6 pixels wide on
    // average and a height of 16, mx is 3120 / 208 = 15 and my is 80 / 8 = 10.
    const int mx = 10 * fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 208;
    const int my = 5 * fm.height() / 8;
    const int r = 3 * b.width() + 2 * mx;
    // The least content width makes the dialog exactly the button row plus two margins. With 80x25
    // buttons and margins 15 and 10, r is 270 and a 40x10 video gets w 175 and h 95, so the dialog
    // is 300x150.
    const int w = std::max(v.width(), mx + 2 * b.width()), h = std::max(v.height(), 3 * b.height() + 2 * my);
    Expected e;
    e.dialog = QSize(w + b.width() + 3 * mx, h + b.height() + 3 * my);
    // A video narrower than the content is centred in it, one narrower than the button row is
    // centred over the row, and a wider one starts at the margin. With the numbers above, widths
    // 40, 200 and 640 give x 82, 50 and 15.
    int x = v.width() < w ? mx + (w - v.width()) / 2 : v.width() < r ? mx + (r - v.width()) / 2 : mx;
    e.video = QRect(QPoint(x, my + (v.height() < h ? (h - v.height()) / 2 : 0)), v);
    e.column = QPoint(w + 2 * mx, my);
    e.row = QPoint(r < v.width() ? mx + (v.width() - r) / 2 : mx, h + 2 * my);
    return e;
}

TEST_F(CaptureDialog, LayoutFollowsTheVideoSize) {
    for (QSize v : {QSize(640, 480), QSize(40, 10), QSize(30, 400)}) {
        auto dlg = Open({}, v);
        const Expected e = Arrange(*dlg, v);
        EXPECT_EQ(dlg->GetCaptureWindow()->geometry(), e.video) << v.width() << "x" << v.height();
        EXPECT_EQ(dlg->size(), e.dialog);
        EXPECT_EQ(dlg->GetButton(CKTCaptureDlg::IDC_VIDEO_DISPLAY)->pos(), e.column);
        const int step = dlg->GetButton(IDOK)->height() + e.column.y();
        EXPECT_EQ(dlg->GetButton(CKTCaptureDlg::IDC_VIDEO_SOURCE)->pos(), e.column + QPoint(0, 2 * step));
        EXPECT_EQ(dlg->GetButton(CKTCaptureDlg::IDC_STOP)->pos(), e.row);
        EXPECT_EQ(dlg->GetButton(IDCANCEL)->pos().y(), e.row.y());
    }
    // A small video is centred in the content area, vertically too.
    auto small = Open({}, QSize(40, 10));
    EXPECT_GT(small->GetCaptureWindow()->y(), Arrange(*small, QSize(40, 10)).column.y());
}

TEST_F(CaptureDialog, ChangedFormatIsLaidOutAgain) {
    auto dlg = Open({false, true, false}, QSize(160, 120));
    dlg->GetButton(CKTCaptureDlg::IDC_VIDEO_FORMAT)->click();  // nothing changed
    EXPECT_EQ(dlg->GetCaptureWindow()->size(), QSize(160, 120));
    source_->nextSize_ = QSize(320, 240);
    dlg->GetButton(CKTCaptureDlg::IDC_VIDEO_FORMAT)->click();
    // Both clicks reached the driver; only the second reported a change, and the layout then
    // follows the size the source returns.
    EXPECT_EQ(log_.formatDialogs, 2);
    EXPECT_EQ(dlg->GetCaptureWindow()->geometry(), Arrange(*dlg, QSize(320, 240)).video);
    EXPECT_EQ(dlg->size(), Arrange(*dlg, QSize(320, 240)).dialog);
}

}  // namespace
