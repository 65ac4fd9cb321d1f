/*
 * Keeps a vector of rows with opaque data pointers, lays them out either down from top_ or in
 * columns, and feeds each visible one to DrawItem. GetItemRect is the single source of geometry
 * for painting, hit testing and row redraws. Mouse and keyboard input mostly ends in MoveCaret,
 * which updates caret_, anchor_ and the selection flags together. The list owns top_ and pushes it
 * to the vertical bar through UpdateScrollBars; user scrolling comes back through
 * scrollContentsBy. Row data is never freed here, so whoever stored it must release it before the
 * row goes.
 */
#include "widgets/wglistcore.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

wgListCore::wgListCore(QWidget* parent, unsigned style) : QAbstractScrollArea(parent), style_(style) {
    defaultHeight_ = fontMetrics().height();
    commonHeight_ = defaultHeight_;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The vertical bar counts rows, not pixels, so one step is one row; the horizontal bar counts
    // pixels.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    UpdateScrollBars();
}

bool wgListCore::Create(unsigned style, const wgRect& rect, QWidget* parent, int id) {
    if (!(style & LBS_OWNERDRAWVARIABLE)) style |= LBS_OWNERDRAWFIXED;
    SetStyle(style);
    setParent(parent);
    setGeometry(rect.ToQRect());
    id_ = id;
    // Changing a widget's parent hides it, so showing it has to come last.
    show();
    return true;
}

void wgListCore::SetStyle(unsigned style) {
    style_ = style;
    UpdateScrollBars();
    viewport()->update();
}

int wgListCore::InsertRow(int index, void* value) {
    if (index < -1 || index > GetCount()) return LB_ERR;
    if (index == -1) index = GetCount();
    rows_.insert(rows_.begin() + index, Row{value, defaultHeight_, false});
    // Keeps the caret and anchor on the rows they were on: with the caret at 3, inserting at 3
    // moves it to 4. The value -1, for none, is below every valid index and stays.
    if (caret_ >= index) ++caret_;
    if (anchor_ >= index) ++anchor_;
    UpdateScrollBars();
    viewport()->update();
    return index;
}

int wgListCore::DeleteRow(int index) {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    const bool wasSelected = rows_[size_t(index)].selected;
    rows_.erase(rows_.begin() + index);
    // Follows the same row when an earlier one goes, and steps back when the last row goes.
    // Deleting row 1 moves a caret from 3 to 2; deleting the only row takes it from 0 to -1.
    if (caret_ > index || caret_ >= GetCount()) --caret_;
    if (anchor_ > index || anchor_ >= GetCount()) --anchor_;
    top_ = std::min(top_, MaxTopIndex());
    UpdateScrollBars();
    viewport()->update();
    // Emitted last, so listeners see the shortened list with its caret and scroll range already
    // settled.
    if (wasSelected) emit selectionChanged();
    return GetCount();
}

// Forgets the data pointers without releasing them and emits no selectionChanged. Heights, extent
// and column width keep their values.
void wgListCore::ResetContent() {
    rows_.clear();
    top_ = 0;
    caret_ = anchor_ = -1;
    UpdateScrollBars();
    viewport()->update();
}

void* wgListCore::GetItemDataPtr(int index) const {
    return index >= 0 && index < GetCount() ? rows_[size_t(index)].data : nullptr;
}

int wgListCore::SetItemDataPtr(int index, void* value) {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    rows_[size_t(index)].data = value;
    return 0;
}

int wgListCore::RowHeight(int index) const { return Fixed() ? commonHeight_ : rows_[size_t(index)].height; }

int wgListCore::GetItemHeight(int index) const {
    if (Fixed()) return commonHeight_;
    if (index < 0 || index >= GetCount()) return LB_ERR;
    return rows_[size_t(index)].height;
}

int wgListCore::SetItemHeight(int index, int height) {
    height = std::clamp(height, 0, 0xFFFF);
    // The index is checked only for variable heights; with a common height the call also works on
    // an empty list.
    if (!Fixed() && (index < 0 || index >= GetCount())) return LB_ERR;
    int& slot = Fixed() ? commonHeight_ : rows_[size_t(index)].height;
    if (slot == height) return 0;
    slot = height;
    // Taller or shorter rows change how many fit, so the top row is limited again before the bars
    // are set.
    top_ = std::min(top_, MaxTopIndex());
    UpdateScrollBars();
    viewport()->update();
    return 0;
}

