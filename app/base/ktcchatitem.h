// One chat line: a prefix cell (the author) followed by token cells. The
// line type lives in the flags word beside the author-hidden bit; a token's
// kind lives in its data word and a break before it in its flags. Wrapped
// lines hang indented by the prefix's width.
#pragma once

#include <QString>

#include <vector>

#include "widgets/wgitem.h"

class wgTextStyle;

class KTCChatItem : public wgItemCombine {
    SYS_DECLARE_DYNAMIC(KTCChatItem, wgItemCombine)

    // Line: the author is hidden. Sub-cell: a line break before it.
    static constexpr unsigned kHiddenOrBreak = 0x1000;

    KTCChatItem() = default;
    KTCChatItem(const KTCChatItem&) = default;

    std::unique_ptr<wgItem> Clone() const override { return std::make_unique<KTCChatItem>(*this); }
    void CopyFrom(const wgItem& other) override;
    int Draw(wgPaintContext& ctx) override;
    bool HitTest(wgItemContext& ctx, int x, int y, int& subIndex) override;
    wgSize Measure(wgItemContext& ctx) override;

    virtual void Build(const QString& author, const QString& text, int type, const wgTextStyle* textStyle,
                       const wgTextStyle* urlStyle);
    virtual void ShowAuthor(bool show);
    virtual bool IsAuthorShown() const { return !(flags & kHiddenOrBreak); }
    virtual QString GetAuthor() const { return author_; }
    virtual int GetType() const { return int(flags & ~kHiddenOrBreak); }
    // The line without its prefix.
    virtual QString GetMessageText() const;
    virtual int GetTokenKind(int index) const;
    virtual QString GetTokenText(int index) const;
    virtual wgSize Wrap(wgItemContext& ctx);
    virtual wgSize MeasureSingleLine(wgItemContext& ctx) { return wgItemCombine::Measure(ctx); }
    virtual void SetBreak(int index, bool on);
    virtual void ClearBreaks();
    virtual bool IsBreak(int index) const;
    virtual int GetLineCount() const;
    virtual wgRect GetLineRect(int line, const wgRect& bounds, int& first, int& count) const;

private:
    // The lines' size from every cell's measure.
    wgSize LinesSize(const std::vector<wgSize>& sizes) const;

    QString author_;
};
