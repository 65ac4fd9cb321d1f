// Drawing basics shared by every control of the library: rectangles with
// the exclusive right and bottom edges the cell arithmetic is written in,
// 0x00BBGGRR colour words, the system colours and the logical font record.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include <cstdint>

using COLORREF = uint32_t;

struct wgSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const wgSize&) const = default;
};

// Right and bottom lie outside; convert to QRect only to paint.
struct wgRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr wgRect() = default;
    constexpr wgRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static wgRect FromQRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr wgSize Size() const { return {Width(), Height()}; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr void Offset(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
    constexpr void Deflate(int d) { left += d, top += d, right -= d, bottom -= d; }
    constexpr void Deflate(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
    constexpr void Normalize() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // Empty (all zero) when the two do not meet.
    constexpr wgRect Intersect(const wgRect& o) const {
        wgRect r{left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
                 bottom < o.bottom ? bottom : o.bottom};
        return r.IsEmpty() ? wgRect{} : r;
    }
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    bool operator==(const wgRect&) const = default;
};

// 0x00BBGGRR <-> QColor, in this one place.
constexpr COLORREF wgRGB(int r, int g, int b) {
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
inline QColor wgToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline COLORREF wgFromQColor(const QColor& c) { return wgRGB(c.red(), c.green(), c.blue()); }

// The system colours the controls ask for, by the platform's numbers.
enum wgSysColorIndex {
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_WINDOWTEXT = 8,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20,
};
// From the application palette through one table.
COLORREF wgGetSysColor(int index);

// The platform's text alignment values, used for cell alignment.
enum : int { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6 };

// The 60-byte logical font description.
struct wgLogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};
using LOGFONT = wgLogFont;

// Negative height is a pixel size, positive a cell height (taken as the
// pixel size too); weight 700 and above is bold.
QFont wgFontFromLogFont(const wgLogFont& lf);
wgLogFont wgLogFontFromFont(const QFont& font);
