/*
 * Measures, places, paints and compares the cells shown in lists and grids. The size from Measure
 * goes through the context's AlignRect to become the cell's place, so margins have to change in
 * Measure and Draw together. Draw returns the width used, which a composite adds up to find where
 * its next cell starts. Cells built from several parts change the shared context while drawing and
 * put it back before they return.
 */
#include "widgets/wgitem.h"

#include <QPainter>

#include <algorithm>

#include "widgets/wgbitmap.h"
#include "widgets/wgstylemap.h"

// ---- wgItem

int wgItem::Compare(const wgItem& other) const {
    return QString::compare(GetText(), other.GetText(), Qt::CaseSensitive);
}

// Measure is virtual, so derived cells get their place from here without overriding this. In
// bounds 0,0,100,20 a centred cell of 40 by 16 lands at 30,2,70,18.
wgRect wgItem::GetRect(wgItemContext& ctx) {
    const wgRect bounds = ctx.GetRect();
    const wgSize size = Measure(ctx);
    return ctx.AlignRect(wgRect(bounds.left, bounds.top, bounds.left + size.cx, bounds.top + size.cy));
}

bool wgItem::HitTest(wgItemContext& ctx, int x, int y, int& subIndex) {
    // A simple cell has no parts, so the index stays -1 even on a hit; a composite overrides this
    // to report one.
    subIndex = -1;
    return GetRect(ctx).Contains(x, y);
}

// ---- wgItemText

namespace {

// Plain left-to-right text is laid out glyph by glyph without kerning, as
// the platform's text output does; measure and draw both take this font,
// so they agree. The last one is kept: making a font anew is costly.
QFont Unshaped(const QFont& font) {
    // Never destroyed: fonts must not outlive the application at exit.
    static QFont& lastSource = *new QFont;
    static QFont& lastResult = *new QFont;
    static bool valid = false;
    // Fonts can compare equal and still differ in which attributes were set explicitly, so the
    // resolve mask is compared too.
    if (!valid || !(font == lastSource) || font.resolveMask() != lastSource.resolveMask()) {
        lastSource = font;
        lastResult = font;
        // The flag is added to the strategy the font already has, so its other preferences
        // survive.
        lastResult.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
        valid = true;
    }
    return lastResult;
}

// The style's font for one call, handed back when the call ends.
class StyleFont {
public:
    // The style's font is copied before ReleaseFont hands it back, so font_ stays usable after
    // that. Without a style, or with a style that has no font, the context's font is taken.
    StyleFont(const wgItemText& cell, const wgItemContext& ctx) : style_(cell.GetStyle()) {
        QFont* f = style_ ? style_->GetFont() : nullptr;
        font_ = f ? *f : ctx.GetFont();
        if (style_) style_->ReleaseFont(f);
        font_ = Unshaped(font_);
    }
    const QFont& Get() const { return font_; }

private:
    const wgTextStyle* style_;
    QFont font_;
};

// The height is the font's line height, not that of the glyphs, so an empty text still measures
// one line high.
wgSize TextExtent(const wgItemContext& ctx, const QFont& font, const QString& text) {
    const QFontMetrics fm = ctx.Metrics(font);
    return {fm.horizontalAdvance(text), fm.height()};
}

}  // namespace

wgItemText::wgItemText(const QString& text, const wgTextStyle* style) : text_(text) { SetStyle(style); }

// A source that is not a text cell is ignored and leaves this cell unchanged. The style goes over
// as its map id, so both cells then refer to the same entry.
void wgItemText::CopyFrom(const wgItem& other) {
    if (auto* o = dynamic_cast<const wgItemText*>(&other)) {
        CopyBase(*o);
        text_ = o->text_;
        styleId_ = o->styleId_;
    }
}

void wgItemText::SetStyle(const wgTextStyle* style) {
    styleId_ = style ? GetStyleMap()->SetStyle(*style) : -1;
}

wgTextStyle* wgItemText::GetStyle() const { return styleId_ == -1 ? nullptr : GetStyleMap()->GetStyle(styleId_); }

