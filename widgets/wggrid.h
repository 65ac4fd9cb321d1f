// A list of rows of cells under columns with titles, widths, alignments
// and sort flags, with an optional bar of header buttons that sorts by a
// column when clicked and scrolls sideways with the rows.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "widgets/wgheader.h"
#include "widgets/wgitem.h"
#include "widgets/wglistcore.h"

// Column flags. The three sort flags choose what SortByColumn compares with; WGCF_NOSELECT affects
// drawing only.
enum : unsigned {
    WGCF_NOSELECT = 0x1,
    WGCF_SORTTEXT = 0x4,
    WGCF_SORTNUMBER = 0x8,
    WGCF_SORTCUSTOM = 0x10,
};

class wgColumnHeader {
public:
    wgColumnHeader(const QString& title_ = {}, int width_ = 0, unsigned flags_ = 0, int align_ = TA_LEFT)
        : title(title_), width(width_), flags(flags_), align(align_) {}
    QString title;
    // In pixels, including the one at the right that is left for the vertical line.
    int width;
    unsigned flags;
    int align;
};

using wgCompareFunc = int (*)(const wgItem& a, const wgItem& b);
// Comparison functions return a negative number, zero or a positive one, and Sort puts the row
// with the negative result first.
int CompareCellText(const wgItem& a, const wgItem& b);
int CompareCellNumber(const wgItem& a, const wgItem& b);

class wgGrid : public wgListCore {
    Q_OBJECT

public:
    // Grid flags for the lines drawn along the bottom and right of set cells.
    enum : unsigned { WGGF_HLINES = 0x1, WGGF_VLINES = 0x2 };

    // The style decides how heights work: one for all rows by default, or one per row with
    // LBS_OWNERDRAWVARIABLE.
    explicit wgGrid(QWidget* parent = nullptr, unsigned style = LBS_OWNERDRAWFIXED);
    ~wgGrid() override;

    void SetFlags(unsigned flags) { flags_ = flags; }
    unsigned GetFlags() const { return flags_; }
    // For columns that sort with the grid's own function.
    void SetCompareFunction(wgCompareFunc compare) { compare_ = compare; }

    virtual int GetColumnCount() const { return int(columns_.size()); }
    virtual int AddColumn(const wgColumnHeader& column);
    int AddColumn(const QString& title, int width, unsigned flags, int align);
    virtual void InsertColumn(int index, const wgColumnHeader& column);
    virtual int DeleteColumn(int index);
    virtual void DeleteAllColumns();
    virtual wgColumnHeader* GetColumn(int index);
    // The height is taken from the grid's own area. An existing header is replaced, and a grid
    // without a parent widget gets none.
    virtual bool CreateHeader(int firstCommandId, int height);
    virtual void DestroyHeader();
    virtual void MoveGrid(int x, int y, int cx, int cy);
    virtual void SortByColumn(int index);
    virtual int GetRowCount() const { return GetCount(); }
    virtual int AddRow();
    virtual void InsertRow(int row);
    virtual void DeleteRow(int row);
    virtual void DeleteAllRows();
    virtual void RemoveAll() { DeleteAllRows(); }
    virtual void SwapRows(int a, int b);
    virtual void SetCell(int row, int column, const wgItem& item);
    // The item stays the grid's. The pointer lasts until the cell is set again or its row or
    // column is deleted; after SwapRows it belongs to the other row.
    virtual wgItem* GetCell(int row, int column) const;
    virtual void RedrawCell(int row, int column);
    virtual void GetCellRect(int row, int column, wgRect& rect) const;
    virtual bool HitTest(int x, int y, wgHitTestInfo* info);
    virtual bool CellFromPoint(int x, int y, int* row, int* column) const;
    virtual void AutoSizeColumn(int column, bool redraw);
    virtual void AutoSizeColumns(bool redraw);
    virtual void GetLogFont(LOGFONT* lf) const;
    // Cells lie row after row: with three columns, row 2 and column 1 give 7.
    virtual int GetCellIndex(int row, int column) const { return row * GetColumnCount() + column; }
    virtual void RecalcItemSizes();
    virtual void UpdateItemSize(int row, int column, const wgItem& item);
    virtual int GetColumnsWidth(int n) const;
    virtual void AddHeaderButton(int column);
    virtual void UpdateHeaderButton(int column);
    virtual bool Sort(int column, wgCompareFunc compare);

    int CharsToPixels(int n) const;
    int GetTextWidth(const QString& text) const;
    wgGridHeader* GetHeader() const { return header_; }
    int GetHeaderHeight() const { return headerHeight_; }

protected:
    void DrawItem(const wgDrawItem& request) override;

private:
    int ButtonWidth(int column) const;
    void ScrollHeader(int oldPos, int newPos);

    unsigned flags_ = 0;
    std::vector<wgColumnHeader> columns_;
    // Holds rows times columns entries, null where a cell is unset.
    std::vector<std::unique_ptr<wgItem>> cells_;
    // Null while there is no header, and headerHeight_ is then 0.
    wgGridHeader* header_ = nullptr;
    int headerHeight_ = 0;
    // Used only by columns flagged WGCF_SORTCUSTOM, which do not sort while it is null.
    wgCompareFunc compare_ = nullptr;
};
