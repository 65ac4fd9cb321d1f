// A list whose rows are cells: the control owns a clone of every cell,
// sizes rows from the cells' measures and lets each cell draw its row.
#pragma once

#include <QString>

#include "widgets/wgitem.h"
#include "widgets/wglistcore.h"

class wgItemListBox : public wgListCore {
    Q_OBJECT

public:
    // Row flag: a selected row is framed instead of filled.
    enum : unsigned { WGLB_FRAMESELECTION = 0x1 };

    explicit wgItemListBox(QWidget* parent = nullptr, unsigned style = LBS_OWNERDRAWFIXED);
    ~wgItemListBox() override;

    virtual void SetFlags(unsigned flags) { flags_ = flags; }
    virtual unsigned GetFlags() const { return flags_; }
    virtual int AddItem(const wgItem& item);
    virtual int InsertItem(int row, const wgItem& item);
    virtual int RemoveItem(int row);
    virtual void RemoveAllItems();
    virtual wgItem* GetItem(int row) const;
    virtual QString GetItemText(int row) const;
    virtual bool HitTest(int x, int y, wgHitTestInfo* info);
    virtual int RowFromPoint(int x, int y) const;
    virtual void GetLogFont(LOGFONT* lf) const;
    virtual void RecalcItemSizes();
    virtual void UpdateItemSize(int row, const wgItem& item);

protected:
    void DrawItem(const wgDrawItem& request) override;
    int CompareItem(int a, int b) const override;

private:
    unsigned flags_ = 0;
};