// Adds a margin of 2 pixels on each side: text of 30 by 14 gives 34 by 18. With neither painter
// nor window the size is zero.
wgSize wgItemText::Measure(wgItemContext& ctx) {
    if (!ctx.HasSurface()) return {};
    const StyleFont font(*this, ctx);
    const wgSize s = TextExtent(ctx, font.Get(), text_);
    return {s.cx + 4, s.cy + 4};
}

int wgItemText::Draw(wgPaintContext& ctx) {
    COLORREF color = wgGetSysColor(COLOR_WINDOWTEXT);
    const wgTextStyle* style = GetStyle();
    // The context's colours win over the style's, and the style's over the system text colour.
    if (ctx.GetDrawFlags() & WGDF_CONTEXTCOLORS)
        color = ctx.GetTextColor();
    else if (style)
        color = style->GetTextColor();
    if (!ctx.GetDC()) return 0;

    const StyleFont font(*this, ctx);
    const wgSize e = TextExtent(ctx, font.Get(), text_);
    // Worked out here rather than by calling Measure, which is virtual: for an image cell drawing
    // its text part it would add the picture's size.
    const wgSize s{e.cx + 4, e.cy + 4};
    wgRect t = ctx.AlignRect(wgRect(0, 0, s.cx, s.cy));
    const wgRect bounds = ctx.GetRect();
    const bool selected = ctx.IsSelected();
    // In frame mode the whole bounds are cleared and selection shows as an outline; otherwise only
    // the text's own rectangle is filled, in the highlight colour when selected.
    if (ctx.GetDrawFlags() & WGDF_FRAMESELECTION) {
        ctx.FillSolidRect(bounds, ctx.GetBkColor());
        ctx.DrawText(t.left + 2, t.top + 2, text_, font.Get(), color, bounds);
        if (selected) {
            t.right += 1;
            ctx.FrameRect(t, ctx.GetHighlightColor());
        }
    } else {
        ctx.FillSolidRect(t, selected ? ctx.GetHighlightColor() : ctx.GetBkColor());
        ctx.DrawText(t.left + 2, t.top + 2, text_, font.Get(), selected ? ctx.GetHighlightTextColor() : color,
                     bounds);
    }
    // The full width, even where the bounds cut the text off, so a composite can tell that it has
    // run out of room.
    return s.cx;
}

// ---- wgItemImage

wgItemImage::wgItemImage(int bitmapId, const QString& text) : wgItemText(text), bitmapId_(bitmapId) {}

// Copying from a plain text cell takes its text, style and flags but keeps this cell's bitmap.
void wgItemImage::CopyFrom(const wgItem& other) {
    wgItemText::CopyFrom(other);
    if (auto* o = dynamic_cast<const wgItemImage*>(&other)) bitmapId_ = o->bitmapId_;
}

// Nothing is cached: the bitmap is fetched again for every measure and draw. An id of -1 returns
// before the argument is touched.
bool wgItemImage::LoadImage(QImage& bitmap) const {
    if (bitmapId_ == -1) return false;
    bitmap = wgLoadResourceBitmap(bitmapId_);
    if (bitmap.isNull()) bitmap = wgLoadSystemBitmap(bitmapId_);
    return !bitmap.isNull();
}

// Widths add up and the larger height counts: text of 34 by 18 beside a 16 by 16 bitmap gives 54
// by 20. Hidden or empty text takes no room.
wgSize wgItemImage::Measure(wgItemContext& ctx) {
    wgSize s = TextShown() ? wgItemText::Measure(ctx) : wgSize{};
    QImage bitmap;
    if (LoadImage(bitmap)) {
        s.cx += bitmap.width() + 4;
        s.cy = std::max(s.cy, bitmap.height() + 4);
    }
    return s;
}

