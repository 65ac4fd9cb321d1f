/*
 * Keeps a table on top of a plain list: the base class counts, scrolls and sizes the rows, while
 * cells_ holds the items row after row, with null for an unset cell. Each change of rows or
 * columns has to keep cells_, columns_ and the list's row count in step, since GetCellIndex works
 * out positions from the column count. The header is a separate bar above the grid; scrolling the
 * list moves its buttons, and a click on one comes back through SortByColumn. Sizes flow from each
 * item's Measure to the list's heights and extent.
 */
#include "widgets/wggrid.h"

#include <QPainter>

#include <algorithm>
#include <cctype>

namespace {

// "%ld": blanks, an optional sign and at least one digit; the rest ignored.
bool ReadLong(const QString& text, long long& value) {
    // "  -12abc" reads as -12, while "abc" or a lone "+" fails and leaves value untouched. The
    // casts to unsigned char matter because the character tests are undefined for negative values.
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (v < (1LL << 62)) v = v * 10 + (*p - '0');
    value = negative ? -v : v;
    return true;
}

}  // namespace

int CompareCellText(const wgItem& a, const wgItem& b) {
    return QString::compare(a.GetText(), b.GetText(), Qt::CaseInsensitive);
}

// Numbers are compared by value, so "9" comes before "10", which text order would reverse. If
// either cell does not start with a number, both are compared as text.
int CompareCellNumber(const wgItem& a, const wgItem& b) {
    long long x = 0, y = 0;
    if (ReadLong(a.GetText(), x) && ReadLong(b.GetText(), y)) return x < y ? -1 : x > y ? 1 : 0;
    return CompareCellText(a, b);
}

wgGrid::wgGrid(QWidget* parent, unsigned style) : wgListCore(parent, style) {
    // The header is not inside the scrolled area, so it has to be told of each sideways move.
    connect(this, &wgListCore::horizontalScrolled, this, &wgGrid::ScrollHeader);
}

wgGrid::~wgGrid() {
    cells_.clear();
    columns_.clear();
    // The header is a child of the grid's parent, not of the grid, so Qt would not delete it along
    // with the grid.
    delete header_;
}

// ---- columns

int wgGrid::AddColumn(const wgColumnHeader& column) {
    const int old = GetColumnCount();
    // Runs from the last row up so that an insertion does not shift the places still to be filled.
    // With two columns and two rows, the nulls go in at 4 and then at 2, giving a0 a1 null b0 b1
    // null. The old column count must be used throughout, so columns_ grows only afterwards.
    for (int row = GetRowCount() - 1; row >= 0; --row) cells_.insert(cells_.begin() + (row + 1) * old, nullptr);
    columns_.push_back(column);
    AddHeaderButton(old);
    return old;
}

int wgGrid::AddColumn(const QString& title, int width, unsigned flags, int align) {
    return AddColumn(wgColumnHeader(title, width, flags, align));
}

void wgGrid::InsertColumn(int index, const wgColumnHeader& column) {
    const int old = GetColumnCount();
    index = std::clamp(index, 0, old);
    for (int row = GetRowCount() - 1; row >= 0; --row) cells_.insert(cells_.begin() + index + row * old, nullptr);
    columns_.insert(columns_.begin() + index, column);
    AddHeaderButton(index);
}

// Returns the number of columns left, which is the unchanged count when the index is out of range.
int wgGrid::DeleteColumn(int index) {
    const int count = GetColumnCount();
    if (index < 0 || index >= count) return count;
    // Erasing from the last row up keeps the earlier positions valid; count is the width of a row
    // before the removal.
    for (int row = GetRowCount() - 1; row >= 0; --row) cells_.erase(cells_.begin() + row * count + index);
    columns_.erase(columns_.begin() + index);
    if (header_) header_->DeleteButton(index);
    return GetColumnCount();
}

void wgGrid::DeleteAllColumns() {
    cells_.clear();
    columns_.clear();
    if (header_) header_->DeleteAllButtons();
    // Without columns the rows have no cells, so they go too.
    ResetContent();
}

