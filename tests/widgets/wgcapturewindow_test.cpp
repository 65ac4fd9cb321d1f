/*
 * Runs the capture window against a made-up screen held in memory, so that what it copies, picks
 * and highlights can be compared exactly. PickWindow, PickRect and the captures built on them
 * block in an event loop until the user is done, so the tests first queue their input with Script
 * and then make the call. The steps fire from that loop and send mouse and key events straight to
 * the window. The fake screen answers from a list of windows and records the order in which
 * windows are placed and brought to the foreground.
 */
#include "widgets/wgcapturewindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <vector>

#include "tests/support/widget_environment.h"

namespace {

// A fixed screen of 100 x 80 with two windows on it. Its ids lie far
// above the small numbers the offscreen platform gives its own windows.
class FakeScreen : public ScreenAccess {
public:
    // kOther holds the foreground at first but is not in the window list, so IsWindow denies it.
    static constexpr WindowId kDesktop = 0x70000001, kUpper = 0x70000011, kLower = 0x70000012,
                              kOther = 0x70000099;
    FakeScreen() : picture(100, 80, QImage::Format_RGB32) {
        // Red and green encode x and y, at most 198 and 237, so neither overflows and no two
        // pixels are alike. A copy that is off by one pixel cannot pass a comparison.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) picture.setPixel(x, y, qRgb(x * 2, y * 3, 7));
    }
    struct Window {
        WindowId id;
        QRect rect;
    };
    bool pickable = true;
    QImage picture;
    // Top first.
    std::vector<Window> windows = {{kUpper, QRect(10, 10, 30, 20)}, {kLower, QRect(5, 5, 60, 60)}};
    std::vector<std::pair<WindowId, WindowId>> placedBelow;
    std::vector<WindowId> foregrounds;
    WindowId foreground = kOther;

    bool CanPick() const override { return pickable; }
    QSize ScreenSize() const override { return picture.size(); }
    // QImage::copy does not clip: beyond the picture it fills in blank pixels. The clipping the
    // tests see is therefore the capture window's own.
    QImage CopyScreen(const QRect& area) override { return picture.copy(area); }
    WindowId Desktop() const override { return kDesktop; }
    // The first hit wins, so the order of the list is the stacking order. (20,15) lies in both
    // windows and gives kUpper, (50,50) lies only in kLower, and (90,75) lies in neither and gives
    // the desktop.
    WindowId WindowAt(const QPoint& p, WindowId skip) override {
        for (const Window& w : windows)
            if (w.id != skip && w.rect.contains(p)) return w.id;
        return Desktop();
    }
    bool IsWindow(WindowId id) override { return id == kDesktop || Find(id); }
    QRect WindowRect(WindowId id) override {
        if (id == kDesktop) return QRect(QPoint(0, 0), picture.size());
        const Window* w = Find(id);
        return w ? w->rect : QRect();
    }
    WindowId TopLevelOf(WindowId id) override { return id; }
    void PlaceBelow(WindowId w, WindowId above) override { placedBelow.push_back({w, above}); }
    WindowId GetForeground() override { return foreground; }
    void SetForeground(WindowId w) override {
        foregrounds.push_back(w);
        foreground = w;
    }

private:
    const Window* Find(WindowId id) const {
        for (const Window& w : windows)
            if (w.id == id) return &w;
        return nullptr;
    }
};

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
    // As in Qt's own events, a release no longer lists its button as held. Moves list none either,
    // even between a press and a release.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Key(QWidget* w, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Runs the steps one by one from inside the capture window's own loops.
void Script(std::vector<std::function<void()>> steps) {
    // The steps run after Script has returned, so they live on the heap. The function holds only a
    // weak pointer to itself, as a strong one would make a cycle that is never freed; the waiting
    // timer keeps it alive instead.
    auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
    auto index = std::make_shared<size_t>(0);
    auto next = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> self = next;
    *next = [shared, index, self] {
        if (*index >= shared->size()) return;
        (*shared)[(*index)++]();
        // The next step waits for another turn of the event loop, so the window can react to this
        // one first.
        if (auto again = self.lock()) QTimer::singleShot(0, [again] { (*again)(); });
    };
    QTimer::singleShot(0, [next] { (*next)(); });
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(capture.Create(nullptr)); }
    void TearDown() override { capture.Close(); }
    // Declared before capture, which is given its address, so it is built first and destroyed
    // last.
    FakeScreen screen;
    wgCaptureWindow capture{&screen};
};