int wgItemImage::Draw(wgPaintContext& ctx) {
    if (!ctx.GetDC()) return 0;
    const bool shown = TextShown();
    const wgSize t = shown ? wgItemText::Measure(ctx) : wgSize{};
    QImage bitmap;
    const bool hasBitmap = LoadImage(bitmap);
    const wgSize b = hasBitmap ? wgSize{bitmap.width() + 4, bitmap.height() + 4} : wgSize{};
    const wgRect p = ctx.AlignRect(wgRect(0, 0, t.cx + b.cx, t.cy + b.cy));

    const int align = ctx.GetAlign();
    if (align == TA_CENTER || align == TA_RIGHT) ctx.SetAlign(TA_LEFT);
    int x = p.left;
    if (shown && (flags & WGIF_TEXTFIRST)) x += wgItemText::Draw(ctx);
    if (hasBitmap) {
        ctx.GetDC()->drawImage(x + 2, p.top + 2, bitmap);
        x += b.cx;
    }
    if (shown && !(flags & WGIF_TEXTFIRST)) {
        // The text draws into whatever rectangle the context holds, so that is narrowed to the
        // space right of the picture and put back afterwards.
        const wgRect saved = ctx.GetRect();
        const wgRect rest(x, p.top, p.right, p.bottom);
        ctx.SetRect(&rest);
        wgItemText::Draw(ctx);
        ctx.SetRect(&saved);
    }
    ctx.SetAlign(align);
    // Unlike the text cell's result, this width is already cut to the bounds.
    return p.Width();
}

// ---- wgItemCheck

wgItemCheck::wgItemCheck(int checkedId, int uncheckedId, const QString& text)
    : wgItemImage(uncheckedId, text), checkedId_(checkedId), uncheckedId_(uncheckedId) {}

void wgItemCheck::CopyFrom(const wgItem& other) {
    wgItemImage::CopyFrom(other);
    if (auto* o = dynamic_cast<const wgItemCheck*>(&other)) {
        state_ = o->state_;
        checkedId_ = o->checkedId_;
        uncheckedId_ = o->uncheckedId_;
    }
}

// The ids must be stored before SetCheck runs, since it picks the bitmap to show from them.
void wgItemCheck::SetBitmaps(int state, int checkedId, int uncheckedId) {
    checkedId_ = checkedId;
    uncheckedId_ = uncheckedId;
    SetCheck(state);
}

// Any state other than 0 shows the checked bitmap. bitmapId_ has to follow state_, because the
// inherited drawing looks only at bitmapId_.
void wgItemCheck::SetCheck(int state) {
    state_ = state;
    bitmapId_ = state ? checkedId_ : uncheckedId_;
}

// Measures with both bitmaps in turn and takes the larger size, so toggling the check does not
// move its neighbours. Bitmaps 16 and 20 wide without text give 24 in either state. bitmapId_ is
// borrowed for this and must be restored.
wgSize wgItemCheck::Measure(wgItemContext& ctx) {
    const int current = bitmapId_;
    bitmapId_ = checkedId_;
    const wgSize a = wgItemImage::Measure(ctx);
    bitmapId_ = uncheckedId_;
    const wgSize b = wgItemImage::Measure(ctx);
    bitmapId_ = current;
    return {std::max(a.cx, b.cx), std::max(a.cy, b.cy)};
}

int wgItemCheck::Draw(wgPaintContext& ctx) {
    const int used = wgItemImage::Draw(ctx);
    if (flags & WGIF_NOCHECKFRAME || !ctx.GetDC()) return used;
    // GetRect uses the Measure above, so the frame keeps its size whichever bitmap is showing.
    wgRect f = GetRect(ctx);
    f.Deflate(2);
    ctx.FrameRect(f, ctx.GetTextColor());
    return f.Width() + 4;
}

// ---- wgItemProgress

wgItemProgress::wgItemProgress(const wgRect& rect) : rect_(rect) {}

void wgItemProgress::CopyFrom(const wgItem& other) {
    wgItemText::CopyFrom(other);
    if (auto* o = dynamic_cast<const wgItemProgress*>(&other)) {
        rect_ = o->rect_;
        percent = o->percent;
    }
}