// At least 1 even for a zero height or a very low viewport, because callers divide by the result.
// A viewport of 100 with rows of 18 gives 5.
int wgListCore::RowsPerColumn() const {
    return commonHeight_ > 0 ? std::max(1, viewport()->height() / commonHeight_) : 1;
}

int wgListCore::GetItemRect(int index, wgRect& rect) const {
    if (index < 0 || index >= GetCount()) return LB_ERR;
    if (Multi()) {
        // Columns fill downwards first: with 5 rows per column, index 7 lands in column 1, row 2.
        const int per = RowsPerColumn();
        const int x = (index / per) * columnWidth_;
        const int y = (index % per) * commonHeight_;
        rect = wgRect(x, y, x + columnWidth_, y + commonHeight_);
        return 0;
    }
    int y = 0;
    // Rows above the top get negative positions. With top_ at 3 and heights of 20, row 5 starts at
    // 40 and row 1 at -40.
    if (index >= top_)
        for (int i = top_; i < index; ++i) y += RowHeight(i);
    else
        for (int i = index; i < top_; ++i) y -= RowHeight(i);
    rect = wgRect(0, y, std::max(viewport()->width(), extent_), y + RowHeight(index));
    return 0;
}

// Finds the smallest top row that still lets the last row show whole, by adding heights from the
// bottom. Ten rows of 20 in a viewport of 90: rows 9 to 6 use 80, row 5 would make 100, so the
// result is 6. If everything fits it is 0; if even the last row is too tall, the clamp returns
// that row.
int wgListCore::MaxTopIndex() const {
    if (Multi() || rows_.empty()) return 0;
    const int height = viewport()->height();
    int used = 0;
    int i = GetCount() - 1;
    for (; i >= 0; --i) {
        used += RowHeight(i);
        if (used > height) break;
    }
    return std::clamp(i + 1, 0, GetCount() - 1);
}

int wgListCore::SetTopIndex(int index) {
    if (index < 0 || (index >= GetCount() && GetCount() > 0)) return LB_ERR;
    top_ = std::min(index, MaxTopIndex());
    UpdateScrollBars();
    viewport()->update();
    return 0;
}

void wgListCore::SetHorizontalExtent(int extent) {
    extent = std::max(0, extent);
    if (extent == extent_) return;
    extent_ = extent;
    UpdateScrollBars();
    viewport()->update();
}

void wgListCore::SetColumnWidth(int width) {
    columnWidth_ = std::max(0, width);
    UpdateScrollBars();
    viewport()->update();
}

int wgListCore::GetScrollPosX() const { return horizontalScrollBar()->value(); }

void wgListCore::UpdateScrollBars() {
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    // Not by blocking the bar's signals: the area shows and hides a bar as
    // needed when it hears its range change.
    const QScopedValueRollback<bool> syncing(syncingBars_, true);
    if (Multi()) {
        v->setRange(0, 0);
        const int per = RowsPerColumn();
        // Rounds up, so a partly filled column counts: 11 rows at 5 per column make 3 columns.
        const int columns = (GetCount() + per - 1) / per;
        h->setRange(0, std::max(0, columns * columnWidth_ - viewport()->width()));
        h->setPageStep(std::max(1, columnWidth_));
    } else {
        // The range has to be set before the value, since a scroll bar clamps its value to the
        // current range.
        v->setRange(0, MaxTopIndex());
        v->setPageStep(std::max(1, commonHeight_ > 0 ? viewport()->height() / std::max(1, commonHeight_) : 1));
        v->setValue(top_);
        h->setRange(0, std::max(0, extent_ - viewport()->width()));
        h->setPageStep(std::max(1, viewport()->width()));
    }
}

void wgListCore::scrollContentsBy(int dx, int dy) {
    // Reads the bar instead of dy, and only for scrolling that did not start in UpdateScrollBars.
    // Otherwise a range change that clamps the bar would overwrite top_ before it is pushed out.
    if (!Multi() && !syncingBars_) top_ = std::clamp(verticalScrollBar()->value(), 0, MaxTopIndex());
    const int pos = horizontalScrollBar()->value();
    if (pos != lastHPos_) {
        const int old = lastHPos_;
        lastHPos_ = pos;
        emit horizontalScrolled(old, pos);
    }
    viewport()->update();
}