// The pointer leads into columns_ and is valid only until a column is added, inserted or deleted.
// Changing the width through it updates neither the header nor the scroll extent.
wgColumnHeader* wgGrid::GetColumn(int index) {
    return index >= 0 && index < GetColumnCount() ? &columns_[size_t(index)] : nullptr;
}

// The sum of the first n widths is also the left edge of column n. A negative or too large n means
// the whole width.
int wgGrid::GetColumnsWidth(int n) const {
    if (n < 0 || n > GetColumnCount()) n = GetColumnCount();
    int width = 0;
    for (int i = 0; i < n; ++i) width += columns_[size_t(i)].width;
    return width;
}

// ---- header

int wgGrid::ButtonWidth(int column) const {
    int width = columns_[size_t(column)].width + (column == 0 ? 1 : 0);
    if (column == GetColumnCount() - 1 && header_) width = std::max(width, header_->width()) + 1;
    return width;
}

void wgGrid::AddHeaderButton(int column) {
    if (!header_ || column < 0 || column >= GetColumnCount()) return;
    header_->InsertButton(column, columns_[size_t(column)].title, ButtonWidth(column), headerHeight_ - 1);
    // The former last button loses its stretch; the ones after it follow.
    if (column == GetColumnCount() - 1 && column > 0)
        for (int i = column - 1; i < GetColumnCount(); ++i) UpdateHeaderButton(i);
}

void wgGrid::UpdateHeaderButton(int column) {
    if (!header_ || column < 0 || column >= GetColumnCount()) return;
    header_->SetButtonSize(column, ButtonWidth(column), headerHeight_ - 1);
}

bool wgGrid::CreateHeader(int firstCommandId, int height) {
    if (header_) DestroyHeader();
    // Set before the buttons are added, because AddHeaderButton takes their height from it; a
    // failed Create puts it back to 0.
    headerHeight_ = height;
    const QRect g = geometry();
    auto* header = new wgGridHeader(this);
    if (!header->Create(0, wgRect(g.x(), g.y(), g.x() + g.width(), g.y() + height - 1), parentWidget(),
                        firstCommandId)) {
        delete header;
        headerHeight_ = 0;
        return false;
    }
    header_ = header;
    for (int i = 0; i < GetColumnCount(); ++i) AddHeaderButton(i);
    // The grid gives up height pixels at its top. At y 20 and 100 high, a height of 20 puts the
    // bar at 20 and the grid at 40, 80 high.
    setGeometry(g.x(), g.y() + height, g.width(), std::max(0, g.height() - height));
    // The list may already be scrolled sideways when the bar appears.
    header_->ScrollButtons(-GetScrollPosX(), 0);
    return true;
}

void wgGrid::DestroyHeader() {
    if (!header_) return;
    const QRect g = geometry();
    // Hands the bar's space back to the grid, so it must run before headerHeight_ is cleared.
    setGeometry(g.x(), g.y() - headerHeight_, g.width(), g.height() + headerHeight_);
    delete header_;
    header_ = nullptr;
    headerHeight_ = 0;
}

void wgGrid::MoveGrid(int x, int y, int cx, int cy) {
    if (header_) {
        // The bar is resized first because ButtonWidth stretches the last button to the bar's new
        // width. The given area covers bar and grid together: 200 high with headerHeight_ 20
        // leaves the grid 180.
        header_->setGeometry(x, y, cx, headerHeight_ - 1);
        for (int i = 0; i < GetColumnCount(); ++i) UpdateHeaderButton(i);
        setGeometry(x, y + headerHeight_, cx, std::max(0, cy - headerHeight_));
        header_->show();
    } else {
        setGeometry(x, y, cx, cy);
    }
    show();
}

void wgGrid::ScrollHeader(int oldPos, int newPos) {
    // Scrolling from 0 to 30 moves the buttons by -30, to the left with the cells.
    if (header_) header_->ScrollButtons(oldPos - newPos, 0);
}

// ---- rows and cells

