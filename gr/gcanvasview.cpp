#include "gr/inc/gcanvasview.h"

#include <QPainter>

#include "gr/inc/gconfig.h"
#include "gr/inc/gevent.h"
#include "gr/inc/gpicture.h"

gCanvasView::gCanvasView(QSize clientSize) : surface_(clientSize, QImage::Format_RGB32) {
    surface_.fill(kBackground);
}

void gCanvasView::SetClientSize(QSize size) {
    // Left unfilled: all of it is invalid, so the next render paints every
    // pixel, and a window laid out several times over touches only its last.
    if (size != surface_.size()) surface_ = QImage(size, QImage::Format_RGB32);
    InvalidateAll();
}

void gCanvasView::SetScrollPosition(QPoint scroll) {
    if (scroll == scroll_) return;
    scroll_ = scroll;
    InvalidateAll();
}

void gCanvasView::Invalidate(const QRect& clientRect) {
    invalid_ += clientRect.normalized() & surface_.rect();
}

void gCanvasView::InvalidateAll() { invalid_ = QRegion(surface_.rect()); }

void gCanvasView::RepaintNow() {
    if (invalid_.isEmpty()) return;
    const QRegion region = invalid_;
    invalid_ = QRegion();
    Render(region);
    SurfaceChanged(region);
}

void gCanvasView::CreateCaret(int width, int height) {
    caretSize_ = QSize(width, height);
    caretShown_ = false;
}

void gCanvasView::DestroyCaret() {
    caretSize_ = QSize(0, 0);
    caretShown_ = false;
}

void gCanvasView::Render(const QRegion& region) {
    QPainter dc(&surface_);
    dc.setRenderHint(QPainter::Antialiasing, false);
    // Clipped to the region as a window's paint is: inverted feedback
    // outside it must stay as it is on screen.
    dc.setClipRegion(region);
    dc.fillRect(surface_.rect(), QColor::fromRgb(kBackground));
    dc.translate(-scroll_);
    gConfig& config = gConfig::Instance();
    if (gPicture* picture = config.GetDrawingTarget()) picture->DrawFrame(picture->GetCurrentFrame(), dc, nullptr);
    if (gEvent* handler = gEventMan::Instance().GetCurrentEvent()) {
        dc.save();
        handler->DrawFeedback(dc);
        dc.restore();
    }
    DrawPointers(dc);
}
