// What a cell is measured and drawn in: a window and a painter (either may
// be missing), a rectangle and an alignment; the paint context adds the
// row's state and colours. A painter exists only inside a paint event;
// measuring with only a window uses that window's font metrics, so a
// measure and the draw that follows agree.
#pragma once

#include <QFont>
#include <QFontMetrics>

#include <optional>

#include "foundation/sysobj.h"
#include "widgets/wgrect.h"

class QPainter;
class QWidget;
class wgItem;

// Owner-draw request bits.
enum : unsigned {
    ODA_DRAWENTIRE = 0x1,
    ODA_SELECT = 0x2,
    ODA_FOCUS = 0x4,
    ODS_SELECTED = 0x1,
    ODS_DISABLED = 0x4,
    ODS_FOCUS = 0x10,
};

// Paint-context draw flags.
enum : unsigned {
    WGDF_CONTEXTCOLORS = 0x1,
    WGDF_FRAMESELECTION = 0x2,
};

// One owner-draw request of a list row or a button.
struct wgDrawItem {
    int itemID = -1;
    unsigned itemAction = ODA_DRAWENTIRE;
    unsigned itemState = 0;
    QWidget* hwndItem = nullptr;
    QPainter* hDC = nullptr;
    wgRect rcItem;
    void* itemData = nullptr;
};

class wgItemContext : public sysObj {
    SYS_DECLARE_DYNAMIC(wgItemContext, sysObj)

    wgItemContext(QWidget* window, QPainter* surface, const wgRect* rect, int align);

    void SetWindow(QWidget* window, QPainter* surface);
    void SetRect(const wgRect* rect);
    void SetAlign(int align) { align_ = align; }
    int GetAlign() const { return align_; }
    QWidget* GetWindow() const { return window_; }
    QPainter* GetDC() const { return surface_; }
    // Something to measure on: a painter or a window.
    bool HasSurface() const { return surface_ || window_; }

    // The stored rectangle; an empty one means the window's client area.
    wgRect GetRect() const;
    void SetFont(const QFont* font);
    // The context font, else the window's, else the system font.
    QFont GetFont() const;
    QFontMetrics Metrics(const QFont& font) const;

    wgRect AlignRect(const wgRect& r) const;
    void FrameRect(const wgRect& r, COLORREF color) const;
    void FillSolidRect(const wgRect& r, COLORREF color) const;
    // Draws with the top-left of the text cell at (x, y), clipped.
    void DrawText(int x, int y, const QString& text, const QFont& font, COLORREF color, const wgRect& clip) const;

private:
    QWidget* window_;
    QPainter* surface_;
    wgRect rect_;
    int align_;
    std::optional<QFont> font_;
};

class wgPaintContext : public wgItemContext {
    SYS_DECLARE_DYNAMIC(wgPaintContext, wgItemContext)

    wgPaintContext(const wgDrawItem* request, int align, unsigned drawFlags);
    wgPaintContext(unsigned state, QWidget* window, QPainter* surface, const wgRect* rect, int align,
                   unsigned drawFlags);

    // A null request clears state, window and painter.
    void SetDrawItem(const wgDrawItem* request, int align, unsigned drawFlags);
    void SetSysColors();
    void SetColors(COLORREF text, COLORREF back, COLORREF highlightText, COLORREF highlight);
    void SetDrawFlags(unsigned flags) { drawFlags_ = flags; }
    unsigned GetDrawFlags() const { return drawFlags_; }
    void SetState(unsigned state) { state_ = state; }
    unsigned GetState() const { return state_; }
    bool IsSelected() const { return state_ & ODS_SELECTED; }

    COLORREF GetTextColor() const { return text_; }
    COLORREF GetBkColor() const { return back_; }
    COLORREF GetHighlightTextColor() const { return highlightText_; }
    COLORREF GetHighlightColor() const { return highlight_; }
    void SetBkColor(COLORREF c) { back_ = c; }
    void SetTextColor(COLORREF c) { text_ = c; }

private:
    unsigned state_ = 0;
    unsigned drawFlags_ = 0;
    COLORREF text_ = 0, back_ = 0, highlightText_ = 0, highlight_ = 0;
};

class wgHitTestInfo {
public:
    wgItem* rowCell = nullptr;
    wgItem* hitCell = nullptr;
    int row = -1;
    int column = -1;
    int subIndex = -1;

    void Clear() { Set(nullptr, nullptr, -1, -1, -1); }
    void Set(wgItem* row_, wgItem* hit, int r, int c, int sub) {
        rowCell = row_, hitCell = hit, row = r, column = c, subIndex = sub;
    }
};

// The focus rectangle the platform draws around a row.
void wgDrawFocusRect(QPainter* painter, const wgRect& r);