void wgListCore::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A taller viewport fits more rows, which can lower the largest allowed top row.
    top_ = std::min(top_, MaxTopIndex());
    UpdateScrollBars();
}

void wgListCore::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    // The window colour even when disabled, as the items paint theirs: a
    // disabled list showed a patchwork of both.
    painter.fillRect(client, palette().color(QPalette::Active, QPalette::Base));
    const int hpos = GetScrollPosX();
    const bool focused = hasFocus();
    // An empty list has no row to carry the focus mark, so DrawItem gets a request with itemID -1.
    // The common height may be 0 here, hence the default height as a minimum.
    if (rows_.empty()) {
        if (focused) {
            wgDrawItem request;
            request.itemID = -1;
            request.itemAction = ODA_FOCUS;
            request.itemState = ODS_FOCUS;
            request.hwndItem = this;
            request.hDC = &painter;
            request.rcItem = wgRect(0, 0, client.width(), std::max(commonHeight_, defaultHeight_));
            DrawItem(request);
        }
        return;
    }
    // From here the painter works in content coordinates and row rectangles can be used unchanged;
    // comparisons with the viewport subtract hpos instead.
    painter.translate(-hpos, 0);
    const int first = Multi() ? 0 : top_;
    for (int i = first; i < GetCount(); ++i) {
        wgRect r;
        GetItemRect(i, r);
        // Rows come in layout order, so the first one past the bottom, or past the right edge with
        // columns, ends the loop. Columns scrolled off to the left are merely skipped.
        if (!Multi() && r.top >= client.height()) break;
        if (Multi() && r.left - hpos >= client.width()) break;
        if (r.IsEmpty() || r.right - hpos <= 0) continue;
        wgDrawItem request;
        request.itemID = i;
        request.itemAction = ODA_DRAWENTIRE;
        request.itemState = (rows_[size_t(i)].selected ? unsigned(ODS_SELECTED) : 0u) | (focused && i == caret_ ? unsigned(ODS_FOCUS) : 0u);
        request.hwndItem = this;
        request.hDC = &painter;
        request.rcItem = r;
        request.itemData = rows_[size_t(i)].data;
        // Saving and clipping per row keeps a cell's painter settings and any overdraw out of its
        // neighbours.
        painter.save();
        painter.setClipRect(r.ToQRect());
        DrawItem(request);
        painter.restore();
    }
}

void wgListCore::RedrawRow(int index) {
    wgRect r;
    if (GetItemRect(index, r) == LB_ERR) return;
    r.Offset(-GetScrollPosX(), 0);
    viewport()->repaint(r.ToQRect());
}

int wgListCore::RowAtContentPoint(int x, int y) const {
    for (int i = Multi() ? 0 : top_; i < GetCount(); ++i) {
        wgRect r;
        GetItemRect(i, r);
        if (!Multi() && y < r.top) break;
        if (r.Contains(x, y)) return i;
    }
    return -1;
}

int wgListCore::GetCurSel() const {
    // With extended selection this is the caret row, whether or not it is selected.
    if (Extended()) return caret_;
    for (int i = 0; i < GetCount(); ++i)
        if (rows_[size_t(i)].selected) return i;
    return LB_ERR;
}

// A negative index clears the selection, leaves the caret alone and returns LB_ERR although the
// call took effect.
int wgListCore::SetCurSel(int index) {
    if (index >= GetCount()) return LB_ERR;
    SelectOnly(index);
    if (index >= 0) {
        caret_ = anchor_ = index;
        EnsureVisible(index);
    }
    viewport()->update();
    emit selectionChanged();
    return index < 0 ? LB_ERR : index;
}

bool wgListCore::GetSel(int index) const {
    return index >= 0 && index < GetCount() && rows_[size_t(index)].selected;
}

int wgListCore::SetSel(int index, bool select) {
    if (index < -1 || index >= GetCount()) return LB_ERR;
    if (index == -1) {
        for (Row& r : rows_) r.selected = select;
    } else {
        // A single-selection list drops the old selection before the new row is marked.
        if (!Extended() && select) SelectOnly(-1);
        rows_[size_t(index)].selected = select;
    }
    viewport()->update();
    emit selectionChanged();
    return 0;
}

std::vector<int> wgListCore::GetSelItems() const {
    std::vector<int> out;
    for (int i = 0; i < GetCount(); ++i)
        if (rows_[size_t(i)].selected) out.push_back(i);
    return out;
}

