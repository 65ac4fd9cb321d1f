// The cells every list, grid and gauge holds: each measures, draws and
// hit-tests itself, compares itself with another and copies itself.
// Containers keep clones, never the caller's object.
#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/sysobj.h"
#include "widgets/wgitemcontext.h"
#include "widgets/wgrect.h"

class wgTextStyle;

// Display bits of a cell.
enum : unsigned {
    WGIF_HIDETEXT = 0x01,     // image/check: no text; progress: no frame
    WGIF_TEXTFIRST = 0x02,    // image/check: text left of image; progress: continuous bar
    WGIF_PERCENT = 0x04,      // progress: text centred in the bar
    WGIF_NOCHECKFRAME = 0x10, // check: no frame around the image
};

class wgItem : public sysObj {
    SYS_DECLARE_DYNAMIC(wgItem, sysObj)

    wgItem() = default;
    wgItem(const wgItem&) = default;
    wgItem& operator=(const wgItem&) = default;

    virtual std::unique_ptr<wgItem> Clone() const { return nullptr; }
    virtual void CopyFrom(const wgItem& other) {}
    virtual int Compare(const wgItem& other) const;
    virtual QString GetText() const { return {}; }
    // The width used.
    virtual int Draw(wgPaintContext& ctx) { return 0; }
    virtual bool HitTest(wgItemContext& ctx, int x, int y, int& subIndex);
    virtual wgSize Measure(wgItemContext& ctx) { return {}; }
    virtual wgRect GetRect(wgItemContext& ctx);

    void ShowText(bool show) { show ? flags &= ~WGIF_HIDETEXT : flags |= WGIF_HIDETEXT; }

    uint32_t data = 0;
    unsigned flags = 0;

protected:
    void CopyBase(const wgItem& other) {
        data = other.data;
        flags = other.flags;
    }
};

class wgItemText : public wgItem {
    SYS_DECLARE_DYNAMIC(wgItemText, wgItem)

    explicit wgItemText(const QString& text = {}, const wgTextStyle* style = nullptr);

    std::unique_ptr<wgItem> Clone() const override { return std::make_unique<wgItemText>(*this); }
    void CopyFrom(const wgItem& other) override;
    QString GetText() const override { return text_; }
    int Draw(wgPaintContext& ctx) override;
    wgSize Measure(wgItemContext& ctx) override;

    void SetText(const QString& text) { text_ = text; }
    // Stores a copy in the style map; null means no style.
    void SetStyle(const wgTextStyle* style);
    wgTextStyle* GetStyle() const;
    int GetStyleId() const { return styleId_; }

protected:
    QString text_;
    int styleId_ = -1;
};

class wgItemImage : public wgItemText {
    SYS_DECLARE_DYNAMIC(wgItemImage, wgItemText)

    explicit wgItemImage(int bitmapId = -1, const QString& text = {});

    std::unique_ptr<wgItem> Clone() const override { return std::make_unique<wgItemImage>(*this); }
    void CopyFrom(const wgItem& other) override;
    int Draw(wgPaintContext& ctx) override;
    wgSize Measure(wgItemContext& ctx) override;

    void SetBitmap(int id) { bitmapId_ = id; }
    int GetBitmap() const { return bitmapId_; }
    // The program's bitmap of the id, else the system's; false for -1.
    bool LoadImage(QImage& bitmap) const;

protected:
    bool TextShown() const { return !(flags & WGIF_HIDETEXT) && !text_.isEmpty(); }
    int bitmapId_;
};

class wgItemCheck : public wgItemImage {
    SYS_DECLARE_DYNAMIC(wgItemCheck, wgItemImage)

    wgItemCheck(int checkedId = -1, int uncheckedId = -1, const QString& text = {});

    std::unique_ptr<wgItem> Clone() const override { return std::make_unique<wgItemCheck>(*this); }
    void CopyFrom(const wgItem& other) override;
    int Draw(wgPaintContext& ctx) override;
    wgSize Measure(wgItemContext& ctx) override;

    void SetBitmaps(int state, int checkedId, int uncheckedId);
    void SetCheck(int state);
    int GetCheck() const { return state_; }
    void ShowFrame(bool show) { show ? flags &= ~WGIF_NOCHECKFRAME : flags |= WGIF_NOCHECKFRAME; }

private:
    int state_ = 0;
    int checkedId_;
    int uncheckedId_;
};

class wgItemProgress : public wgItemText {
    SYS_DECLARE_DYNAMIC(wgItemProgress, wgItemText)

    explicit wgItemProgress(const wgRect& rect = {});

    std::unique_ptr<wgItem> Clone() const override { return std::make_unique<wgItemProgress>(*this); }
    void CopyFrom(const wgItem& other) override;
    int Compare(const wgItem& other) const override;
    int Draw(wgPaintContext& ctx) override;
    wgSize Measure(wgItemContext& ctx) override { return rect_.Size(); }

    void SetRect(const wgRect& rect) { rect_ = rect; }
    const wgRect& GetBarRect() const { return rect_; }
    void ShowPercent(bool show) { show ? flags |= WGIF_PERCENT : flags &= ~WGIF_PERCENT; }

    unsigned percent = 0;

private:
    wgRect rect_;
};

class wgItemCombine : public wgItem {
    SYS_DECLARE_DYNAMIC(wgItemCombine, wgItem)

    wgItemCombine() = default;
    wgItemCombine(const wgItemCombine& other);
    wgItemCombine& operator=(const wgItemCombine& other);

    std::unique_ptr<wgItem> Clone() const override { return std::make_unique<wgItemCombine>(*this); }
    void CopyFrom(const wgItem& other) override;
    QString GetText() const override;
    int Draw(wgPaintContext& ctx) override;
    bool HitTest(wgItemContext& ctx, int x, int y, int& subIndex) override;
    wgSize Measure(wgItemContext& ctx) override;

    // A clone of the cell goes in; returns its index.
    virtual int AddItem(const wgItem& item);
    virtual void InsertItem(int index, const wgItem& item);
    virtual void DeleteItem(int index);
    virtual void DeleteAllItems() { items_.clear(); }
    virtual int GetItemCount() const { return int(items_.size()); }
    // Still owned by the composite; null out of range.
    virtual wgItem* GetItem(int index) const;

protected:
    // Draws the cells through `cells` (given the composite's rectangle)
    // with the context left-aligned and the selection framed rather than
    // filled, then frames and puts the context back; returns the width.
    int DrawFramed(wgPaintContext& ctx, const std::function<void(const wgRect&)>& cells);

private:
    std::vector<std::unique_ptr<wgItem>> items_;
};
