/*
 * Keeps a chat history as rows of an owner-drawn list and turns mouse input into the hooks that
 * the concrete pane fills. Text enters through AddLine, which splits it at line ends, builds and
 * wraps one KTCChatItem per piece and hands it to the list. Colours and fonts come from
 * GetTextStyle and GetUrlStyle for new rows, while ApplyStyles changes the styles already stored.
 * WrapAll works out the breaks again whenever the width or the address font changes. Pointer
 * handling goes through GetUrlAtPoint, which maps a position to an address cell, so the hand
 * cursor, the click and the double click agree on what an address is.
 */
#include "app/base/ktcchatbox.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

#include "app/base/chatcolors.h"
#include "app/base/ktcchatitem.h"
#include "app/base/ktcstringparser.h"

KTCChatBox::KTCChatBox(QWidget* parent) : wgItemListBox(parent, LBS_OWNERDRAWVARIABLE | LBS_EXTENDEDSEL) {
    SetFlags(WGLB_FRAMESELECTION);
    // Menus open on the right button's release, not on its press.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The pointer becomes a hand over an address.
    viewport()->setMouseTracking(true);
    RegisterChatBitmaps();
}

// Gives null for a row that is not a KTCChatItem, so callers test the result before using it.
KTCChatItem* KTCChatBox::GetLine(int row) const { return dynamic_cast<KTCChatItem*>(GetItem(row)); }

// The horizontal extent can only grow here, because one row says nothing about the width of the
// others; RecalcItemSizes and WrapAll start from zero and can shrink it. The extra pixel of height
// must match in all three places, or rows change height depending on which one ran last.
void KTCChatBox::UpdateItemSize(int row, const wgItem& item) {
    wgItemContext ctx(this, nullptr, nullptr, TA_LEFT);
    const wgSize size = const_cast<wgItem&>(item).Measure(ctx);
    SetHorizontalExtent(std::max(GetHorizontalExtent(), size.cx));
    SetItemHeight(row, size.cy + 1);
}

// Measures the rows with the breaks they already have; finding new breaks is the job of WrapAll.
void KTCChatBox::RecalcItemSizes() {
    wgItemContext ctx(this, nullptr, nullptr, TA_LEFT);
    int width = 0;
    for (int i = 0; i < GetCount(); ++i) {
        wgItem* cell = GetItem(i);
        if (!cell) continue;
        const wgSize size = cell->Measure(ctx);
        width = std::max(width, size.cx);
        SetItemHeight(i, size.cy + 1);
    }
    SetHorizontalExtent(width);
}

// CR and LF each end a piece and empty pieces are dropped. For "a\r\nb" the first piece is "a",
// the search resumes at the LF and finds an empty piece, then "b" follows: two rows, no blank one
// between them.
void KTCChatBox::AddLine(const QString& author, const QString& text, int type) {
    if (text.isEmpty()) return;
    wgTextStyle s(kStyleOthers, 0), u(kStyleUrl, 0);
    GetTextStyle(s, type, author);
    GetUrlStyle(u);
    wgItemContext ctx(this, nullptr, nullptr, TA_LEFT);
    qsizetype from = 0;
    const qsizetype n = text.size();
    while (from < n) {
        qsizetype to = from;
        while (to < n && text[to] != u'\r' && text[to] != u'\n') ++to;
        if (to > from) {
            KTCChatItem line;
            line.Build(author, text.mid(from, to - from), type, &s, &u);
            // The author is hidden when the previous row had the same author and type. The later
            // rows of one message with several lines therefore hide it too.
            line.ShowAuthor(!(author == lastAuthor_ && type == lastType_));
            lastAuthor_ = author;
            lastType_ = type;
            OnLogLine(line.GetText());
            // Measure honours breaks but does not set them, so the row has to be wrapped before it
            // goes into the list.
            line.Wrap(ctx);
            AddItem(line);
        }
        from = to + 1;
    }
}

