/*
 * Runs a chat pane with a message history above a one-line input. Typed, pasted and forwarded text
 * goes to the client's SendChat, and the pane echoes it into the history itself. The history box
 * and the input hold a pointer back to the pane and pass it what they can't settle alone: log
 * lines, links, replies, Enter and Paste. Both menus store a command id in each action, and
 * OnCommand decodes the chosen one. Logging hangs on a stored path: while it is empty, history
 * lines are not written to disk.
 */
#include "app/cktchat.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QResizeEvent>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/base/ktcchatitem.h"
#include "app/base/ktcstringparser.h"
#include "app/base/wiretext.h"
#include "app/cktuser.h"
#include "app/ktapp.h"
#include "foundation/sysutil.h"
#include "protocol/client/pchannel.h"
#include "protocol/client/pclient.h"
#include "widgets/wgbitmap.h"

// ---- CKTChatEdit

CKTChatEdit::CKTChatEdit(CKTChat* pane) : QLineEdit(pane), pane_(pane) {
    // Keeps QLineEdit's own menu away; the right button then arrives as plain mouse events, and
    // mouseReleaseEvent opens the pane's menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

bool CKTChatEdit::event(QEvent* event) {
    // The pane's Paste echoes and sends; the edit must not take the key.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste)) {
            // An accepted override makes Qt deliver the key as an ordinary press, so it reaches
            // keyPressEvent instead of firing a shortcut elsewhere.
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CKTChatEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        pane_->OnCommand(CKTChat::kPaste);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CKTChatEdit::keyReleaseEvent(QKeyEvent* event) {
    // A held Enter also produces auto-repeat releases; skipping those gives one send per physical
    // press.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        pane_->SendChatLine();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void CKTChatEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) pane_->ShowEditMenu(event->globalPosition().toPoint());
}

// ---- CKTChatBox

CKTChatBox::CKTChatBox(CKTChat* pane) : KTCChatBox(pane), pane_(pane) {}

void CKTChatBox::OnLogLine(const QString& text) { pane_->AppendChatLog(text); }

void CKTChatBox::OnOpenUrl(const QString& address) { pane_->OpenUrl(address); }

// Types 2 and 3 are answered in a private message window, and nothing happens without a user list.
// For other types the author and text passed in go unused, because the pane's Reply reads the
// history's current row.
void CKTChatBox::OnReply(const QString& author, const QString& messageText, int type) {
    if (type == 2 || type == 3) {
        if (CKTUser* users = pane_->GetUserList()) users->OpenPrivateMessage(author, &messageText);
    } else {
        pane_->OnCommand(CKTChat::kReply);
    }
}

const wgTextStyle* CKTChatBox::GetUserStyle(const QString& author) {
    CKTUser* users = pane_->GetUserList();
    return users ? users->GetUserStyle(author) : nullptr;
}

namespace {

bool ModeratedPresenter(const pClient* client) {
    const pChannel* channel = client ? client->GetCurrentChannel() : nullptr;
    // A non-null channel implies a non-null client, so the last test needs no null check of its
    // own.
    return channel && channel->IsModerated() && client->IsPrivileged();
}

}  // namespace

void CKTChatBox::BuildChatMenu(QMenu& menu) {
    std::vector<int> rows;
    GetSelectedRows(rows);
    const bool selected = !rows.empty();
    auto add = [&](const char* text, int id, bool enabled) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setData(id);
        action->setEnabled(enabled);
    };
    add("&Copy", kCopy, selected);
    if (ModeratedPresenter(pane_->GetClient())) {
        add("Forward to &presenter", kForwardPresenter, selected);
        add("Forward to &everyone", kForwardAll, selected);
    } else {
        add("&Reply", kReply, selected);
    }
}

void CKTChatBox::OnContextMenu(int x, int y) {
    QMenu menu(this);
    BuildChatMenu(menu);
    // The position goes to exec unchanged, so x and y must be global coordinates. A dismissed menu
    // returns null and runs no command.
    if (QAction* chosen = menu.exec(QPoint(x, y))) OnCommand(chosen->data().toInt());
}

bool CKTChatBox::OnCommand(int id) {
    pClient* client = pane_->GetClient();
    std::vector<int> rows;
    // Row numbers are collected before anything is appended, so the forwarding loops don't pick up
    // the echoes they add.
    GetSelectedRows(rows);
    auto forwarded = [&](int row) {
        const KTCChatItem* line = GetLine(row);
        // Author "ann" with message "hi" becomes "ann : hi"; a row without a line gives an empty
        // string.
        return line ? line->GetAuthor() + QStringLiteral(" : ") + line->GetMessageText() : QString();
    };
    switch (id) {
    case kCopy: CopySelection(); return true;
    case kReply: return pane_->OnCommand(CKTChat::kReply);
    case kForwardAll:
        for (int row : rows) {
            const QString text = forwarded(row);
            // The null recipient addresses no single member, as in SendText, and the echo uses
            // type 1 like a typed line.
            if (client) client->SendChat(ToWire(text).c_str(), nullptr);
            AddLineAndScroll(pane_->GetOwnNick(), text, 1);
        }
        return true;
    case kForwardPresenter: {
        pChannel* channel = client ? client->GetCurrentChannel() : nullptr;
        // Tested again because the menu runs an event loop, during which the channel can change.
        // Returning true still marks the command as handled.
        if (!channel || !channel->IsModerated()) return true;
        for (int i = 0; i < channel->GetListedUserCount(); ++i) {
            const pUser* member = channel->GetUserAt(i);
            // Only members who are neither read-only nor privileged receive the lines. Each gets
            // every selected row as a separate message: two rows and three such members make six
            // sends and six type 3 echoes under the recipients' nicks.
            if (!member || member->IsReadOnly() || member->IsPrivileged()) continue;
            for (int row : rows) {
                const QString text = forwarded(row);
                client->SendChat(ToWire(text).c_str(), member->GetNick().c_str());
                AddLineAndScroll(FromWire(member->GetNick()), text, 3);
            }
        }
        return true;
    }
    default: return false;
    }
}

// ---- CKTChat

CKTChat::CKTChat(QWidget* parent)
    : QWidget(parent),
      history_(new CKTChatBox(this)),
      label_(new QLabel(QStringLiteral("Type here :"), this)),
      input_(new CKTChatEdit(this)) {
    history_->setObjectName(QString::number(kHistoryId));
    label_->setObjectName(QString::number(kLabelId));
    input_->setObjectName(QString::number(kInputId));
    // Both sizes are set here because resizeEvent reads the label's size and the input's height to
    // place everything else.
    label_->adjustSize();
    input_->resize(input_->sizeHint());
    UpdateInputState();
}

CKTChat::~CKTChat() = default;

QString CKTChat::GetOwnNick() const { return client_ ? FromWire(client_->GetNick()) : QString(); }

void CKTChat::OpenUrl(const QString& address) {
    const std::string bytes = ToWire(address);
    // An installed openUrl_ handler takes precedence over the application; with neither, the call
    // does nothing.
    if (openUrl_)
        openUrl_(bytes);
    else if (CKTApp* app = CKTApp::GetApp())
        app->GetParts().OpenUrl(bytes);
}

void CKTChat::AddChatLine(const std::string& name, const std::string& text, int type) {
    AddChatLine(FromWire(name), FromWire(text), type);
}

void CKTChat::AddChatLine(const QString& name, const QString& text, int type) {
    history_->AddLineAndScroll(name, text, type);
}

void CKTChat::SendText(const QString& text, const QString& recipient) {
    if (!client_) return;
    const std::string to = ToWire(recipient);
    // An empty recipient becomes a null pointer, meaning no single addressee. The named string
    // keeps the recipient's bytes alive during the call.
    client_->SendChat(ToWire(text).c_str(), recipient.isEmpty() ? nullptr : to.c_str());
}

void CKTChat::SendChatLine() {
    if (!client_ || !client_->CanChat(nullptr)) return;
    QString line = input_->text();
    // Only the text before the first line break is sent: "hi\nthere" goes out as "hi".
    const qsizetype cut = line.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (cut >= 0) line.truncate(cut);
    if (line.isEmpty()) return;
    // The echo shows the AsSent form, while SendText converts the line itself. The input is
    // cleared last, so the early returns above leave the user's text in place.
    AddChatLine(GetOwnNick(), AsSent(line), 1);
    SendText(line, {});
    input_->clear();
}

// Samples the same CanChat test that SendChatLine uses, so it has to be called again whenever the
// client or its right to chat changes.
void CKTChat::UpdateInputState() {
    const bool on = client_ && client_->CanChat(nullptr);
    input_->setEnabled(on);
    history_->setEnabled(on);
}

bool CKTChat::IsChatEmpty() const { return history_->GetCount() == 0; }

void CKTChat::ClearChat() { history_->Clear(); }

bool CKTChat::CanUndoInput() const { return input_->isEnabled() && input_->isUndoAvailable(); }

bool CKTChat::HasInputSelection() const { return input_->hasSelectedText(); }

void CKTChat::RepaintNow() { history_->viewport()->repaint(); }

void CKTChat::ClearInput() {
    // Deleting the selection is an ordinary edit that Undo can restore, whereas setText would
    // discard the undo history.
    input_->selectAll();
    input_->del();
}

namespace {

std::string LogHeader() {
    const QString when =
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("dd MMMM yyyy  HH:mm:ss"));
    return "\nLog started at " + when.toStdString() + "\n";
}

void ReportUnopened(const std::string& path) { ShowAppMessageIdFor(10001, LocalToWire(path)); }

}  // namespace

