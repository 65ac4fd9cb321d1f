/*
 * Supplies cells with their bounds, font, metrics and drawing primitives, falling back from stored
 * values to the window where one is set. The paint context adds row state and four colours on top.
 * Drawing calls do nothing without a painter, so the same context type also serves for measuring.
 * SetDrawItem lets one paint context be reused from row to row.
 */
#include "widgets/wgitemcontext.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QWidget>

wgItemContext::wgItemContext(QWidget* window, QPainter* surface, const wgRect* rect, int align)
    : window_(window), surface_(surface), align_(align) {
    SetRect(rect);
}

void wgItemContext::SetWindow(QWidget* window, QPainter* surface) {
    window_ = window;
    surface_ = surface;
}

// Null stores an empty rectangle, which GetRect then replaces by the window's client area.
void wgItemContext::SetRect(const wgRect* rect) { rect_ = rect ? *rect : wgRect{}; }

wgRect wgItemContext::GetRect() const {
    if (!rect_.IsNull() || !window_) return rect_;
    // A scroll area's client area is its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window_)) return wgRect::FromQRect(area->viewport()->rect());
    return wgRect::FromQRect(window_->rect());
}

// The font is copied, so the caller's object may go away; null returns to the fallback fonts.
void wgItemContext::SetFont(const QFont* font) {
    if (font)
        font_ = *font;
    else
        font_.reset();
}

QFont wgItemContext::GetFont() const {
    if (font_) return *font_;
    if (window_) return window_->font();
    return QApplication::font();
}

QFontMetrics wgItemContext::Metrics(const QFont& font) const {
    // The painter's device comes first because its resolution decides the real text size. A
    // painter that is not active has no device, hence the second test.
    if (surface_ && surface_->device()) return QFontMetrics(font, surface_->device());
    if (window_) return QFontMetrics(font, window_);
    return QFontMetrics(font);
}

// Moves r into the bounds and cuts off what sticks out. In bounds 0 to 100, a centred width of 120
// moves to -10 to 110 and is cut to 0 to 100. Any alignment other than centre or right counts as
// left.
wgRect wgItemContext::AlignRect(const wgRect& r) const {
    const wgRect b = GetRect();
    int dx;
    if (align_ == TA_CENTER)
        dx = (b.right + b.left - r.right - r.left) / 2;
    else if (align_ == TA_RIGHT)
        dx = b.right - r.right;
    else
        dx = b.left - r.left;
    // Vertically the rectangle is centred whatever the alignment; an odd pixel is dropped, so 15
    // in 20 starts at 2.
    const int dy = (b.bottom + b.top - r.bottom - r.top) / 2;
    wgRect moved = r;
    moved.Offset(dx, dy);
    return moved.Intersect(b);
}

void wgItemContext::FrameRect(const wgRect& r, COLORREF color) const {
    if (!surface_ || r.IsEmpty()) return;
    const QColor c = wgToQColor(color);
    // Four fills one pixel thick, all inside r: right and bottom are exclusive, hence the -1.
    surface_->fillRect(QRect(r.left, r.top, r.Width(), 1), c);
    surface_->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), c);
    surface_->fillRect(QRect(r.left, r.top, 1, r.Height()), c);
    surface_->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), c);
}

void wgItemContext::FillSolidRect(const wgRect& r, COLORREF color) const {
    if (!surface_ || r.IsEmpty()) return;
    surface_->fillRect(r.ToQRect(), wgToQColor(color));
}

void wgItemContext::DrawText(int x, int y, const QString& text, const QFont& font, COLORREF color,
                             const wgRect& clip) const {
    if (!surface_ || clip.IsEmpty()) return;
    surface_->save();
    surface_->setFont(font);
    surface_->setPen(wgToQColor(color));
    // An existing clip is narrowed, not replaced, so text cannot spill out of the area already set
    // on the painter.
    surface_->setClipRect(clip.ToQRect(), surface_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    // Qt draws from the baseline, so the ascent is added to the top: y = 10 with an ascent of 11
    // draws at 21.
    surface_->drawText(x, y + Metrics(font).ascent(), text);
    surface_->restore();
}

wgPaintContext::wgPaintContext(const wgDrawItem* request, int align, unsigned drawFlags)
    : wgItemContext(nullptr, nullptr, nullptr, align) {
    SetSysColors();
    SetDrawItem(request, align, drawFlags);
}

wgPaintContext::wgPaintContext(unsigned state, QWidget* window, QPainter* surface, const wgRect* rect, int align,
                               unsigned drawFlags)
    : wgItemContext(window, surface, rect, align), state_(state), drawFlags_(drawFlags) {
    SetSysColors();
}

// Colours and font are left alone, so settings made once carry over to the next request. A null
// request also keeps the old rectangle.
void wgPaintContext::SetDrawItem(const wgDrawItem* request, int align, unsigned drawFlags) {
    if (request) {
        state_ = request->itemState;
        SetWindow(request->hwndItem, request->hDC);
        SetRect(&request->rcItem);
    } else {
        state_ = 0;
        SetWindow(nullptr, nullptr);
    }
    SetAlign(align);
    drawFlags_ = drawFlags;
}

void wgPaintContext::SetSysColors() {
    SetColors(wgGetSysColor(COLOR_WINDOWTEXT), wgGetSysColor(COLOR_WINDOW), wgGetSysColor(COLOR_HIGHLIGHTTEXT),
              wgGetSysColor(COLOR_HIGHLIGHT));
}

// All four have the same type, so a mixed-up order compiles unnoticed.
void wgPaintContext::SetColors(COLORREF text, COLORREF back, COLORREF highlightText, COLORREF highlight) {
    text_ = text;
    back_ = back;
    highlightText_ = highlightText;
    highlight_ = highlight;
}

void wgDrawFocusRect(QPainter* painter, const wgRect& r) {
    if (!painter || r.IsEmpty()) return;
    // Every other pixel inverted, so drawing it twice takes it away.
    painter->save();
    // This mode inverts what is already there and ignores the pen's colour.
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter->setPen(Qt::white);
    for (int x = r.left; x < r.right; x += 2) {
        painter->drawPoint(x, r.top);
        painter->drawPoint(x, r.bottom - 1);
    }
    // Starts below the top row and ends above the bottom one, because a corner point drawn by both
    // loops would be inverted twice and vanish.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        painter->drawPoint(r.left, y);
        painter->drawPoint(r.right - 1, y);
    }
    painter->restore();
}
