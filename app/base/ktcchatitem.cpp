/*
 * Builds, wraps, measures, draws and hit-tests one chat row made of a prefix cell and token cells.
 * Build fills the cells from the parser's tokens, then Wrap marks breaks in the cells' flags.
 * Measure, GetLineRect, Draw and HitTest all derive the lines from those marks, so they agree only
 * as long as the marks stay put between them. Adding or replacing cells calls for a new Wrap.
 */
#include "app/base/ktcchatitem.h"

#include <algorithm>
#include <vector>

#include "app/base/ktcstringparser.h"
#include "foundation/apptexts.h"
#include "widgets/wgstylemap.h"

void KTCChatItem::CopyFrom(const wgItem& other) {
    wgItemCombine::CopyFrom(other);
    // The author is taken over only from another chat row; a different kind of item leaves it
    // unchanged.
    if (auto* o = dynamic_cast<const KTCChatItem*>(&other)) author_ = o->author_;
}

void KTCChatItem::Build(const QString& author, const QString& text, int type, const wgTextStyle* textStyle,
                        const wgTextStyle* urlStyle) {
    author_ = author;
    // The type replaces every bit but the author-hidden one, which survives a rebuild. Type 3 on a
    // row with a hidden author gives 0x1003.
    flags = (unsigned(type) & ~kHiddenOrBreak) | (flags & kHiddenOrBreak);
    DeleteAllItems();
    // Empty text leaves a row without cells, although its author and type are set.
    if (text.isEmpty()) return;
    QString prefix;
    if (type == 2) prefix = QString::fromLatin1(FindAppString(15043)) + u' ';
    if (type == 3) prefix = QString::fromLatin1(FindAppString(15044)) + u' ';
    prefix += author + QStringLiteral(" : ");
    // The prefix is always cell 0 and the tokens start at 1. GetMessageText, Wrap and the indent
    // in Draw and HitTest rely on this.
    wgItemText head(prefix, textStyle);
    head.data = kTokenPlain;
    AddItem(head);

    KTCStringParser parser(text);
    QString token;
    int bitmapId = -1;
    for (int kind; (kind = parser.NextToken(token, bitmapId)) != -1;) {
        if (kind == kTokenEmoticon) {
            wgItemImage face(bitmapId, token);
            face.ShowText(false);
            face.data = uint32_t(kind);
            AddItem(face);
        } else {
            wgItemText cell(token, kind == kTokenAddress ? urlStyle : textStyle);
            cell.data = uint32_t(kind);
            AddItem(cell);
        }
    }
}

void KTCChatItem::ShowAuthor(bool show) { show ? flags &= ~kHiddenOrBreak : flags |= kHiddenOrBreak; }

QString KTCChatItem::GetMessageText() const {
    QString text;
    for (int i = 1; i < GetItemCount(); ++i) text += GetItem(i)->GetText();
    return text;
}

int KTCChatItem::GetTokenKind(int index) const {
    const wgItem* cell = GetItem(index);
    return cell ? int(cell->data) : -1;
}

QString KTCChatItem::GetTokenText(int index) const {
    const wgItem* cell = GetItem(index);
    return cell ? cell->GetText() : QString();
}

void KTCChatItem::SetBreak(int index, bool on) {
    if (wgItem* cell = GetItem(index)) on ? cell->flags |= kHiddenOrBreak : cell->flags &= ~kHiddenOrBreak;
}

void KTCChatItem::ClearBreaks() {
    for (int i = 0; i < GetItemCount(); ++i) SetBreak(i, false);
}

bool KTCChatItem::IsBreak(int index) const {
    const wgItem* cell = GetItem(index);
    return cell && (cell->flags & kHiddenOrBreak);
}

// The result is at least 1, even without cells, so GetLineRect can divide by it.
int KTCChatItem::GetLineCount() const {
    int n = 1;
    for (int i = 0; i < GetItemCount(); ++i) n += IsBreak(i) ? 1 : 0;
    return n;
}

wgRect KTCChatItem::GetLineRect(int line, const wgRect& bounds, int& first, int& count) const {
    const int n = GetLineCount();
    const int h = (bounds.bottom - bounds.top) / n;
    first = 0;
    if (line > 0) {
        int seen = 0;
        first = GetItemCount();
        for (int i = 0; i < GetItemCount(); ++i)
            if (IsBreak(i) && ++seen == line) {
                first = i;
                break;
            }
    }
    count = first < GetItemCount() ? 1 : 0;
    while (first + count < GetItemCount() && !IsBreak(first + count)) ++count;
    return wgRect(bounds.left, bounds.top + line * h, bounds.right, bounds.top + line * h + h);
}