// Two progress cells compare by number, so 9 sorts before 10, which text order would reverse. The
// values are unsigned, so they are compared rather than subtracted, which could wrap. Against
// another kind of cell the texts decide.
int wgItemProgress::Compare(const wgItem& other) const {
    auto* o = dynamic_cast<const wgItemProgress*>(&other);
    if (!o) return wgItem::Compare(other);
    return percent < o->percent ? -1 : percent > o->percent ? 1 : 0;
}

int wgItemProgress::Draw(wgPaintContext& ctx) {
    if (!ctx.GetDC()) return 0;
    wgRect bar = rect_;
    bar.Deflate(2);
    // Alignment moves the bar into the context's bounds, so only the size of rect_ matters, not
    // its position.
    const wgRect r = ctx.AlignRect(bar);
    int filled = 0;
    if (percent == 0) {
        ctx.FillSolidRect(r, ctx.GetBkColor());
    } else {
        // Values over 100 draw as a full bar; percent itself is not changed. A bar 200 wide at 30
        // percent fills 60 pixels.
        const unsigned p = std::min(percent, 100u);
        filled = int(double(r.Width()) * p / 100.0);
        ctx.FillSolidRect(wgRect(r.left, r.top, r.left + filled, r.bottom), ctx.GetHighlightColor());
        if (p < 100) {
            ctx.FillSolidRect(wgRect(r.left + filled, r.top, r.right, r.bottom), ctx.GetBkColor());
            // A bar too low for blocks has a step of 0: no gaps then.
            const int step = r.Height() * 2 / 3;
            // Cuts gaps 2 pixels wide into the filled part to make blocks: a bar 15 high has a
            // step of 10, so 60 filled pixels get gaps at 10, 20, 30, 40 and 50. A full bar has
            // none.
            if (!(flags & WGIF_TEXTFIRST) && step > 0)
                for (int k = step; k < filled; k += step)
                    ctx.FillSolidRect(wgRect(r.left + k, r.top, r.left + k + 2, r.bottom), ctx.GetBkColor());
        }
    }
    if ((flags & WGIF_PERCENT) && !text_.isEmpty()) {
        const QFont font = ctx.GetFont();
        const QFontMetrics fm = ctx.Metrics(font);
        const int x = (r.left + r.right) / 2 - fm.horizontalAdvance(text_) / 2;
        const int y = (r.top + r.bottom - fm.height()) / 2;
        // The same text is drawn twice at the same place, clipped to the filled and then to the
        // unfilled part, so its colour changes exactly at the edge of the fill, even within a
        // letter.
        ctx.DrawText(x, y, text_, font, ctx.GetHighlightTextColor(),
                     wgRect(r.left, r.top, r.left + filled, r.bottom));
        ctx.DrawText(x, y, text_, font, ctx.GetTextColor(), wgRect(r.left + filled, r.top, r.right, r.bottom));
    }
    if (!(flags & WGIF_HIDETEXT)) ctx.FrameRect(r, ctx.GetTextColor());
    return rect_.Width();
}

// ---- wgItemCombine

wgItemCombine::wgItemCombine(const wgItemCombine& other) : wgItem(other) {
    // The cells are uniquely owned, so a copy needs clones. A cell whose Clone gives null is left
    // out, and the indexes after it move down.
    for (const auto& item : other.items_)
        if (auto c = item->Clone()) items_.push_back(std::move(c));
}

