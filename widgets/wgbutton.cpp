/*
 * Paints a push button by hand, with a frame, a two-pixel bevel and either a bitmap or a colour
 * swatch in the middle. paintEvent turns the widget's state into ODS flags and passes them to
 * DrawButton, which adds the pushed state kept by SetPushed.
 */
#include "widgets/wgbutton.h"

#include <QPainter>

#include <initializer_list>

#include "widgets/wgbitmap.h"
#include "widgets/wgitemcontext.h"

namespace {

struct Point {
    int x, y;
};

// Axis-parallel lines that cover their start and stop short of their end,
// as the platform's line drawing does.
void Polyline(QPainter& painter, COLORREF color, std::initializer_list<Point> points) {
    const QColor c = wgToQColor(color);
    const Point* prev = nullptr;
    for (const Point& p : points) {
        if (prev) {
            // Steps are -1, 0 or 1 on each axis, so a segment has to be level or upright for the
            // walk to land exactly on its end.
            const int dx = (p.x > prev->x) - (p.x < prev->x);
            const int dy = (p.y > prev->y) - (p.y < prev->y);
            for (int x = prev->x, y = prev->y; x != p.x || y != p.y; x += dx, y += dy)
                painter.fillRect(x, y, 1, 1, c);
        }
        prev = &p;
    }
}

// Right and bottom are exclusive, hence the - 1. The path returns to its start because each
// segment leaves out its end point.
void Outline(QPainter& painter, const wgRect& r, COLORREF color) {
    Polyline(painter, color, {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                              {r.left, r.top}});
}

}  // namespace

wgButton::wgButton(QWidget* parent) : wgButton(QString(), parent) {}

wgButton::wgButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), swatch_(wgGetSysColor(COLOR_BTNFACE)) {}

bool wgButton::LoadBitmap(const QString& name) {
    // A null name means the button's text is the bitmap's name.
    bitmap_ = wgLoadResourceBitmap(name.isNull() ? text() : name);
    return !bitmap_.isNull();
}

void wgButton::SizeToBitmap() {
    // Three pixels on each side hold the frame and the bevel.
    if (!bitmap_.isNull()) resize(bitmap_.width() + 6, bitmap_.height() + 6);
}

void wgButton::SetPushed(bool pushed) {
    if (pushed == pushed_) return;
    pushed_ = pushed;
    repaint();
}

void wgButton::DrawButton(QPainter& painter, const wgRect& rect, unsigned state) const {
    // The pushed state wins over the flags: it draws sunken even when disabled and shows no focus
    // frame.
    bool sunken = pushed_;
    bool focused = false;
    if (!sunken && !(state & ODS_DISABLED)) {
        sunken = state & ODS_SELECTED;
        focused = !sunken && (state & ODS_FOCUS);
    }
    const int shift = sunken ? 1 : 0;
    const COLORREF frame = wgGetSysColor(COLOR_WINDOWFRAME);
    const COLORREF shadow = wgGetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = wgGetSysColor(COLOR_BTNHIGHLIGHT);

    wgRect r = rect;
    if (r.IsEmpty()) return;
    painter.fillRect(r.ToQRect(), wgToQColor(wgGetSysColor(COLOR_BTNFACE)));
    Outline(painter, r, frame);
    r.Deflate(1);
    if (focused) Outline(painter, r, frame);

    const int L = r.left, T = r.top, Rt = r.right, B = r.bottom;
    if (sunken) {
        // The end point is not drawn, so Rt itself, just outside the rectangle, is the right end
        // here.
        Polyline(painter, shadow, {{L, B - 1}, {L, T}, {Rt, T}});
        Polyline(painter, shadow, {{L + 1, B - 1}, {L + 1, T + 1}, {Rt, T + 1}});
    } else {
        if (!focused) Polyline(painter, shadow, {{L + 1, B - 1}, {Rt - 1, B - 1}, {Rt - 1, T}});
        Polyline(painter, shadow, {{L + 2, B - 2}, {Rt - 2, B - 2}, {Rt - 2, T + 1}});
        if (!focused) Polyline(painter, light, {{L, B - 2}, {L, T}, {Rt - 1, T}});
        Polyline(painter, light, {{L + 1, B - 3}, {L + 1, T + 1}, {Rt - 2, T + 1}});
    }

    if (!bitmap_.isNull()) {
        const int w = bitmap_.width(), h = bitmap_.height();
        // The + 1 gives an odd spare pixel to the left and top: between 1 and 21 a width of 9
        // starts at 7, leaving 6 before and 5 after.
        painter.drawImage((Rt + L - w + 1) / 2 + shift, (B + T - h + 1) / 2 + shift, bitmap_);
    } else {
        wgRect swatch = r;
        // The sunken insets add up to the same 8 pixels per axis as the raised ones, so the swatch
        // keeps its size and moves by one.
        if (sunken)
            swatch.Deflate(5, 5, 3, 3);
        else
            swatch.Deflate(4);
        if (!swatch.IsEmpty()) painter.fillRect(swatch.ToQRect(), wgToQColor(swatch_));
    }
}

void wgButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    unsigned state = 0;
    if (isDown()) state |= ODS_SELECTED;
    if (hasFocus()) state |= ODS_FOCUS;
    if (!isEnabled()) state |= ODS_DISABLED;
    DrawButton(painter, wgRect::FromQRect(rect()), state);
}