// Fills lines greedily, each later one starting after the prefix's width. With 100 available, a
// prefix of 30 and tokens of 40, 50 and 20, the sum reaches 70, then 120, so the second token
// breaks and the sum restarts at 80. The third brings it to exactly 100 and still fits.
wgSize KTCChatItem::Wrap(wgItemContext& ctx) {
    ClearBreaks();
    // Each cell is measured once; the size follows from the same widths.
    const int n = GetItemCount();
    std::vector<wgSize> sizes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) sizes[size_t(i)] = GetItem(i)->Measure(ctx);
    if (n > 2) {
        const int avail = ctx.GetRect().Width();
        const int first = sizes[0].cx;
        int acc = first;
        for (int i = 1; i < n; ++i) {
            const int w = sizes[size_t(i)].cx;
            acc += w;
            // The first token never breaks away from the prefix, however wide it is. A wide later
            // token gets a line of its own and may run past the edge.
            if (acc > avail && i != 1) {
                SetBreak(i, true);
                acc = first + w;
            }
        }
    }
    return LinesSize(sizes);
}

// Takes the widest line, indent included, and adds up the tallest cell of each line.
wgSize KTCChatItem::LinesSize(const std::vector<wgSize>& sizes) const {
    if (sizes.empty()) return {};
    const int prefix = sizes[0].cx;
    wgSize size;
    int width = 0, height = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0 && IsBreak(int(i))) {
            size.cx = std::max(size.cx, width);
            size.cy += height;
            width = prefix;
            height = 0;
        }
        width += sizes[i].cx;
        height = std::max(height, sizes[i].cy);
    }
    size.cx = std::max(size.cx, width);
    size.cy += height;
    return size;
}

wgSize KTCChatItem::Measure(wgItemContext& ctx) {
    std::vector<wgSize> sizes(static_cast<size_t>(GetItemCount()));
    for (int i = 0; i < GetItemCount(); ++i) sizes[size_t(i)] = GetItem(i)->Measure(ctx);
    return LinesSize(sizes);
}

int KTCChatItem::Draw(wgPaintContext& ctx) {
    if (GetItemCount() == 0 || !ctx.GetDC()) return 0;
    return DrawFramed(ctx, [&](const wgRect& p) {
        int indent = 0;
        bool indentKnown = false;
        const int lines = GetLineCount();
        for (int line = 0; line < lines; ++line) {
            int first = 0, count = 0;
            const wgRect l = GetLineRect(line, p, first, count);
            int x = l.left + indent;
            wgRect r(x, l.top, l.right, l.bottom);
            ctx.SetRect(&r);
            for (int i = first; i < first + count; ++i) {
                wgItem* cell = GetItem(i);
                // A hidden author still takes its room, so one author's texts align.
                const int w = (i == 0 && !IsAuthorShown()) ? cell->Measure(ctx).cx : cell->Draw(ctx);
                if (!indentKnown) indent = w, indentKnown = true;
                x += w;
                // Cells that would start beyond the right edge are not drawn.
                if (x >= l.right) break;
                r = wgRect(x, l.top, l.right, l.bottom);
                ctx.SetRect(&r);
            }
        }
    });
}

// Walks the same line rectangles and widths as Draw. Ranges exclude their right and bottom edges,
// so a point between two neighbouring cells belongs to just one of them. A hidden author still
// occupies its place here and can be hit as cell 0.
bool KTCChatItem::HitTest(wgItemContext& ctx, int x, int y, int& subIndex) {
    subIndex = -1;
    if (GetItemCount() == 0) return false;
    const wgRect p = GetRect(ctx);
    const int prefix = GetItem(0)->Measure(ctx).cx;
    const int lines = GetLineCount();
    for (int line = 0; line < lines; ++line) {
        int first = 0, count = 0;
        const wgRect l = GetLineRect(line, p, first, count);
        if (y < l.top || y >= l.bottom) continue;
        int left = l.left + (line > 0 ? prefix : 0);
        for (int i = first; i < first + count; ++i) {
            const int right = left + GetItem(i)->Measure(ctx).cx;
            if (x >= left && x < right) {
                subIndex = i;
                return true;
            }
            left = right;
        }
        return false;
    }
    return false;
}