wgItemCombine& wgItemCombine::operator=(const wgItemCombine& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

void wgItemCombine::CopyFrom(const wgItem& other) {
    auto* o = dynamic_cast<const wgItemCombine*>(&other);
    // The self test is needed because clearing the list would destroy the source's cells before
    // they were cloned.
    if (!o || o == this) return;
    CopyBase(*o);
    items_.clear();
    for (const auto& item : o->items_)
        if (auto c = item->Clone()) items_.push_back(std::move(c));
}

// Joined without a separator. The inherited Compare works on this text, so "ab" with "c" equals
// "a" with "bc".
QString wgItemCombine::GetText() const {
    QString text;
    for (const auto& item : items_) text += item->GetText();
    return text;
}

// Returns -1, with nothing added, when the cell cannot be cloned.
int wgItemCombine::AddItem(const wgItem& item) {
    auto c = item.Clone();
    if (!c) return -1;
    items_.push_back(std::move(c));
    return int(items_.size()) - 1;
}

void wgItemCombine::InsertItem(int index, const wgItem& item) {
    auto c = item.Clone();
    if (!c) return;
    // An index out of range is moved to the nearest end: -3 inserts in front, a large one appends.
    index = std::clamp(index, 0, int(items_.size()));
    items_.insert(items_.begin() + index, std::move(c));
}

void wgItemCombine::DeleteItem(int index) {
    if (index >= 0 && index < int(items_.size())) items_.erase(items_.begin() + index);
}

wgItem* wgItemCombine::GetItem(int index) const {
    return index >= 0 && index < int(items_.size()) ? items_[size_t(index)].get() : nullptr;
}

wgSize wgItemCombine::Measure(wgItemContext& ctx) {
    wgSize s;
    for (const auto& item : items_) {
        const wgSize m = item->Measure(ctx);
        s.cx += m.cx;
        s.cy = std::max(s.cy, m.cy);
    }
    return s;
}

int wgItemCombine::Draw(wgPaintContext& ctx) {
    if (items_.empty() || !ctx.GetDC()) return 0;
    return DrawFramed(ctx, [&](const wgRect& p) {
        int x = p.left;
        for (const auto& item : items_) {
            x += item->Draw(ctx);
            // Stops once the row is full. With p from 0 to 40 and cells 30 and 20 wide, the second
            // gets 30 to 40, x becomes 50 and later cells are skipped.
            if (x >= p.right) break;
            const wgRect next(x, p.top, p.right, p.bottom);
            ctx.SetRect(&next);
        }
    });
}

int wgItemCombine::DrawFramed(wgPaintContext& ctx, const std::function<void(const wgRect&)>& cells) {
    // Must be taken before the alignment is forced to the left, or a centred or right-aligned
    // composite would lose its place.
    const wgRect p = GetRect(ctx);
    const wgRect savedRect = ctx.GetRect();
    const int savedAlign = ctx.GetAlign();
    const unsigned savedState = ctx.GetState();
    const unsigned savedFlags = ctx.GetDrawFlags();
    if (savedAlign == TA_CENTER || savedAlign == TA_RIGHT) ctx.SetAlign(TA_LEFT);
    const bool frame = savedFlags & WGDF_FRAMESELECTION;
    // The cells must not see the selection here, or each would draw its own frame inside the
    // common one.
    if ((savedState & ODS_SELECTED) && frame) ctx.SetState(savedState & ~ODS_SELECTED);
    cells(p);
    // An unselected composite is framed too, in the background colour, which wipes out a frame
    // left by an earlier selection.
    if (frame)
        ctx.FrameRect(wgRect(p.left, p.top, p.right + 1, p.bottom),
                      (savedState & ODS_SELECTED) ? ctx.GetHighlightColor() : ctx.GetBkColor());
    ctx.SetDrawFlags(savedFlags);
    ctx.SetState(savedState);
    ctx.SetAlign(savedAlign);
    ctx.SetRect(&savedRect);
    return p.Width();
}

// Walks the cells by their measured widths from the left edge: with widths 30 and 20 starting at
// 0, x = 35 gives index 1. The index names a direct child, even if that child is itself a
// composite.
bool wgItemCombine::HitTest(wgItemContext& ctx, int x, int y, int& subIndex) {
    const wgRect p = GetRect(ctx);
    subIndex = -1;
    int left = p.left;
    for (size_t i = 0; i < items_.size(); ++i) {
        const int right = left + items_[i]->Measure(ctx).cx;
        if (wgRect(left, p.top, right, p.bottom).Contains(x, y)) {
            subIndex = int(i);
            return true;
        }
        left = right;
    }
    return false;
}
