/*
 * Copies pixels off the screen, letting the user choose a window or rectangle on a frozen picture
 * of it. Create takes that picture and covers the screen with it; the picks need this first, while
 * CopyScreenRect and CaptureScreen also work without it. A pick blocks in RunLoop while the mouse
 * and key handlers, guided by mode_, leave the outcome in picked_, accepted_ and pressPoint_ and
 * then call EndLoop. The captures end in CopyScreenRect, which reads the live screen rather than
 * the frozen picture.
 */
#include "widgets/wgcapturewindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

wgCaptureWindow::wgCaptureWindow(ScreenAccess* screen) : QWidget(nullptr) {
    // An access passed in is only borrowed and has to outlive this window; one created here is
    // kept alive by ownScreen_.
    if (!screen) {
        ownScreen_ = CreateScreenAccess();
        screen = ownScreen_.get();
    }
    screen_ = screen;
    setWindowTitle(QStringLiteral("Capture"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is down, and the highlight could
    // not follow a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

wgCaptureWindow::~wgCaptureWindow() { EndLoop(); }

bool wgCaptureWindow::Create(const QCursor* cursor) {
    if (cursor)
        cursor_ = *cursor;
    else
        cursor_.reset();
    const QSize size = screen_->ScreenSize();
    if (size.isEmpty()) return false;
    // The windows hidden for the capture must not show in its picture.
    screen_->Settle();
    shown_ = screen_->CopyScreen(QRect(QPoint(0, 0), size));
    // A failed copy gives a black picture instead of an error, so the picks can still run.
    if (shown_.isNull()) {
        shown_ = QImage(size, QImage::Format_RGB32);
        shown_.fill(Qt::black);
    }
    shown_ = shown_.convertToFormat(QImage::Format_RGB32);
    setGeometry(0, 0, size.width(), size.height());
    show();
    raise();
    return true;
}

void wgCaptureWindow::Close() {
    EndLoop();
    cursor_.reset();
    hide();
    shown_ = QImage();
}

void wgCaptureWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, shown_);
}

void wgCaptureWindow::HighlightWindow(WindowId window) {
    if (!window || !screen_->IsWindow(window)) return;
    const QRect r = screen_->WindowRect(window);
    if (r.isEmpty() || shown_.isNull()) return;
    // Four inverted bands along the inner edges; twice restores them.
    QPainter painter(&shown_);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    // For a window at (10, 20) sized 100 by 50, the top band covers rows 20 to 22, the sides rows
    // 23 to 66 and the bottom rows 67 to 69. They are kept apart because a pixel inverted twice
    // would look untouched.
    const int b = 3;
    painter.fillRect(QRect(r.left(), r.top(), r.width(), b), Qt::white);
    painter.fillRect(QRect(r.left(), r.top() + b, b, r.height() - 2 * b), Qt::white);
    painter.fillRect(QRect(r.right() - b + 1, r.top() + b, b, r.height() - 2 * b), Qt::white);
    painter.fillRect(QRect(r.left(), r.bottom() - b + 1, r.width(), b), Qt::white);
    painter.end();
    update();
}

ScreenAccess::WindowId wgCaptureWindow::WindowFromScreenPoint(const QPoint& point) {
    if (!screen_->CanPick()) return 0;
    const WindowId own = isVisible() ? WindowId(winId()) : 0;
    const WindowId w = screen_->WindowAt(point, own);
    return w == own ? 0 : w;
}

void wgCaptureWindow::RunLoop(Mode mode) {
    mode_ = mode;
    // loop_ points at this local, so it is cleared before returning, and EndLoop outside a pick
    // does nothing. The grabs bring mouse and key input here until they are released.
    QEventLoop loop;
    loop_ = &loop;
    if (cursor_) setCursor(*cursor_);
    activateWindow();
    setFocus();
    grabMouse();
    grabKeyboard();
    loop.exec();
    releaseKeyboard();
    releaseMouse();
    if (cursor_) unsetCursor();
    loop_ = nullptr;
    mode_ = Mode::kIdle;
}

void wgCaptureWindow::EndLoop() {
    if (loop_) loop_->quit();
}

ScreenAccess::WindowId wgCaptureWindow::PickWindow() {
    if (!screen_->CanPick() || !isVisible()) return 0;
    picked_ = 0;
    // The window already under the pointer is highlighted at once, before the mouse has moved.
    current_ = WindowFromScreenPoint(QCursor::pos());
    HighlightWindow(current_);
    RunLoop(Mode::kWindow);
    const WindowId result = picked_;
    picked_ = 0;
    current_ = 0;
    return result;
}

wgRect wgCaptureWindow::PickRect() {
    if (!isVisible()) return {};
    accepted_ = false;
    RunLoop(Mode::kRect);
    if (!accepted_) return {};
    // The press ended the first loop; its point is the fixed corner for a second loop that lasts
    // until the release.
    wgRect r = TrackRubberBand(pressPoint_);
    r.Normalize();
    return r;
}

// The drag is followed in this window's coordinates and shifted back to screen coordinates at the
// end. With the window at the screen's origin, a drag from (300, 200) to (100, 50) comes back as
// (100, 50, 300, 200).
wgRect wgCaptureWindow::TrackRubberBand(const QPoint& screenPoint) {
    origin_ = mapFromGlobal(screenPoint);
    accepted_ = false;
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(origin_, QSize()));
    band_->show();
    RunLoop(Mode::kRubber);
    delete band_;
    band_ = nullptr;
    if (!accepted_) return {};
    wgRect r(origin_.x(), origin_.y(), pressPoint_.x(), pressPoint_.y());
    r.Normalize();
    const QPoint offset = mapToGlobal(QPoint(0, 0));
    r.Offset(offset.x(), offset.y());
    return r;
}

void wgCaptureWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    if (mode_ == Mode::kWindow) {
        const WindowId w = WindowFromScreenPoint(global);
        if (w && w != current_) {
            // The old highlight is inverted away before current_ changes, or its frame would stay
            // in shown_. Over no window at all, the last highlight is kept.
            HighlightWindow(current_);
            screen_->PlaceBelow(screen_->TopLevelOf(w), WindowId(winId()));
            current_ = w;
            HighlightWindow(current_);
        }
    } else if (mode_ == Mode::kRubber && band_) {
        band_->setGeometry(QRect(origin_, event->position().toPoint()).normalized());
    }
}

void wgCaptureWindow::mousePressEvent(QMouseEvent* event) {
    if (mode_ == Mode::kRect && event->button() == Qt::LeftButton) {
        pressPoint_ = event->globalPosition().toPoint();
        accepted_ = true;
        EndLoop();
    }
}

void wgCaptureWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (mode_ == Mode::kWindow) {
        if (event->button() == Qt::LeftButton) {
            // The window is looked up afresh at the release point, not taken from current_.
            picked_ = WindowFromScreenPoint(event->globalPosition().toPoint());
            HighlightWindow(current_);
            current_ = 0;
            repaint();
            EndLoop();
        } else if (event->button() == Qt::RightButton) {
            HighlightWindow(current_);
            current_ = 0;
            picked_ = 0;
            EndLoop();
        }
    } else if (mode_ == Mode::kRect && event->button() == Qt::RightButton) {
        accepted_ = false;
        EndLoop();
    } else if (mode_ == Mode::kRubber) {
        // Releasing any button ends the drag, but only the left one accepts it. From here
        // pressPoint_ holds the release point, in window coordinates.
        accepted_ = event->button() == Qt::LeftButton;
        pressPoint_ = event->position().toPoint();
        EndLoop();
    }
}

void wgCaptureWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || mode_ == Mode::kIdle) return;
    if (mode_ == Mode::kWindow) {
        HighlightWindow(current_);
        current_ = 0;
        picked_ = 0;
    }
    accepted_ = false;
    EndLoop();
}

bool wgCaptureWindow::CopyScreenRect(wgRect rect, QImage& bitmap) {
    rect.Normalize();
    if (rect.IsEmpty()) return false;
    // A rectangle that is empty to begin with leaves bitmap as it was; past this point a failure
    // leaves it null.
    bitmap = QImage();
    const QSize size = screen_->ScreenSize();
    // On a 1920 by 1080 screen, (-10, 20, 300, 2000) is cut to (0, 20, 300, 1080).
    const wgRect clipped(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, size.width()),
                         std::min(rect.bottom, size.height()));
    if (clipped.IsEmpty()) return false;
    // The screen under this window, as the user sees it through it.
    const bool shown = isVisible();
    if (shown) {
        hide();
        // The hiding has to be processed before the copy, which could otherwise catch the frozen
        // picture.
        QCoreApplication::processEvents();
        screen_->Settle();
    }
    QImage copy = screen_->CopyScreen(clipped.ToQRect());
    if (shown) show();
    if (copy.isNull()) return false;
    bitmap = copy;
    return true;
}

bool wgCaptureWindow::CaptureScreen(QImage& bitmap) {
    const QSize size = screen_->ScreenSize();
    return CopyScreenRect(wgRect(0, 0, size.width(), size.height()), bitmap);
}

bool wgCaptureWindow::CaptureWindow(QImage& bitmap) {
    const WindowId w = PickWindow();
    if (!w) return false;
    if (w == screen_->Desktop()) return CaptureScreen(bitmap);
    // The former foreground window is put back even when the copy fails.
    const WindowId foreground = screen_->GetForeground();
    screen_->SetForeground(w);
    QCoreApplication::processEvents();
    const bool ok = CopyScreenRect(wgRect::FromQRect(screen_->WindowRect(w)), bitmap);
    screen_->SetForeground(foreground);
    return ok;
}

bool wgCaptureWindow::CaptureRect(QImage& bitmap) { return CopyScreenRect(PickRect(), bitmap); }