// Opens, writes and closes on each call, so no descriptor is held between lines. Returns false if
// any of the three steps fails.
bool CKTChat::WriteLog(const std::string& path, const std::string& bytes) const {
    // Appended, never truncated; a planted link is not followed and only the
    // user may read what was said.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // A write may take only part of the data: if 60 of 100 bytes go out, the next pass sends
        // the remaining 40 from offset 60. Interrupted calls are retried, and a zero result counts
        // as failure so the loop can't spin.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    // close stands first so that it runs even after a failed write; the other order would leak the
    // descriptor.
    return ::close(fd) == 0 && ok;
}

// An empty path turns logging off. Otherwise writing the header also proves that the file can be
// opened before any chat line depends on it.
void CKTChat::StartChatLog(const std::string& path) {
    logPath_ = path;
    if (logPath_.empty()) return;
    if (!WriteLog(logPath_, LogHeader())) {
        // Said once; logging stops rather than failing on every line.
        const std::string failed = logPath_;
        logPath_.clear();
        ReportUnopened(failed);
    }
}

void CKTChat::AppendChatLog(const QString& line) {
    if (logPath_.empty()) return;
    if (!WriteLog(logPath_, ToWire(line) + "\n")) {
        // The copy is needed because the member is cleared before the report. Clearing first means
        // a line arriving meanwhile finds logging already off.
        const std::string failed = logPath_;
        logPath_.clear();
        ReportUnopened(failed);
    }
}