int wgGrid::AddRow() {
    // The cells are added before the list counts the new row, so a row counted by GetRowCount has
    // its slots.
    cells_.resize(cells_.size() + size_t(GetColumnCount()));
    return wgListCore::AddRow(nullptr);
}

void wgGrid::InsertRow(int row) {
    row = std::clamp(row, 0, GetRowCount());
    // Unique pointers cannot be copied, so the row of nulls is built aside and moved in.
    std::vector<std::unique_ptr<wgItem>> empty(static_cast<size_t>(GetColumnCount()));
    cells_.insert(cells_.begin() + row * GetColumnCount(), std::make_move_iterator(empty.begin()),
                  std::make_move_iterator(empty.end()));
    wgListCore::InsertRow(row, nullptr);
}

void wgGrid::DeleteRow(int row) {
    if (row < 0 || row >= GetRowCount()) return;
    const auto first = cells_.begin() + row * GetColumnCount();
    cells_.erase(first, first + GetColumnCount());
    wgListCore::DeleteRow(row);
    // The deleted row may have been the tallest, so the heights are measured anew.
    RecalcItemSizes();
}

void wgGrid::DeleteAllRows() {
    cells_.clear();
    ResetContent();
    RecalcItemSizes();
}

// Exchanges the item pointers, so the items themselves stay where they are in memory. The list's
// own rows are not exchanged; only their heights follow, and only in the variable-height style.
void wgGrid::SwapRows(int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= GetRowCount() || b >= GetRowCount()) return;
    for (int c = 0; c < GetColumnCount(); ++c) std::swap(cells_[size_t(GetCellIndex(a, c))], cells_[size_t(GetCellIndex(b, c))]);
    if (GetStyle() & LBS_OWNERDRAWVARIABLE) {
        // Both heights are read before either is set, or the second would be lost.
        const int ha = GetItemHeight(a), hb = GetItemHeight(b);
        if (ha != hb) {
            SetItemHeight(a, hb);
            SetItemHeight(b, ha);
        }
    }
}

void wgGrid::SetCell(int row, int column, const wgItem& item) {
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount()) return;
    std::unique_ptr<wgItem>& slot = cells_[size_t(GetCellIndex(row, column))];
    // The grid keeps a copy, and the item passed in stays the caller's. The item that was here is
    // destroyed, which ends any pointer GetCell gave out for it.
    slot = item.Clone();
    if (slot) UpdateItemSize(row, column, *slot);
}

wgItem* wgGrid::GetCell(int row, int column) const {
    // Out of range reads as unset rather than running off the array.
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount()) return nullptr;
    return cells_[size_t(GetCellIndex(row, column))].get();
}

void wgGrid::RedrawCell(int row, int column) {
    if (!GetCell(row, column)) return;
    wgRect r;
    GetCellRect(row, column, r);
    // GetCellRect ignores sideways scrolling, while the viewport is addressed in scrolled
    // coordinates.
    r.Offset(-GetScrollPosX(), 0);
    viewport()->repaint(r.ToQRect());
}

// On a bad row or column rect is left as it was, so the caller should have checked or preset it.
void wgGrid::GetCellRect(int row, int column, wgRect& rect) const {
    wgRect r;
    if (GetItemRect(row, r) == LB_ERR || column < 0 || column >= GetColumnCount()) return;
    r.left += GetColumnsWidth(column);
    // The right edge stops one pixel short, where the vertical line is drawn. A first column 50
    // wide has its right edge at 49, and the next starts at 50; the last column reaches at least
    // to the client's right edge.
    r.right = r.left + columns_[size_t(column)].width - 1;
    if (column == GetColumnCount() - 1) r.right = std::max(r.right, GetClientRect().right);
    rect = r;
}

bool wgGrid::CellFromPoint(int x, int y, int* row, int* column) const {
    int hitRow = -1;
    for (int i = 0; i < GetRowCount() && hitRow < 0; ++i) {
        wgRect r;
        if (GetItemRect(i, r) != LB_ERR && r.Contains(x, y)) hitRow = i;
    }
    if (hitRow < 0) return false;
    // Rows are found with the viewport x, columns with the x of the unscrolled content.
    x += GetScrollPosX();
    for (int c = 0; c < GetColumnCount(); ++c) {
        wgRect r;
        GetCellRect(hitRow, c, r);
        if (r.Contains(x, y)) {
            if (row) *row = hitRow;
            if (column) *column = c;
            return true;
        }
    }
    return false;
}

