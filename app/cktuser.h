// The user pane: the channel's members, the own user first, each with a
// privilege mark, a read-only mark and the nick in the member's pointer
// colour. Double clicks and the popup hand the frame its User commands;
// the pane owns the one private-message dialog and lends the chat the
// members' styles.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>

#include "app/base/ktcpanes.h"
#include "widgets/wgitemlistbox.h"

class CKTChat;
class CKTPrivateMsgDlg;
class QMenu;
class pClient;
class pUser;
class wgTextStyle;

class CKTUser : public QWidget, public KTCUserPane {
public:
    enum : int {
        kListId = 1076,
        kPrivileges = 32809,
        kAccessMode = 32810,
        kInformation = 32796,
        kPrivateMessage = 32797,
        kMailTo = 32806,
        kKick = 32784,
        kColor = 32805,
    };

    explicit CKTUser(QWidget* parent = nullptr);
    ~CKTUser() override;

    // Seams to the document's client, the chat pane and the main frame.
    void SetClient(pClient* client) { client_ = client; }
    pClient* GetClient() const { return client_; }
    void SetChat(CKTChat* chat) { chat_ = chat; }
    CKTChat* GetChat() const { return chat_; }
    void SetCommandSink(std::function<void(int)> sink) { sendCommand_ = std::move(sink); }
    // The main frame's enabling of its commands, which the user menu's
    // items follow as the frame's own menus do.
    void SetCommandQuery(std::function<bool(int)> enabled) { commandEnabled_ = std::move(enabled); }
    void SetRecorderBarHook(std::function<void(bool)> show) { showRecorderBar_ = std::move(show); }

    void AddUserRow(const pUser& user) override;
    void RemoveUserRow(const pUser& user) override;
    void UpdateUserRow(const pUser& user) override;
    void RenameUserRow(const std::string& oldNick, const pUser& user) override;
    void ClearUserList() override;
    QString GetRowText(int row) const;
    int FindUserRow(const QString& nick) const;
    QString GetSelectedName() const;
    const wgTextStyle* GetUserStyle(const QString& nick) const;
    // Nothing when a dialog is open already; null text: an empty message.
    void OpenPrivateMessage(const QString& recipient, const QString* text);
    void ClosePrivateMessage();
    bool HasNoPrivateMessage() const { return privateMsg_ == nullptr; }
    CKTPrivateMsgDlg* GetPrivateMessage() const { return privateMsg_; }
    // The information dialog for the member, modal, with this caption.
    void ShowUserInfo(const pUser& user, const std::string& caption) override;
    void RepaintNow() override;

    // The "&User Popup" for the selected row; false when there is none.
    bool BuildUserMenu(QMenu& menu);
    wgItemListBox* GetList() const { return list_; }
    // The style id of a nick: never one of the chat's own few.
    static int NickStyleId(const QString& nick);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SendCommand(int id);
    void OnDoubleClick(const QPoint& pos);
    void OnRightRelease(const QPoint& pos, const QPoint& global);

    pClient* client_ = nullptr;
    CKTChat* chat_ = nullptr;
    std::function<void(int)> sendCommand_;
    std::function<bool(int)> commandEnabled_;
    std::function<void(bool)> showRecorderBar_;
    wgItemListBox* list_;
    CKTPrivateMsgDlg* privateMsg_ = nullptr;
};
