// The owner-drawn list under the item list box and the grid: per-row data
// and heights, one common height or one per row, a horizontal extent, a top
// row, single or extended selection, a focus row and the navigation keys.
// Rows are asked to draw themselves through DrawItem with the request the
// platform list would have sent. Row rectangles are in content coordinates
// across (left 0), so a point's x plus the horizontal scroll position is
// compared with them; rows are placed down from the top row.
#pragma once

#include <QAbstractScrollArea>

#include <vector>

#include "widgets/wgitemcontext.h"
#include "widgets/wgrect.h"

class wgListCore : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum : unsigned {
        LBS_OWNERDRAWFIXED = 0x10,
        LBS_OWNERDRAWVARIABLE = 0x20,
        LBS_MULTICOLUMN = 0x200,
        LBS_EXTENDEDSEL = 0x800,
    };
    static constexpr int LB_ERR = -1;

    explicit wgListCore(QWidget* parent = nullptr, unsigned style = LBS_OWNERDRAWFIXED);

    unsigned GetStyle() const { return style_; }
    void SetStyle(unsigned style);
    // Fixed heights unless variable heights are asked for; placed and shown.
    bool Create(unsigned style, const wgRect& rect, QWidget* parent, int id);
    int GetId() const { return id_; }

    int GetCount() const { return int(rows_.size()); }
    // -1 appends. The index, or LB_ERR when out of range.
    int InsertRow(int index, void* value);
    int AddRow(void* value) { return InsertRow(-1, value); }
    // The remaining count, or LB_ERR.
    int DeleteRow(int index);
    void ResetContent();
    void* GetItemDataPtr(int index) const;
    int SetItemDataPtr(int index, void* value);

    // With fixed heights every index reads and sets the one common height.
    int GetItemHeight(int index) const;
    int SetItemHeight(int index, int height);
    int GetItemRect(int index, wgRect& rect) const;
    int GetTopIndex() const { return top_; }
    int SetTopIndex(int index);
    int GetHorizontalExtent() const { return extent_; }
    void SetHorizontalExtent(int extent);
    int GetColumnWidth() const { return columnWidth_; }
    void SetColumnWidth(int width);
    int GetScrollPosX() const;

    int GetCurSel() const;
    int SetCurSel(int index);
    bool GetSel(int index) const;
    int SetSel(int index, bool select);
    std::vector<int> GetSelItems() const;
    int GetCaretIndex() const { return caret_; }
    void SetCaretIndex(int index);

    wgRect GetClientRect() const { return wgRect::FromQRect(viewport()->rect()); }
    // Repaints one row's rectangle at once.
    void RedrawRow(int index);

signals:
    void selectionChanged();
    void rowDoubleClicked(int row);
    void rightButtonReleased(const QPoint& pos);
    void horizontalScrolled(int oldPos, int newPos);

protected:
    virtual void DrawItem(const wgDrawItem& request) {}
    virtual int CompareItem(int a, int b) const { return 0; }
    // Content rectangle of every row, as the paint and the hit tests see it.
    int RowAtContentPoint(int x, int y) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Row {
        void* data = nullptr;
        int height = 0;
        bool selected = false;
    };
    bool Fixed() const { return !(style_ & LBS_OWNERDRAWVARIABLE); }
    bool Multi() const { return style_ & LBS_MULTICOLUMN; }
    bool Extended() const { return style_ & LBS_EXTENDEDSEL; }
    int RowHeight(int index) const;
    int RowsPerColumn() const;
    int MaxTopIndex() const;
    void UpdateScrollBars();
    void SelectOnly(int index);
    void SelectRange(int from, int to);
    void MoveCaret(int index, Qt::KeyboardModifiers mods);
    void EnsureVisible(int index);

    unsigned style_;
    std::vector<Row> rows_;
    int commonHeight_;
    int defaultHeight_;
    int extent_ = 0;
    int columnWidth_ = 0;
    int top_ = 0;
    int caret_ = -1;
    int anchor_ = -1;
    int lastHPos_ = 0;
    // Set while the bars are brought up to date from the list: the top row
    // is the list's then, not the bar's.
    bool syncingBars_ = false;
    int id_ = 0;
};
