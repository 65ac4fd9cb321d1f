// The chat's two dialogs: the modeless private message (one at a time,
// owned by the user list; Send keeps it open) and the chat colours.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

#include "app/base/iddialog.h"
#include "widgets/wgbutton.h"

class CKTUser;
class KTCChatBox;

class CKTPrivateMsgDlg : public IdDialog {
public:
    enum : int { kFromLabel = 1098, kReceived = 1099, kToLabel = 1100, kMessage = 1101 };

    explicit CKTPrivateMsgDlg(CKTUser* users);

    void SetSender(const QString& sender) { sender_ = sender; }
    void SetRecipient(const QString& recipient) { recipient_ = recipient; }
    void SetReceived(const QString& text) { received_ = text; }
    void SetMessage(const QString& text) { message_ = text; }
    const QString& GetRecipient() const { return recipient_; }
    QPlainTextEdit* GetMessageBox() const { return messageBox_; }
    QPushButton* GetSendButton() const { return send_; }

    void OnSend();
    void OnCancel();

protected:
    void OnInitDialog() override;
    void reject() override { OnCancel(); }

private:
    void OnMessageChanged();

    CKTUser* users_;
    QString sender_, recipient_, received_, message_;
    QLabel* fromLabel_;
    QPlainTextEdit* receivedBox_;
    QLabel* toLabel_;
    QPlainTextEdit* messageBox_;
    QPushButton* send_;
    QPushButton* cancel_;
};

class CKTColorsDlg : public IdDialog {
public:
    enum : int {
        kPrivateIn = 1103,
        kPrivateOut = 1104,
        kUrl = 1105,
        kBold = 1066,
        kItalic = 1068,
        kUnderline = 1070,
        kStrikeout = 1071,
        kDefault = 1102,
    };

    // The history restyled on OK; may be null.
    CKTColorsDlg(KTCChatBox* history, QWidget* owner);

    // The colour chooser; true and the colour on OK. The platform's by default.
    void SetChooser(std::function<bool(COLORREF&)> choose) { choose_ = std::move(choose); }
    void OnChoose(int id);
    void OnDefault();
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    KTCChatBox* history_;
    std::function<bool(COLORREF&)> choose_;
    wgButton* swatches_[3];
    QCheckBox* bits_[4];
};
