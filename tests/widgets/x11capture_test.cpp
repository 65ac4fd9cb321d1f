// Window picking on a real X server; run under xvfb-run with the xcb
// platform (the widgets_x11 test), skipped elsewhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/screen/screenaccess.h"
#include "tests/support/widget_environment.h"
#include "widgets/wgcapturewindow.h"

namespace {

// Puts two plain windows on the screen: a red one over x 40 to 139, y 40 to 119, and a blue one
// over x 100 to 219, y 90 to 149. They overlap in x 100 to 139, y 90 to 119, with blue on top, and
// the tests pick their points from these areas.
class X11Capture : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the access pointer may stay
        // null here.
        if (!ktest::OnX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        Paint(lower, QRect(40, 40, 100, 80), Qt::red);
        Paint(upper, QRect(100, 90, 120, 60), Qt::blue);
        access = CreateScreenAccess();
    }
    static void Paint(QWidget& w, const QRect& where, Qt::GlobalColor color) {
        // Without a frame the window's rectangle on the server equals the geometry set here, which
        // the tests compare exactly.
        w.setWindowFlags(Qt::FramelessWindowHint);
        QPalette p = w.palette();
        p.setColor(QPalette::Window, color);
        w.setPalette(p);
        w.setAutoFillBackground(true);
        w.setGeometry(where);
        w.show();
        // Wait until the server has mapped and drawn it.
        QElapsedTimer t;
        t.start();
        // The wait ends at the first expose or after three seconds; a window that never shows
        // makes the later checks fail, not this loop.
        while (t.elapsed() < 3000 && !(w.windowHandle() && w.windowHandle()->isExposed()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        w.raise();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QWidget lower, upper;
    std::unique_ptr<ScreenAccess> access;
};

TEST_F(X11Capture, FindsTheTopWindowUnderAPoint) {
    ASSERT_TRUE(access->CanPick());
    const auto lowerId = ScreenAccess::WindowId(lower.winId());
    const auto upperId = ScreenAccess::WindowId(upper.winId());
    EXPECT_EQ(access->WindowAt({60, 60}, 0), lowerId);
    EXPECT_EQ(access->WindowAt({120, 100}, 0), upperId);
    // The point lies in the overlap, so leaving out the blue window must give the red one beneath
    // it.
    EXPECT_EQ(access->WindowAt({120, 100}, upperId), lowerId) << "skipping the upper one";
    EXPECT_EQ(access->WindowAt({5, 5}, 0), access->Desktop());
    EXPECT_EQ(access->WindowRect(lowerId), QRect(40, 40, 100, 80));
    EXPECT_TRUE(access->IsWindow(upperId));
    EXPECT_EQ(access->TopLevelOf(upperId), upperId);
    const QImage copy = access->CopyScreen(QRect(50, 50, 10, 10));
    ASSERT_EQ(copy.size(), QSize(10, 10));
    // Pixel (5, 5) of the copy is screen point (55, 55), which only the red window covers.
    EXPECT_EQ(copy.pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(X11Capture, PicksAWindowThroughTheCaptureWindow) {
    wgCaptureWindow capture;
    ASSERT_TRUE(capture.Create(nullptr));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The overlay itself is never the answer.
    EXPECT_EQ(capture.WindowFromScreenPoint({120, 100}), ScreenAccess::WindowId(upper.winId()));
    // CaptureWindow does not return until a window is picked, so the mouse events are queued
    // beforehand and arrive while it waits.
    QTimer::singleShot(0, &capture, [&] {
        const QPoint at(60, 60);
        // The event carries the point twice, in the overlay's own coordinates and in screen
        // coordinates, and both have to name the same place.
        QMouseEvent move(QEvent::MouseMove, QPointF(capture.mapFromGlobal(at)), QPointF(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&capture, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(capture.mapFromGlobal(at)), QPointF(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&capture, &up);
    });
    QImage bitmap;
    ASSERT_TRUE(capture.CaptureWindow(bitmap));
    EXPECT_EQ(bitmap.size(), QSize(100, 80));
    // The copy shows the window itself, not the overlay above it.
    EXPECT_EQ(bitmap.pixelColor(10, 10), QColor(Qt::red));
    capture.Close();
}

// A window hidden just before a capture is not in it, neither in the
// picture shown through the capture window nor in the copy: what it
// uncovered is drawn again first, by whichever program owns it.
TEST_F(X11Capture, AWindowHiddenJustBeforeIsNotCaptured) {
    // No events are processed between hiding and capturing, so the capture itself has to wait for
    // the repaint.
    upper.hide();
    wgCaptureWindow capture;
    ASSERT_TRUE(capture.Create(nullptr));
    const QImage shown = capture.grab().toImage();
    QImage bitmap;
    ASSERT_TRUE(capture.CaptureScreen(bitmap));
    capture.Close();
    ASSERT_FALSE(bitmap.isNull());
    // (110, 100) lies in the overlap: blue while the upper window is shown, red once it is gone.
    EXPECT_EQ(bitmap.pixelColor(110, 100), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(110, 100), QColor(Qt::red));
}

TEST_F(X11Capture, CopiesADraggedRectangle) {
    wgCaptureWindow capture;
    ASSERT_TRUE(capture.Create(nullptr));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    auto send = [&capture](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        // As in real events, the pressed button counts as held during a press and no longer on its
        // release.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent e(type, QPointF(capture.mapFromGlobal(at)), QPointF(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&capture, &e);
    };
    QTimer::singleShot(0, &capture, [&] {
        send(QEvent::MouseButtonPress, {110, 100}, Qt::LeftButton);
        // The release is posted from within the press's turn, so it is handled in a later pass of
        // the event loop, after the press.
        QTimer::singleShot(0, &capture, [&] { send(QEvent::MouseButtonRelease, {45, 45}, Qt::LeftButton); });
    });
    QImage bitmap;
    ASSERT_TRUE(capture.CaptureRect(bitmap));
    // The drag runs up and to the left, so the corners have to be put in order: 110 - 45 = 65 wide
    // and 100 - 45 = 55 high.
    ASSERT_EQ(bitmap.size(), QSize(65, 55));
    EXPECT_EQ(bitmap.pixelColor(2, 2), QColor(Qt::red));
    // The last pixel is screen point (109, 99), inside the blue window; (2, 2) is (47, 47), where
    // there is only red.
    EXPECT_EQ(bitmap.pixelColor(64, 54), QColor(Qt::blue));
    capture.Close();
}

}  // namespace