bool wgGrid::HitTest(int x, int y, wgHitTestInfo* info) {
    // Cleared first, so a miss leaves no old hit behind.
    if (info) info->Clear();
    int row = -1, column = -1;
    if (!CellFromPoint(x, y, &row, &column)) return false;
    // CellFromPoint took the viewport x and shifted only its own copy, so the same shift is made
    // here for the item's test.
    x += GetScrollPosX();
    wgItem* cell = GetCell(row, column);
    if (!cell) return false;
    wgRect r;
    GetCellRect(row, column, r);
    wgItemContext ctx(this, nullptr, &r, columns_[size_t(column)].align);
    int sub = -1;
    if (!cell->HitTest(ctx, x, y, sub)) return false;
    if (info) {
        wgItem* hit = cell;
        // In a combined item the hit is the part that was struck; otherwise it is the cell itself.
        if (auto* combine = dynamic_cast<wgItemCombine*>(cell); combine && sub != -1) hit = combine->GetItem(sub);
        info->Set(cell, hit, row, column, sub);
    }
    return true;
}

// ---- sizing

void wgGrid::UpdateItemSize(int row, int column, const wgItem& item) {
    if (GetStyle() & LBS_MULTICOLUMN) {
        RecalcItemSizes();
        return;
    }
    // Extent and height only grow here. With a height of 16, an item measuring 24 raises it to 24,
    // and a later one of 10 leaves it there; RecalcItemSizes is what lowers heights again.
    SetHorizontalExtent(std::max(GetHorizontalExtent(), GetColumnsWidth(-1)));
    if (GetStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        // Rows of the fixed style share one height, kept under row 0.
        if (!(GetStyle() & LBS_OWNERDRAWVARIABLE)) row = 0;
        wgItemContext ctx(this, nullptr, nullptr, TA_LEFT);
        const int height = const_cast<wgItem&>(item).Measure(ctx).cy;
        SetItemHeight(row, std::max(GetItemHeight(row), height));
    }
}

void wgGrid::RecalcItemSizes() {
    if (GetStyle() & LBS_MULTICOLUMN)
        SetColumnWidth(GetColumnsWidth(-1));
    else
        SetHorizontalExtent(std::max(GetHorizontalExtent(), GetColumnsWidth(-1)));
    wgItemContext ctx(this, nullptr, nullptr, TA_LEFT);
    const bool variable = GetStyle() & LBS_OWNERDRAWVARIABLE;
    int tallest = 0;
    // Rows measuring 16 and 24 keep their own heights in the variable style; otherwise both get
    // 24.
    for (int row = 0; row < GetRowCount(); ++row) {
        int rowHeight = 0;
        for (int c = 0; c < GetColumnCount(); ++c)
            if (wgItem* cell = GetCell(row, c)) rowHeight = std::max(rowHeight, cell->Measure(ctx).cy);
        if (variable) SetItemHeight(row, rowHeight);
        tallest = std::max(tallest, rowHeight);
    }
    if (!variable) SetItemHeight(0, tallest);
}

void wgGrid::AutoSizeColumn(int column, bool redraw) {
    if (GetRowCount() == 0 || column < 0 || column >= GetColumnCount()) return;
    int widest = 0;
    for (int row = 0; row < GetRowCount(); ++row) {
        wgItem* cell = GetCell(row, column);
        if (!cell) continue;
        wgRect r;
        GetCellRect(row, column, r);
        wgItemContext ctx(this, nullptr, &r, TA_LEFT);
        widest = std::max(widest, cell->Measure(ctx).cx);
    }
    // The width is replaced, not just raised, so a column whose cells are all unset shrinks to 0.
    // A grid without rows has returned above and keeps its widths.
    columns_[size_t(column)].width = widest;
    if (GetStyle() & LBS_MULTICOLUMN)
        SetColumnWidth(GetColumnsWidth(-1));
    else
        SetHorizontalExtent(GetColumnsWidth(-1));
    UpdateHeaderButton(column);
    if (redraw) {
        if (header_) header_->update();
        viewport()->update();
    }
}