void wgListCore::SetCaretIndex(int index) {
    if (index >= -1 && index < GetCount()) caret_ = index;
    viewport()->update();
}

void wgListCore::SelectOnly(int index) {
    for (int i = 0; i < GetCount(); ++i) rows_[size_t(i)].selected = (i == index);
}

void wgListCore::SelectRange(int from, int to) {
    if (from > to) std::swap(from, to);
    for (int i = 0; i < GetCount(); ++i) rows_[size_t(i)].selected = (i >= from && i <= to);
}

void wgListCore::EnsureVisible(int index) {
    if (Multi() || index < 0) return;
    if (index < top_) {
        top_ = index;
    } else {
        // Adds up the heights from the top row through the target, then drops rows from the top
        // until the rest fits. With rows of 20, a viewport of 60 and top_ at 0, target 4 needs
        // 100, so top_ becomes 2. The target itself is never dropped, even when taller than the
        // viewport.
        int used = 0;
        for (int i = top_; i <= index; ++i) used += RowHeight(i);
        while (used > viewport()->height() && top_ < index) used -= RowHeight(top_++);
    }
    UpdateScrollBars();
}

// Shift selects from the anchor and leaves it in place: anchor 2 and target 5 select rows 2 to 5.
// Control moves only the caret, and any other move selects the one row and re-anchors there. The
// signal is sent even for a bare caret move, because GetCurSel reports the caret in extended mode.
void wgListCore::MoveCaret(int index, Qt::KeyboardModifiers mods) {
    if (rows_.empty()) return;
    index = std::clamp(index, 0, GetCount() - 1);
    caret_ = index;
    if (Extended() && (mods & Qt::ShiftModifier) && anchor_ >= 0) {
        SelectRange(anchor_, index);
    } else if (!(Extended() && (mods & Qt::ControlModifier))) {
        SelectOnly(index);
        anchor_ = index;
    }
    EnsureVisible(index);
    viewport()->update();
    emit selectionChanged();
}

void wgListCore::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const int row = RowAtContentPoint(p.x() + GetScrollPosX(), p.y());
    if (row < 0) return;
    // Handled apart from MoveCaret, which would move the caret under Control without toggling the
    // row.
    if (Extended() && (event->modifiers() & Qt::ControlModifier)) {
        rows_[size_t(row)].selected = !rows_[size_t(row)].selected;
        caret_ = anchor_ = row;
        viewport()->update();
        emit selectionChanged();
        return;
    }
    MoveCaret(row, event->modifiers());
}

void wgListCore::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const int row = RowAtContentPoint(p.x() + GetScrollPosX(), p.y());
    if (row >= 0) emit rowDoubleClicked(row);
}

void wgListCore::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) emit rightButtonReleased(event->position().toPoint());
}

void wgListCore::keyPressEvent(QKeyEvent* event) {
    const int page = std::max(1, commonHeight_ > 0 ? viewport()->height() / std::max(1, commonHeight_) : 1);
    // With no caret yet, paging counts from row 0, while Up and Down land on row 0 itself.
    // MoveCaret clamps the targets, so Up on the first row stays there.
    const int from = caret_ < 0 ? 0 : caret_;
    switch (event->key()) {
        case Qt::Key_Up: MoveCaret(caret_ < 0 ? 0 : from - 1, event->modifiers()); break;
        case Qt::Key_Down: MoveCaret(caret_ < 0 ? 0 : from + 1, event->modifiers()); break;
        case Qt::Key_PageUp: MoveCaret(from - page, event->modifiers()); break;
        case Qt::Key_PageDown: MoveCaret(from + page, event->modifiers()); break;
        case Qt::Key_Home: MoveCaret(0, event->modifiers()); break;
        case Qt::Key_End: MoveCaret(GetCount() - 1, event->modifiers()); break;
        case Qt::Key_Space:
            if (Extended() && caret_ >= 0) {
                rows_[size_t(caret_)].selected = !rows_[size_t(caret_)].selected;
                viewport()->update();
                emit selectionChanged();
            }
            break;
        // Returns before accept, leaving the base class to decide about keys the list does not
        // use.
        default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

// The focus mark is painted only while the list has focus, so gaining or losing it needs a
// repaint.
void wgListCore::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void wgListCore::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
