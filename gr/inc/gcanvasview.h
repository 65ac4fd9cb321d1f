// `gCanvasView`: what the tools need of the whiteboard view, without a
// window. The view's client area is a screen surface (an RGB32 QImage) that
// the tools draw their rubber bands into during input and read pixels from;
// a repaint re-renders the invalid part of it in the order background,
// displayed frame, the current tool's feedback, pointers. The whiteboard
// widget derives from this and only shows the surface and the caret.
//
// Client coordinates are those of the surface; picture coordinates are
// client coordinates plus the scroll position.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>

class QPainter;
class gPicture;

class gCanvasView {
public:
    explicit gCanvasView(QSize clientSize);
    virtual ~gCanvasView() = default;
    gCanvasView(const gCanvasView&) = delete;
    gCanvasView& operator=(const gCanvasView&) = delete;

    // The client area as shown, to draw into outside a repaint.
    QImage& GetSurface() { return surface_; }
    const QImage& GetSurface() const { return surface_; }
    QSize GetClientSize() const { return surface_.size(); }
    // A new size invalidates everything.
    void SetClientSize(QSize size);

    QPoint GetScrollPosition() const { return scroll_; }
    void SetScrollPosition(QPoint scroll);

    // Marks part of the client area for the next repaint; the background is
    // always erased, as the whole region is drawn anew.
    void Invalidate(const QRect& clientRect);
    void InvalidateAll();
    // Re-renders what is invalid now and tells the window.
    void RepaintNow();
    const QRegion& GetInvalidRegion() const { return invalid_; }
    // A tool drew into the surface outside a repaint.
    void NotifyDrawn(const QRegion& region) { SurfaceChanged(region); }

    // The text caret: one, drawn by the window over the surface, never into
    // it. Visibility is a plain flag: a hide always hides and a show shows.
    void CreateCaret(int width, int height);
    void SetCaretPos(QPoint clientPos) { caretPos_ = clientPos; }
    void ShowCaret() { caretShown_ = caretSize_.isValid() && !caretSize_.isEmpty(); }
    void HideCaret() { caretShown_ = false; }
    void DestroyCaret();
    bool IsCaretShown() const { return caretShown_; }
    QPoint GetCaretPos() const { return caretPos_; }
    QSize GetCaretSize() const { return caretSize_; }

    // The colour outside the frame.
    static constexpr QRgb kBackground = 0xFF808080;

protected:
    // The other members' pointers, in picture coordinates (the painter is
    // translated by the scroll position and clipped to what is redrawn).
    virtual void DrawPointers(QPainter& dc) {}
    // The surface changed here: the window shows it.
    virtual void SurfaceChanged(const QRegion& region) {}

private:
    void Render(const QRegion& region);

    QImage surface_;
    QPoint scroll_{0, 0};
    QRegion invalid_;
    QPoint caretPos_{0, 0};
    QSize caretSize_{0, 0};
    bool caretShown_ = false;
};
