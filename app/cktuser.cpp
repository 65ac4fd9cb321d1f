/*
 * Shows users as rows of a list, each with a privilege mark, an access mark and the nick in the
 * user's colour, and turns mouse actions on them into commands. Rows are found by nick, so a row's
 * text and its user's nick must change together. The viewport's events come through eventFilter:
 * left double clicks go to OnDoubleClick, right-button releases to OnRightRelease, which opens the
 * menu. Neither changes a user itself; both hand a command id to sendCommand_.
 */
#include "app/cktuser.h"

#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>

#include "app/base/ktcstringparser.h"
#include "app/base/wiretext.h"
#include "app/cktchatdialogs.h"
#include "app/cktuserdialogs.h"
#include "foundation/apptexts.h"
#include "protocol/client/pchannel.h"
#include "protocol/client/pclient.h"
#include "protocol/client/puser.h"
#include "widgets/wgbitmap.h"
#include "widgets/wgstylemap.h"

namespace {

enum : int { kPrivilegedMark = 163, kReadOnlyMark = 164, kReadWriteMark = 165, kPlainMark = 166 };

wgTextStyle NickStyle(const pUser& user) {
    return wgTextStyle(CKTUser::NickStyleId(FromWire(user.GetNick())), user.GetPointer().GetColor().GetColorRef());
}

// Both bitmaps are given up front, so UpdateUserRow changes just the check state.
wgItemCheck Mark(bool state, int setId, int clearId) {
    wgItemCheck cell(OBM_CHECK, -1, QString());
    cell.ShowFrame(false);
    cell.SetBitmaps(state ? 1 : 0, setId, clearId);
    return cell;
}

}  // namespace

int CKTUser::NickStyleId(const QString& nick) {
    // FNV-1a; the map keys on the low 16 bits, and 0-15 stay the chat's.
    uint32_t h = 2166136261u;
    for (const QChar c : nick) h = (h ^ c.unicode()) * 16777619u;
    // The remainder runs from 0 to 65519, so ids run from 16 to 65535. Two nicks can still fall on
    // the same id.
    return int(16 + h % (0x10000 - 16));
}

CKTUser::CKTUser(QWidget* parent) : QWidget(parent), list_(new wgItemListBox(this, wgListCore::LBS_OWNERDRAWFIXED)) {
    RegisterChatBitmaps();
    list_->setObjectName(QString::number(kListId));
    list_->SetFlags(wgItemListBox::WGLB_FRAMESELECTION);
    // The menu opens on the right button's release in eventFilter, so Qt's own context menu events
    // are kept away.
    list_->setContextMenuPolicy(Qt::PreventContextMenu);
    // Mouse events of a scrolling list arrive at its viewport, not at the list widget.
    list_->viewport()->installEventFilter(this);
}

CKTUser::~CKTUser() { ClosePrivateMessage(); }

void CKTUser::SendCommand(int id) {
    if (sendCommand_) sendCommand_(id);
}

// The order of the cells is fixed: UpdateUserRow, RenameUserRow, GetUserStyle and OnDoubleClick
// address them by number. Nothing here stops a second row for the same nick, and FindUserRow then
// gives the first.
void CKTUser::AddUserRow(const pUser& user) {
    wgItemCombine row;
    row.AddItem(Mark(user.IsPrivileged(), kPrivilegedMark, kPlainMark));
    row.AddItem(Mark(user.IsReadOnly(), kReadOnlyMark, kReadWriteMark));
    const wgTextStyle style = NickStyle(user);
    row.AddItem(wgItemText(FromWire(user.GetNick()), &style));
    list_->AddItem(row);
}

void CKTUser::RemoveUserRow(const pUser& user) {
    const int row = FindUserRow(FromWire(user.GetNick()));
    if (row < 0) return;
    list_->RemoveItem(row);
    list_->viewport()->repaint();
}

void CKTUser::UpdateUserRow(const pUser& user) {
    const int row = FindUserRow(FromWire(user.GetNick()));
    auto* cells = dynamic_cast<wgItemCombine*>(list_->GetItem(row));
    if (!cells) return;
    auto* privileged = dynamic_cast<wgItemCheck*>(cells->GetItem(0));
    auto* readOnly = dynamic_cast<wgItemCheck*>(cells->GetItem(1));
    auto* name = dynamic_cast<wgItemText*>(cells->GetItem(2));
    if (!privileged || !readOnly || !name) return;
    privileged->SetCheck(user.IsPrivileged() ? 1 : 0);
    readOnly->SetCheck(user.IsReadOnly() ? 1 : 0);
    const wgTextStyle style = NickStyle(user);
    name->SetStyle(&style);
    list_->RedrawRow(row);
}

// Call it once the user carries the new nick; the row still shows the old one and is found by
// that. The style id comes from the nick, so the style changes too, and the row is measured again
// for the new text.
void CKTUser::RenameUserRow(const std::string& oldNick, const pUser& user) {
    if (user.GetNick() == oldNick) return;
    const int row = FindUserRow(FromWire(oldNick));
    auto* cells = dynamic_cast<wgItemCombine*>(list_->GetItem(row));
    auto* name = cells ? dynamic_cast<wgItemText*>(cells->GetItem(2)) : nullptr;
    if (!name) return;
    name->SetText(FromWire(user.GetNick()));
    const wgTextStyle style = NickStyle(user);
    name->SetStyle(&style);
    list_->UpdateItemSize(row, *cells);
    list_->RedrawRow(row);
}