TEST_F(CaptureTest, CopyClipsToTheScreenAndRefusesEmptyRectangles) {
    QImage bitmap(3, 3, QImage::Format_RGB32);
    EXPECT_FALSE(capture.CopyScreenRect(wgRect(5, 5, 5, 20), bitmap));
    EXPECT_EQ(bitmap.size(), QSize(3, 3)) << "left alone";
    // The corners are swapped and partly off the screen: put in order they are (-10,-10)-(30,20),
    // and clipping leaves (0,0)-(30,20).
    ASSERT_TRUE(capture.CopyScreenRect(wgRect(30, 20, -10, -10), bitmap));
    EXPECT_EQ(bitmap, screen.picture.copy(0, 0, 30, 20));
    ASSERT_TRUE(capture.CopyScreenRect(wgRect(90, 70, 150, 150), bitmap));
    EXPECT_EQ(bitmap.size(), QSize(10, 10));
    EXPECT_FALSE(capture.CopyScreenRect(wgRect(200, 200, 300, 300), bitmap));
    ASSERT_TRUE(capture.CaptureScreen(bitmap));
    EXPECT_EQ(bitmap, screen.picture);
}

TEST_F(CaptureTest, HighlightTwiceRestores) {
    const QImage before = capture.GetShownImage();
    capture.HighlightWindow(FakeScreen::kUpper);
    const QImage lit = capture.GetShownImage();
    // Bands 3 pixels deep inside (10,10)-(40,30).
    EXPECT_EQ(lit.pixel(10, 10), ~before.pixel(10, 10) | 0xFF000000u);
    EXPECT_EQ(lit.pixel(12, 20), ~before.pixel(12, 20) | 0xFF000000u);
    EXPECT_EQ(lit.pixel(13, 20), before.pixel(13, 20));
    EXPECT_EQ(lit.pixel(39, 29), ~before.pixel(39, 29) | 0xFF000000u);
    EXPECT_EQ(lit.pixel(40, 29), before.pixel(40, 29));
    // Lighting inverts the colour bits and keeps the pixel opaque, a channel of 7 becoming 248, so
    // a second call brings the old pixels back.
    capture.HighlightWindow(FakeScreen::kUpper);
    EXPECT_EQ(capture.GetShownImage(), before);
    // Neither 0 nor an id the screen does not know changes the image.
    capture.HighlightWindow(0);
    capture.HighlightWindow(0x70000777);
    EXPECT_EQ(capture.GetShownImage(), before);
}

TEST_F(CaptureTest, PickWindowFollowsThePointer) {
    const QImage before = capture.GetShownImage();
    Script({[&] { Mouse(&capture, QEvent::MouseMove, {50, 50}, Qt::NoButton); },
            [&] { Mouse(&capture, QEvent::MouseMove, {20, 15}, Qt::NoButton); },
            [&] { Mouse(&capture, QEvent::MouseButtonRelease, {20, 15}, Qt::LeftButton); }});
    EXPECT_EQ(capture.PickWindow(), FakeScreen::kUpper);
    EXPECT_EQ(capture.GetShownImage(), before) << "highlight removed";
    ASSERT_GE(screen.placedBelow.size(), 2u);
    EXPECT_EQ(screen.placedBelow.back().first, FakeScreen::kUpper);
    EXPECT_EQ(screen.placedBelow.back().second, ScreenAccess::WindowId(capture.winId()));
}

