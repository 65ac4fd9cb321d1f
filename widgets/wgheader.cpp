/*
 * Lays push buttons end to end in a bar and turns a click into the index of a button. A button's
 * place is not stored but added up from the origin and the sizes of those before it, so buttons
 * are resized from first to last. Create must succeed before buttons can be inserted. A click runs
 * through OnCommand to OnButtonClicked, which in the grid's header sorts the grid.
 */
#include "widgets/wgheader.h"

#include <QPainter>
#include <qdrawutil.h>

#include "widgets/wggrid.h"

wgHButton::wgHButton(const QString& text, int id, QWidget* parent) : QPushButton(text, parent), id_(id) {
    setFocusPolicy(Qt::TabFocus);
}

void wgHButton::DrawButton(QPainter& painter, const wgRect& rect, bool pushed) const {
    const QRect r = rect.ToQRect();
    qDrawWinButton(&painter, r, palette(), pushed, &palette().brush(QPalette::Button));
    wgRect content = rect;
    content.Deflate(2);
    if (content.IsEmpty()) return;
    const QFontMetrics fm(font(), this);
    // A pushed button draws its text one pixel further right and down.
    const int shift = pushed ? 1 : 0;
    painter.save();
    painter.setClipRect(content.ToQRect());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    // Centres the line of text and adds the ascent to reach the baseline. For content from 2 to
    // 17, a font 13 high with ascent 10 gives (19 - 13) / 2 + 10 = 13, or 14 when pushed.
    painter.drawText(content.left + shift, (content.top + content.bottom - fm.height()) / 2 + shift + fm.ascent(),
                     text());
    painter.restore();
}

void wgHButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawButton(painter, wgRect::FromQRect(rect()), isDown());
}

wgHeader::wgHeader(QWidget* parent) : QFrame(parent) {}

wgHeader::~wgHeader() { DeleteAllButtons(); }

bool wgHeader::Create(unsigned style, const wgRect& rect, QWidget* parent, int firstCommandId) {
    if (!parent) return false;
    orientation_ = style & WGHS_VERTICAL;
    firstId_ = firstCommandId;
    setParent(parent);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(0);
    setGeometry(rect.ToQRect());
    show();
    return true;
}

// An index at or past the count gives the place just after the last button, where a new one goes.
// With originX_ at -30 and widths 51 and 80, index 2 starts at 101.
void wgHeader::GetButtonPos(int index, int& x, int& y) const {
    x = originX_;
    y = originY_;
    for (int i = 0; i < index && i < GetButtonCount(); ++i) {
        if (orientation_ & WGHS_VERTICAL)
            y += buttons_[size_t(i)]->height();
        else
            x += buttons_[size_t(i)]->width();
    }
}

wgHButton* wgHeader::CreateButton(const QString& text, const wgRect& rect, int id) {
    auto* button = new wgHButton(text, id, this);
    if (parentWidget()) button->setFont(parentWidget()->font());
    button->setGeometry(rect.ToQRect());
    // The id is read at the time of the click, and the connection ends with the header.
    connect(button, &QPushButton::clicked, this, [this, button] { OnCommand(button->GetId()); });
    button->show();
    return button;
}

int wgHeader::AddButton(const QString& text, int cx, int cy) { return InsertButton(GetButtonCount(), text, cx, cy); }

int wgHeader::InsertButton(int index, const QString& text, int cx, int cy) {
    // An index equal to the count is allowed and appends.
    if (!IsCreated() || index < 0 || index > GetButtonCount()) return -1;
    int x, y;
    GetButtonPos(index, x, y);
    wgHButton* button = CreateButton(text, wgRect(x, y, x + cx, y + cy), firstId_ + index);
    if (!button) return -1;
    buttons_.insert(buttons_.begin() + index, button);
    return index;
}

int wgHeader::DeleteButton(int index) {
    if (index >= 0 && index < GetButtonCount()) {
        delete buttons_[size_t(index)];
        buttons_.erase(buttons_.begin() + index);
    }
    return GetButtonCount();
}

void wgHeader::DeleteAllButtons() {
    // Deleting a button also takes it off the header's list of children, so Qt does not delete it
    // again.
    for (wgHButton* b : buttons_) delete b;
    buttons_.clear();
}

wgHButton* wgHeader::GetButton(int index) const {
    return index >= 0 && index < GetButtonCount() ? buttons_[size_t(index)] : nullptr;
}

void wgHeader::SetButtonText(int index, const QString& text) {
    if (wgHButton* b = GetButton(index)) b->setText(text);
}

QString wgHeader::GetButtonText(int index) const {
    const wgHButton* b = GetButton(index);
    return b ? b->text() : QString();
}

void wgHeader::SetButtonSize(int index, int cx, int cy) {
    wgHButton* b = GetButton(index);
    if (!b) return;
    int x, y;
    // The button is also put in its place again, since earlier ones may have changed size.
    GetButtonPos(index, x, y);
    b->setGeometry(x, y, cx, cy);
}

wgSize wgHeader::GetButtonSize(int index) const {
    const wgHButton* b = GetButton(index);
    return b ? wgSize{b->width(), b->height()} : wgSize{};
}

void wgHeader::ScrollButtons(int dx, int dy) {
    // Qt's scroll moves the child buttons; the origin moves by the same amount so that later
    // placements agree with them.
    scroll(dx, dy);
    originX_ += dx;
    originY_ += dy;
}

bool wgHeader::OnCommand(int id) {
    // With firstId_ 100 and three buttons, ids 100 to 102 are taken and 102 gives index 2; others
    // are reported as not handled.
    if (!IsCreated() || id < firstId_ || id >= firstId_ + GetButtonCount()) return false;
    OnButtonClicked(id - firstId_);
    return true;
}

void wgGridHeader::OnButtonClicked(int index) {
    if (grid_) grid_->SortByColumn(index);
}
