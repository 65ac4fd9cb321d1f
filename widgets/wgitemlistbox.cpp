/*
 * Stores a heap-allocated clone of each inserted cell behind its row's data pointer and turns the
 * cells' measures into row heights and a horizontal extent or column width. Insertion clones,
 * stores, then measures; removal deletes the clone, drops the row and measures what is left.
 * Painting and hit tests look up the row's cell and hand the work to it. A row with a null pointer
 * is passed over in measuring, painting and hit testing.
 */
#include "widgets/wgitemlistbox.h"

#include <algorithm>

wgItemListBox::wgItemListBox(QWidget* parent, unsigned style) : wgListCore(parent, style) {}

wgItemListBox::~wgItemListBox() { RemoveAllItems(); }

int wgItemListBox::AddItem(const wgItem& item) { return InsertItem(-1, item); }

int wgItemListBox::InsertItem(int row, const wgItem& item) {
    std::unique_ptr<wgItem> clone = item.Clone();
    if (!clone) return LB_ERR;
    const int index = InsertRow(row, clone.get());
    if (index == LB_ERR) return LB_ERR;
    // The row takes ownership only once it exists; when InsertRow refuses the index, the
    // unique_ptr still holds the clone and frees it.
    wgItem* cell = clone.release();
    UpdateItemSize(index, *cell);
    return index;
}

int wgItemListBox::RemoveItem(int row) {
    delete GetItem(row);
    // Cleared so that the row never holds a dangling pointer while it is being removed. For a row
    // out of range GetItem gives null, the delete does nothing and DeleteRow returns LB_ERR.
    SetItemDataPtr(row, nullptr);
    const int result = DeleteRow(row);
    RecalcItemSizes();
    return result;
}

void wgItemListBox::RemoveAllItems() {
    for (int i = 0; i < GetCount(); ++i) delete GetItem(i);
    ResetContent();
    RecalcItemSizes();
}

wgItem* wgItemListBox::GetItem(int row) const { return static_cast<wgItem*>(GetItemDataPtr(row)); }

QString wgItemListBox::GetItemText(int row) const {
    const wgItem* cell = GetItem(row);
    return cell ? cell->GetText() : QString();
}

int wgItemListBox::RowFromPoint(int x, int y) const { return RowAtContentPoint(x, y); }

bool wgItemListBox::HitTest(int x, int y, wgHitTestInfo* info) {
    if (info) info->Clear();
    const int row = RowFromPoint(x, y);
    if (row < 0) return false;
    wgItem* cell = GetItem(row);
    if (!cell) return false;
    x += GetScrollPosX();
    wgRect r;
    GetItemRect(row, r);
    wgItemContext ctx(this, nullptr, &r, TA_LEFT);
    // Stays -1 unless the cell reports a part; for a combined cell, that index picks the inner
    // cell stored in the info.
    int sub = -1;
    const bool hit = cell->HitTest(ctx, x, y, sub);
    if (hit && info) {
        wgItem* hitCell = cell;
        if (auto* combine = dynamic_cast<wgItemCombine*>(cell); combine && sub != -1) hitCell = combine->GetItem(sub);
        info->Set(cell, hitCell, row, 0, sub);
    }
    return hit;
}

void wgItemListBox::GetLogFont(LOGFONT* lf) const {
    if (lf) *lf = wgLogFontFromFont(font());
}

// Sizes only grow here: with an extent of 120, a cell 90 wide changes nothing. Shrinking needs
// RecalcItemSizes, which measures every cell again.
void wgItemListBox::UpdateItemSize(int row, const wgItem& item) {
    if (GetStyle() & LBS_MULTICOLUMN) {
        RecalcItemSizes();
        return;
    }
    wgItemContext ctx(this, nullptr, nullptr, TA_LEFT);
    const wgSize size = const_cast<wgItem&>(item).Measure(ctx);
    SetHorizontalExtent(std::max(GetHorizontalExtent(), size.cx));
    if (GetStyle() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        if (!(GetStyle() & LBS_OWNERDRAWVARIABLE)) row = 0;
        SetItemHeight(row, std::max(GetItemHeight(row), size.cy));
    }
}

void wgItemListBox::RecalcItemSizes() {
    wgItemContext ctx(this, nullptr, nullptr, TA_LEFT);
    const bool variable = GetStyle() & LBS_OWNERDRAWVARIABLE;
    int width = 0;
    int height = 0;
    for (int i = 0; i < GetCount(); ++i) {
        wgItem* cell = GetItem(i);
        if (!cell) continue;
        const wgSize size = cell->Measure(ctx);
        width = std::max(width, size.cx);
        height = std::max(height, size.cy);
        if (variable) SetItemHeight(i, size.cy);
    }
    if (GetStyle() & LBS_MULTICOLUMN)
        SetColumnWidth(width);
    else
        SetHorizontalExtent(width);
    // With no cells left this sets the common height to 0, so code dividing by it must check
    // first.
    if (!variable) SetItemHeight(0, height);
}

void wgItemListBox::DrawItem(const wgDrawItem& request) {
    if (request.itemID < 0) {
        wgDrawFocusRect(request.hDC, request.rcItem);
        return;
    }
    // A request for a focus change alone draws nothing.
    if (!(request.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    wgPaintContext ctx(&request, TA_LEFT, (flags_ & WGLB_FRAMESELECTION) ? unsigned(WGDF_FRAMESELECTION) : 0u);
    if (wgItem* cell = static_cast<wgItem*>(request.itemData)) {
        cell->Draw(ctx);
        if (request.itemState & ODS_FOCUS) wgDrawFocusRect(request.hDC, request.rcItem);
    }
}

int wgItemListBox::CompareItem(int a, int b) const {
    if (a < 0 && b < 0) return 0;
    const wgItem* x = GetItem(a);
    const wgItem* y = GetItem(b);
    if (!x || !y) return 0;
    return x->Compare(*y);
}