TEST_F(CaptureTest, PickWindowCancels) {
    const QImage before = capture.GetShownImage();
    Script({[&] { Mouse(&capture, QEvent::MouseMove, {20, 15}, Qt::NoButton); },
            [&] { Mouse(&capture, QEvent::MouseButtonRelease, {20, 15}, Qt::RightButton); }});
    EXPECT_EQ(capture.PickWindow(), 0u);
    Script({[&] { Key(&capture, Qt::Key_Escape); }});
    EXPECT_EQ(capture.PickWindow(), 0u);
    EXPECT_EQ(capture.GetShownImage(), before);
    QImage bitmap(2, 2, QImage::Format_RGB32);
    Script({[&] { Key(&capture, Qt::Key_Escape); }});
    EXPECT_FALSE(capture.CaptureWindow(bitmap));
    EXPECT_EQ(bitmap.size(), QSize(2, 2));
}

TEST_F(CaptureTest, CaptureWindowCopiesItAndGivesTheForegroundBack) {
    QImage bitmap;
    Script({[&] { Mouse(&capture, QEvent::MouseButtonRelease, {20, 15}, Qt::LeftButton); }});
    ASSERT_TRUE(capture.CaptureWindow(bitmap));
    EXPECT_EQ(bitmap, screen.picture.copy(10, 10, 30, 20));
    // The picked window comes to the front, and the earlier foreground window is put back after
    // it, in that order.
    EXPECT_EQ(screen.foregrounds, (std::vector<ScreenAccess::WindowId>{FakeScreen::kUpper, FakeScreen::kOther}));
    // Over no window: the desktop, the whole screen.
    Script({[&] { Mouse(&capture, QEvent::MouseButtonRelease, {90, 75}, Qt::LeftButton); }});
    ASSERT_TRUE(capture.CaptureWindow(bitmap));
    EXPECT_EQ(bitmap, screen.picture);
}

TEST_F(CaptureTest, PickRectIsNormalisedAndCancellable) {
    Script({[&] { Mouse(&capture, QEvent::MouseButtonPress, {30, 25}, Qt::LeftButton); },
            [&] { Mouse(&capture, QEvent::MouseMove, {20, 20}, Qt::NoButton); },
            [&] { Mouse(&capture, QEvent::MouseButtonRelease, {10, 12}, Qt::LeftButton); }});
    // The drag went up and left from (30,25) to (10,12), so the corners change places.
    EXPECT_EQ(capture.PickRect(), wgRect(10, 12, 30, 25));
    Script({[&] { Mouse(&capture, QEvent::MouseButtonRelease, {10, 12}, Qt::RightButton); }});
    EXPECT_TRUE(capture.PickRect().IsNull());
    // Escape while dragging cancels too.
    Script({[&] { Mouse(&capture, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton); },
            [&] { Key(&capture, Qt::Key_Escape); }});
    EXPECT_TRUE(capture.PickRect().IsNull());

    QImage bitmap;
    Script({[&] { Mouse(&capture, QEvent::MouseButtonPress, {95, 70}, Qt::LeftButton); },
            [&] { Mouse(&capture, QEvent::MouseButtonRelease, {120, 90}, Qt::LeftButton); }});
    // From the start at (95,70), 100 - 95 = 5 columns and 80 - 70 = 10 rows are left on the
    // screen.
    ASSERT_TRUE(capture.CaptureRect(bitmap));
    EXPECT_EQ(bitmap, screen.picture.copy(95, 70, 5, 10)) << "clipped to the screen";
}

TEST(wgCaptureWindow, WithoutWindowPickingItFailsCleanly) {
    FakeScreen screen;
    screen.pickable = false;
    wgCaptureWindow capture(&screen);
    ASSERT_TRUE(capture.Create(nullptr));
    QImage bitmap;
    // No steps are queued: PickWindow has to return at once, for a loop entered here would wait
    // for input that never comes.
    EXPECT_EQ(capture.PickWindow(), 0u);
    EXPECT_FALSE(capture.CaptureWindow(bitmap));
    EXPECT_EQ(capture.WindowFromScreenPoint({20, 15}), 0u);
    // Copying the whole screen does not depend on picking.
    EXPECT_TRUE(capture.CaptureScreen(bitmap));
    capture.Close();
}

}  // namespace