void KTCChatBox::AddLineAndScroll(const QString& author, const QString& text, int type) {
    AddLine(author, text, type);
    if (GetCount() > 0) SetTopIndex(GetCount() - 1);
}

void KTCChatBox::Clear() {
    RemoveAllItems();
    viewport()->update();
    // Forgetting the last author and type makes the first row after a clear show its author again.
    lastAuthor_.clear();
    lastType_ = -1;
}

void KTCChatBox::CopySelection() {
    std::vector<int> rows;
    GetSelectedRows(rows);
    // With nothing selected the clipboard keeps its content.
    if (rows.empty()) return;
    QString text;
    for (int row : rows) text += GetItemText(row) + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text);
}

namespace {

// Takes face and size from the base font and the rest from the bits: 1 bold, 2 italic, 4
// underlined, 8 struck out. A value of 5 gives a bold, underlined address.
void SetUrlFont(wgTextStyle& style, const LOGFONT& base, int bits) {
    LOGFONT lf = base;
    lf.lfWeight = (bits & 1) ? 700 : 400;
    lf.lfItalic = (bits & 2) ? 1 : 0;
    lf.lfUnderline = (bits & 4) ? 1 : 0;
    lf.lfStrikeOut = (bits & 8) ? 1 : 0;
    style.SetLogFont(lf);
}

}  // namespace

// Changes the styles inside the map, and ids the map lacks are skipped. The styles that
// GetUserStyle supplies for single members are not among them.
void KTCChatBox::ApplyStyles() {
    const ChatColors& colors = GetChatColors();
    wgStyleMap* map = GetStyleMap();
    const std::pair<int, COLORREF> fixed[] = {{kStyleOthers, colors.othersPublic},
                                              {kStyleOwn, colors.ownPublic},
                                              {kStylePrivateIn, colors.othersPrivate},
                                              {kStylePrivateOut, colors.ownPrivate}};
    for (const auto& [id, color] : fixed)
        if (wgTextStyle* style = map->GetStyle(id)) style->SetTextColor(color);
    if (wgTextStyle* style = map->GetStyle(kStyleUrl)) {
        style->SetTextColor(colors.url);
        LOGFONT lf;
        GetLogFont(&lf);
        SetUrlFont(*style, lf, colors.urlStyle);
    }
    // A bolder address font changes the widths, so the lines wrap anew.
    WrapAll();
    viewport()->update();
}

void KTCChatBox::GetTextStyle(wgTextStyle& out, int type, const QString& author) {
    const ChatColors& colors = GetChatColors();
    if (type == 0 || type == 1) {
        // A member's own style wins for the public types 0 and 1 only; private lines keep their
        // fixed colours whoever wrote them.
        if (const wgTextStyle* user = GetUserStyle(author)) {
            out = *user;
            return;
        }
        out = type == 1 ? wgTextStyle(kStyleOwn, colors.ownPublic) : wgTextStyle(kStyleOthers, colors.othersPublic);
    } else if (type == 2) {
        out = wgTextStyle(kStylePrivateIn, colors.othersPrivate);
    } else if (type == 3) {
        out = wgTextStyle(kStylePrivateOut, colors.ownPrivate);
    } else {
        out = wgTextStyle(kStyleOthers, colors.othersPublic);
    }
}

void KTCChatBox::GetUrlStyle(wgTextStyle& out) {
    const ChatColors& colors = GetChatColors();
    out = wgTextStyle(kStyleUrl, colors.url);
    LOGFONT lf;
    GetLogFont(&lf);
    SetUrlFont(out, lf, colors.urlStyle);
}

// A list with extended selection tracks its current row by the caret, the other kind by its single
// selection. An index outside the rows becomes -1, so callers need only one test.
int KTCChatBox::GetCurrentRow() const {
    const int row = (GetStyle() & LBS_EXTENDEDSEL) ? GetCaretIndex() : GetCurSel();
    return row < 0 || row >= GetCount() ? -1 : row;
}