void CKTUser::ClearUserList() {
    if (showRecorderBar_) showRecorderBar_(false);
    list_->RemoveAllItems();
    list_->viewport()->update();
}

// The empty result for a row out of range lets BuildUserMenu see from the name that no user is
// selected.
QString CKTUser::GetRowText(int row) const {
    return row < 0 || row >= list_->GetCount() ? QString() : list_->GetItemText(row);
}

// Needs a row's text to be the nick alone, so Mark builds its cells with empty text. The match is
// exact, case included.
int CKTUser::FindUserRow(const QString& nick) const {
    for (int i = 0; i < list_->GetCount(); ++i)
        if (list_->GetItemText(i) == nick) return i;
    return -1;
}

QString CKTUser::GetSelectedName() const { return GetRowText(list_->GetCurSel()); }

const wgTextStyle* CKTUser::GetUserStyle(const QString& nick) const {
    auto* cells = dynamic_cast<wgItemCombine*>(list_->GetItem(FindUserRow(nick)));
    auto* name = cells ? dynamic_cast<wgItemText*>(cells->GetItem(2)) : nullptr;
    return name ? name->GetStyle() : nullptr;
}

// One private message at a time: while a dialog is open, a call for another recipient does
// nothing.
void CKTUser::OpenPrivateMessage(const QString& recipient, const QString* text) {
    if (privateMsg_) return;
    privateMsg_ = new CKTPrivateMsgDlg(this);
    privateMsg_->SetRecipient(recipient);
    if (text) privateMsg_->SetMessage(*text);
    privateMsg_->Create();
}

void CKTUser::ClosePrivateMessage() {
    if (!privateMsg_) return;
    CKTPrivateMsgDlg* dialog = privateMsg_;
    // Cleared first, so a call that comes back here while the dialog hides returns at once.
    privateMsg_ = nullptr;
    dialog->hide();
    // It may be closing from inside its own handler.
    dialog->deleteLater();
}

void CKTUser::ShowUserInfo(const pUser& user, const std::string& caption) {
    CKTUserInfoDlg dialog(this);
    dialog.SetUser(&user);
    dialog.SetCaption(FromWire(caption));
    dialog.DoModal();
}

void CKTUser::RepaintNow() { list_->viewport()->repaint(); }

void CKTUser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (width() > 0 && height() > 0) list_->setGeometry(4, 4, width() - 8, height() - 8);
}

bool CKTUser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) OnDoubleClick(mouse->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                OnRightRelease(mouse->position().toPoint(), mouse->globalPosition().toPoint());
                // The release is kept from the list; double clicks are passed on to it.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CKTUser::OnDoubleClick(const QPoint& pos) {
    wgHitTestInfo info;
    if (!list_->HitTest(pos.x(), pos.y(), &info) || !dynamic_cast<wgItemCombine*>(info.rowCell) || !info.hitCell)
        return;
    const bool check = dynamic_cast<wgItemCheck*>(info.hitCell) != nullptr;
    if (info.subIndex == 0 && check)
        SendCommand(kPrivileges);
    else if (info.subIndex == 1 && check)
        SendCommand(kAccessMode);
    else if (info.subIndex == 2 && !check && dynamic_cast<wgItemText*>(info.hitCell))
        SendCommand(kInformation);
}

bool CKTUser::BuildUserMenu(QMenu& menu) {
    const QString name = GetSelectedName();
    if (name.isEmpty()) return false;
    bool privileged = false, readOnly = false, own = false;
    const pChannel* channel = client_ ? client_->GetCurrentChannel() : nullptr;
    // A member of the current channel gives the two states; a name not found there is compared
    // with the client's own nick. For any other name both states stay false, and the message, mail
    // and kick entries are still offered.
    if (const pUser* member = channel ? channel->FindUser(ToWire(name)) : nullptr) {
        privileged = member->IsPrivileged();
        readOnly = member->IsReadOnly();
    } else if (client_ && ToWire(name) == client_->GetNick()) {
        privileged = client_->IsPrivileged();
        readOnly = client_->IsOwnReadOnly();
        own = true;
    }
    auto add = [&](const QString& text, int id) {
        QAction* action = menu.addAction(text);
        action->setData(id);
        if (commandEnabled_) action->setEnabled(commandEnabled_(id));
    };
    if (!own) add(QStringLiteral("&Send private message..."), kPrivateMessage);
    if (!own) add(QStringLiteral("Send &mail to..."), kMailTo);
    add(QStringLiteral("Show &information..."), kInformation);
    add(QStringLiteral("Choose &color..."), kColor);
    menu.addSeparator();
    add(QString::fromLatin1(FindAppString(privileged ? 10076 : 10075)), kPrivileges);
    add(QString::fromLatin1(FindAppString(readOnly ? 10077 : 10078)), kAccessMode);
    if (!own) add(QStringLiteral("&Kick off..."), kKick);
    return true;
}

void CKTUser::OnRightRelease(const QPoint& pos, const QPoint& global) {
    const int row = list_->RowFromPoint(pos.x(), pos.y());
    // A release outside the rows leaves the selection as it was, so the menu then serves the user
    // already selected.
    if (row >= 0) list_->SetCurSel(row);
    QMenu menu(this);
    if (!BuildUserMenu(menu)) return;
    // exec waits until the menu closes and gives null when it is dismissed, so no command is sent
    // then.
    if (QAction* chosen = menu.exec(global)) SendCommand(chosen->data().toInt());
}
