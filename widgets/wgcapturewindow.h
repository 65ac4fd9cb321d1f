// A full-screen window through which the screen, a window picked with the
// mouse or a dragged rectangle is copied. It shows the screen as it was
// when it opened, so the highlight of a picked window can be drawn over
// any program's window; the picks run modal loops of their own.
#pragma once

#include <QCursor>
#include <QEventLoop>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

#include "platform/screen/screenaccess.h"
#include "widgets/wgrect.h"

class QRubberBand;

class wgCaptureWindow : public QWidget {
    Q_OBJECT

public:
    using WindowId = ScreenAccess::WindowId;

    // Without a screen access the display's own is used.
    explicit wgCaptureWindow(ScreenAccess* screen = nullptr);
    ~wgCaptureWindow() override;

    bool Create(const QCursor* cursor);
    void Close();

    // False when cancelled, empty, or the display cannot do it.
    bool CaptureScreen(QImage& bitmap);
    bool CaptureWindow(QImage& bitmap);
    bool CaptureRect(QImage& bitmap);
    // 0 when cancelled or when windows cannot be picked here.
    WindowId PickWindow();
    // Normalised; empty when cancelled.
    wgRect PickRect();
    WindowId WindowFromScreenPoint(const QPoint& point);
    bool CopyScreenRect(wgRect rect, QImage& bitmap);

    virtual void HighlightWindow(WindowId window);
    virtual wgRect TrackRubberBand(const QPoint& screenPoint);

    ScreenAccess* GetScreenAccess() const { return screen_; }
    // What is shown, with any highlight, for tests.
    const QImage& GetShownImage() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Mode { kIdle, kWindow, kRect, kRubber };
    void RunLoop(Mode mode);
    void EndLoop();

    std::unique_ptr<ScreenAccess> ownScreen_;
    ScreenAccess* screen_;
    std::optional<QCursor> cursor_;
    QImage shown_;
    Mode mode_ = Mode::kIdle;
    QEventLoop* loop_ = nullptr;
    WindowId current_ = 0;
    WindowId picked_ = 0;
    bool accepted_ = false;
    QPoint pressPoint_;
    QPoint origin_;
    QRubberBand* band_ = nullptr;
};