void KTCChatBox::SetCurrentRow(int row) {
    if (GetStyle() & LBS_EXTENDEDSEL)
        SetCaretIndex(row);
    else
        SetCurSel(row);
}

void KTCChatBox::GetSelectedRows(std::vector<int>& rows) const {
    rows.clear();
    if (GetStyle() & LBS_EXTENDEDSEL) {
        rows = GetSelItems();
        // Sorting makes CopySelection write the rows from top to bottom, in whatever order they
        // were selected.
        std::sort(rows.begin(), rows.end());
    } else if (const int row = GetCurSel(); row >= 0) {
        rows.push_back(row);
    }
}

// On false the output string is left as it was. A hit on a row but on none of its cells also
// counts as no address.
bool KTCChatBox::GetUrlAtPoint(const QPoint& pos, QString& out) {
    wgHitTestInfo info;
    if (!HitTest(pos.x(), pos.y(), &info) || info.subIndex < 0) return false;
    const KTCChatItem* line = GetLine(info.row);
    if (!line || line->GetTokenKind(info.subIndex) != kTokenAddress) return false;
    out = line->GetTokenText(info.subIndex);
    return true;
}

bool KTCChatBox::GetUrlAtCursor(QString& out) { return GetUrlAtPoint(viewport()->mapFromGlobal(QCursor::pos()), out); }

void KTCChatBox::WrapAll() {
    const wgRect client = GetClientRect();
    wgItemContext ctx(this, nullptr, &client, TA_LEFT);
    // What RecalcItemSizes would measure, taken from the wrapping itself.
    int width = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (KTCChatItem* line = GetLine(i)) {
            const wgSize size = line->Wrap(ctx);
            width = std::max(width, size.cx);
            SetItemHeight(i, size.cy + 1);
        }
    SetHorizontalExtent(width);
}

void KTCChatBox::resizeEvent(QResizeEvent* event) {
    // Painting stays off while the rows are wrapped, so no half-wrapped state shows. Both branches
    // must switch it on again.
    setUpdatesEnabled(false);
    wgItemListBox::resizeEvent(event);
    const QSize size = viewport()->size();
    if (size.width() > 0 && size.height() > 0 && size.width() != lastWidth_) {
        // Stored before wrapping, so a resize event that arrives during WrapAll with the same
        // width does not start another wrap. A change of height alone never gets here.
        lastWidth_ = size.width();
        WrapAll();
        setUpdatesEnabled(true);
        viewport()->update();
    } else {
        setUpdatesEnabled(true);
    }
}

void KTCChatBox::mouseMoveEvent(QMouseEvent* event) {
    wgItemListBox::mouseMoveEvent(event);
    QString address;
    const bool overAddress = GetUrlAtPoint(event->position().toPoint(), address);
    const Qt::CursorShape shape = overAddress ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void KTCChatBox::mouseReleaseEvent(QMouseEvent* event) {
    // The right button's release ends here and does not reach the list's own handling.
    if (event->button() == Qt::RightButton) {
        const QPoint global = event->globalPosition().toPoint();
        OnContextMenu(global.x(), global.y());
        return;
    }
    wgItemListBox::mouseReleaseEvent(event);
    QString address;
    if (event->button() == Qt::LeftButton && GetUrlAtPoint(event->position().toPoint(), address)) OnOpenUrl(address);
}

void KTCChatBox::mouseDoubleClickEvent(QMouseEvent* event) {
    wgItemListBox::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const int row = GetCurrentRow();
    if (row < 0) return;
    QString address;
    // A double click on an address gives no reply, since releasing the button there already opens
    // the address.
    if (GetUrlAtPoint(event->position().toPoint(), address)) return;
    if (const KTCChatItem* line = GetLine(row)) OnReply(line->GetAuthor(), line->GetMessageText(), line->GetType());
}
