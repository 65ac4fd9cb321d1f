// The chat pane: the history, the "Type here :" label and the one-line
// input. It echoes and sends what the own user types, forwards and replies
// to history lines, and appends every new line to the chat log while
// logging is on. Wire texts arrive as code-page bytes and are converted on
// the way in and out.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <string>

#include "app/base/ktcchatbox.h"
#include "app/base/ktcpanes.h"

class CKTChat;
class CKTUser;
class QMenu;
class pClient;

class CKTChatEdit : public QLineEdit {
public:
    explicit CKTChatEdit(CKTChat* pane);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CKTChat* pane_;
};

class CKTChatBox : public KTCChatBox {
public:
    enum : int { kCopy = 32791, kReply = 32790, kForwardAll = 32820, kForwardPresenter = 32819 };

    explicit CKTChatBox(CKTChat* pane);

    void OnLogLine(const QString& text) override;
    void OnOpenUrl(const QString& address) override;
    void OnReply(const QString& author, const QString& messageText, int type) override;
    const wgTextStyle* GetUserStyle(const QString& author) override;
    void OnContextMenu(int x, int y) override;

    // The "&Chat Popup" as it is about to open.
    void BuildChatMenu(QMenu& menu);
    bool OnCommand(int id);

private:
    CKTChat* pane_;
};

class CKTChat : public QWidget, public KTCChatPane {
public:
    enum : int {
        kHistoryId = 1033,
        kInputId = 1034,
        kLabelId = 1136,
        kDelete = 57632,
        kCopy = 57634,
        kCut = 57635,
        kPaste = 57637,
        kSelectAll = 57642,
        kUndo = 57643,
        kReply = 32790,
        kMessageTo = 32792,
        kFace = 32793,
        kFirstFace = 40000,
        kFirstMember = 40100,
    };

    explicit CKTChat(QWidget* parent = nullptr);
    ~CKTChat() override;

    // Seams to the document's client, the user list and the frame.
    void SetClient(pClient* client) { client_ = client; }
    pClient* GetClient() const { return client_; }
    void SetUserList(CKTUser* users) { users_ = users; }
    CKTUser* GetUserList() const { return users_; }
    void SetUrlOpener(std::function<void(const std::string&)> open) { openUrl_ = std::move(open); }
    void OpenUrl(const QString& address);

    // Wire texts.
    void AddChatLine(const std::string& name, const std::string& text, int type) override;
    void AddChatLine(const QString& name, const QString& text, int type);
    void SendChatLine();
    void UpdateInputState() override;
    void SaveChatLog(const std::string& path);
    void StartChatLog(const std::string& path);
    void AppendChatLog(const QString& line);
    void ClearChat() override;
    bool IsChatEmpty() const;
    bool IsLogging() const { return !logPath_.empty(); }
    const std::string& GetLogPath() const { return logPath_; }
    bool CanUndoInput() const;
    bool HasInputSelection() const;
    // Selects all the input's text and deletes it.
    void ClearInput() override;
    void RepaintNow() override;

    // The pane's commands; false for an id it does not handle.
    bool OnCommand(int id);
    // The "&Edit Popup" as it is about to open.
    void BuildEditMenu(QMenu& menu);
    void ShowEditMenu(const QPoint& global);

    CKTChatBox* GetHistory() const { return history_; }
    CKTChatEdit* GetInput() const { return input_; }
    QLabel* GetLabel() const { return label_; }
    QString GetOwnNick() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SendText(const QString& text, const QString& recipient);
    void Paste();
    void Reply();
    bool WriteLog(const std::string& path, const std::string& bytes) const;

    pClient* client_ = nullptr;
    CKTUser* users_ = nullptr;
    std::function<void(const std::string&)> openUrl_;
    CKTChatBox* history_;
    QLabel* label_;
    CKTChatEdit* input_;
    std::string logPath_;
};