// Works independently of the running log and leaves its path alone. Because WriteLog appends,
// saving twice to one file leaves two copies, each with its own header.
void CKTChat::SaveChatLog(const std::string& path) {
    std::string bytes = LogHeader();
    for (int i = 0; i < history_->GetCount(); ++i) bytes += ToWire(history_->GetItemText(i)) + "\n";
    if (!WriteLog(path, bytes)) ReportUnopened(path);
}

// Sends the clipboard at once instead of inserting it; whatever is already typed in the input
// stays there.
void CKTChat::Paste() {
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    AddChatLine(GetOwnNick(), AsSent(text), 1);
    SendText(text, {});
}

void CKTChat::Reply() {
    const int row = history_->GetCurrentRow();
    if (row < 0) return;
    const QString text = history_->GetItemText(row);
    const qsizetype colon = text.indexOf(u':');
    // Skips the first colon and the character after it: in "ann : hello" the colon is at 4, so the
    // text from 6, "hello", is taken. Without a colon the input is emptied.
    input_->setText(colon < 0 ? QString() : text.mid(colon + 2));
    input_->selectAll();
    input_->setFocus();
}

bool CKTChat::OnCommand(int id) {
    // Emoticon and member entries encode a table index as an offset from their first id, so these
    // ranges must not overlap each other or the fixed ids below.
    if (id >= kFirstFace && id < kFirstFace + kEmoticonCount) {
        input_->insert(QString::fromLatin1(kEmoticons[id - kFirstFace].text));
        return true;
    }
    if (id >= kFirstMember && id < kFirstMember + 100) {
        const pChannel* channel = client_ ? client_->GetCurrentChannel() : nullptr;
        const int i = id - kFirstMember;
        // The index is checked against the current list because members can leave while the menu
        // is open.
        if (channel && i < channel->GetListedUserCount())
            if (const pUser* member = channel->GetUserAt(i))
                input_->insert(FromWire(member->GetNick()) + QStringLiteral(" :"));
        return true;
    }
    switch (id) {
    case kReply: Reply(); return true;
    case kDelete: input_->del(); return true;
    case kCopy: input_->copy(); return true;
    case kCut: input_->cut(); return true;
    case kUndo: input_->undo(); return true;
    case kSelectAll:
        input_->selectAll();
        input_->setFocus();
        return true;
    case kPaste: Paste(); return true;
    default: return false;
    }
}