void wgGrid::AutoSizeColumns(bool redraw) {
    for (int c = 0; c < GetColumnCount(); ++c) AutoSizeColumn(c, false);
    // Later columns moved as earlier ones changed width.
    for (int c = 0; c < GetColumnCount(); ++c) UpdateHeaderButton(c);
    if (redraw) {
        if (header_) header_->update();
        viewport()->update();
    }
}

void wgGrid::GetLogFont(LOGFONT* lf) const {
    if (lf) *lf = wgLogFontFromFont(font());
}

int wgGrid::CharsToPixels(int n) const { return n * fontMetrics().averageCharWidth(); }

int wgGrid::GetTextWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text); }

// ---- sorting

void wgGrid::SortByColumn(int index) {
    const wgColumnHeader* column = GetColumn(index);
    if (!column) return;
    bool sorted;
    // The flags are tried in this order, so a column marked for both text and number sorts as
    // text. Without a usable flag a click changes nothing.
    if (column->flags & WGCF_SORTTEXT)
        sorted = Sort(index, CompareCellText);
    else if (column->flags & WGCF_SORTNUMBER)
        sorted = Sort(index, CompareCellNumber);
    else if ((column->flags & WGCF_SORTCUSTOM) && compare_)
        sorted = Sort(index, compare_);
    else
        return;
    if (sorted) viewport()->update();
}

bool wgGrid::Sort(int column, wgCompareFunc compare) {
    const int rows = GetRowCount();
    if (rows < 2 || !compare || column < 0 || column >= GetColumnCount()) return false;
    // An unset cell sorts before every set one.
    auto less = [&](int a, int b) {
        const wgItem* x = GetCell(a, column);
        const wgItem* y = GetCell(b, column);
        // The comparison function is never given a null item, and two unset cells count as equal.
        if (!x || !y) return !x && y;
        return compare(*x, *y) < 0;
    };
    // Compares each pair of rows once, six times for four rows, and swaps through SwapRows so that
    // whole rows and their heights move. Rows that compare equal may change order: sorting 2a, 2b,
    // 1 gives 1, 2b, 2a.
    for (int i = 0; i < rows - 1; ++i)
        for (int j = i + 1; j < rows; ++j)
            if (less(j, i)) SwapRows(i, j);
    return true;
}

// ---- drawing

void wgGrid::DrawItem(const wgDrawItem& request) {
    // A negative item id carries no row, so only the focus rectangle is drawn.
    if (request.itemID < 0) {
        wgDrawFocusRect(request.hDC, request.rcItem);
        return;
    }
    // A request that reports nothing but a focus change draws no cells.
    if (!(request.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    wgPaintContext ctx(&request, TA_LEFT, 0);
    for (int c = 0; c < GetColumnCount(); ++c) {
        wgItem* cell = GetCell(request.itemID, c);
        if (!cell) continue;
        const wgColumnHeader& column = columns_[size_t(c)];
        // Masking the selected state makes such a column look unselected in a selected row.
        ctx.SetState((column.flags & WGCF_NOSELECT) ? request.itemState & ~ODS_SELECTED : request.itemState);
        wgRect r;
        GetCellRect(request.itemID, c, r);
        ctx.SetRect(&r);
        ctx.SetAlign(column.align);
        cell->Draw(ctx);
        // The lines belong to the cell's drawing, so an unset cell, skipped above, gets none.
        if (flags_ & WGGF_HLINES) request.hDC->fillRect(QRect(r.left, r.bottom - 1, r.Width() - 1, 1), Qt::black);
        if (flags_ & WGGF_VLINES) request.hDC->fillRect(QRect(r.right, r.top, 1, r.Height() - 1), Qt::black);
    }
}