void CKTChat::BuildEditMenu(QMenu& menu) {
    auto add = [](QMenu& to, const QString& text, int id, bool enabled) {
        QAction* action = to.addAction(text);
        action->setData(id);
        action->setEnabled(enabled);
        return action;
    };
    const bool selection = HasInputSelection();
    add(menu, QStringLiteral("&Undo"), kUndo, CanUndoInput());
    menu.addSeparator();
    add(menu, QStringLiteral("Cu&t"), kCut, selection);
    add(menu, QStringLiteral("&Copy"), kCopy, selection);
    add(menu, QStringLiteral("&Paste"), kPaste, !QApplication::clipboard()->text().isEmpty());
    add(menu, QStringLiteral("&Delete"), kDelete, selection);
    menu.addSeparator();
    add(menu, QStringLiteral("Select &All"), kSelectAll, !input_->text().isEmpty());
    menu.addSeparator();

    const pChannel* channel = client_ ? client_->GetCurrentChannel() : nullptr;
    // No channel counts as zero members, which also keeps addMembers from running with a null
    // channel.
    const int members = channel ? channel->GetListedUserCount() : 0;
    const QString messageTo = QStringLiteral("&Message to...");
    auto addMembers = [&](QMenu& to) {
        for (int i = 0; i < members; ++i)
            if (const pUser* member = channel->GetUserAt(i))
                add(to, FromWire(member->GetNick()), kFirstMember + i, true);
    };
    if (members == 0) {
        add(menu, messageTo, kMessageTo, false);
    } else if (members <= 3) {
        addMembers(menu);
    } else {
        // Four members go in the submenu too: the menu stays short.
        QMenu* sub = menu.addMenu(messageTo);
        sub->menuAction()->setData(kMessageTo);
        addMembers(*sub);
    }
    QMenu* faces = menu.addMenu(QStringLiteral("&Face..."));
    faces->menuAction()->setData(kFace);
    for (int i = 0; i < kEmoticonCount; ++i) {
        QAction* action = add(*faces, QString::fromLatin1(kEmoticons[i].text), kFirstFace + i, true);
        const QImage picture = wgLoadResourceBitmap(kEmoticons[i].bitmapId);
        // An emoticon whose picture can't be loaded keeps its text entry and still works.
        if (!picture.isNull()) action->setIcon(QIcon(QPixmap::fromImage(picture)));
    }
}

void CKTChat::ShowEditMenu(const QPoint& global) {
    QMenu menu(this);
    BuildEditMenu(menu);
    if (QAction* chosen = menu.exec(global)) OnCommand(chosen->data().toInt());
}

void CKTChat::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int cx = width(), cy = height();
    if (cx <= 0 || cy <= 0) return;
    const int h = input_->height();
    const QSize label = label_->size();
    // Centres the label on the input row: with cy 200, h 24 and a label 16 high, the row starts at
    // 172 and the label at 176.
    label_->move(4, (cy - 4) - h + (h - label.height()) / 2);
    const int x = 4 + label.width() + 4;
    input_->setGeometry(x, (cy - 4) - h, (cx - 4) - x, h);
    // The 12 covers three gaps of 4: above the history, between it and the input, and below the
    // input. With cy 200 and h 24 the history is 164 high and ends at 168, four above the input.
    history_->setGeometry(4, 4, cx - 8, cy - 12 - h);
}
