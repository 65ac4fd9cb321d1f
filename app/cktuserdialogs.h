// The user dialogs: a member's information, the Watch masks, the own
// personal information, and the colour chooser centred on its owner.
#pragma once

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/base/iddialog.h"
#include "widgets/wgrect.h"

class pUser;

// A read-only view of one member: nothing is written back to the pUser. Without a user the labels
// stay blank.
class CKTUserInfoDlg : public IdDialog {
public:
    // Apart from kSoftware these ids have the same values in CKTPersonalInfoDlg, so they identify
    // a control only within its own dialog.
    enum : int { kEmail = 1037, kLogin = 1035, kRealName = 1036, kSoftware = 1039, kText = 1053, kGraphics = 1054,
                 kCursor = 1055 };

    explicit CKTUserInfoDlg(QWidget* owner = nullptr);

    // Not owned; must live while the dialog is open.
    void SetUser(const pUser* user) { user_ = user; }
    void SetCaption(const QString& caption) { caption_ = caption; }

protected:
    void OnInitDialog() override;

private:
    const pUser* user_ = nullptr;
    QString caption_;
    // The controls are children of the dialog, which deletes them.
    QLabel* email_;
    QLabel* login_;
    QLabel* realName_;
    QLabel* software_;
    QCheckBox* text_;
    QCheckBox* graphics_;
    QCheckBox* cursor_;
};

// The three texts are handed over as typed, without trimming or checks, so a getter may return an
// empty string.
class CKTWatchDlg : public IdDialog {
public:
    enum : int { kLogin = 1060, kRealName = 1061, kEmail = 1062 };

    explicit CKTWatchDlg(QWidget* owner = nullptr);

    // The getters read the live controls, so call them before the dialog is destroyed.
    QString GetLogin() const { return login_->text(); }
    QString GetRealName() const { return realName_->text(); }
    QString GetEmail() const { return email_->text(); }

private:
    QLineEdit* login_;
    QLineEdit* realName_;
    QLineEdit* email_;
};

// The caller fills the public fields before opening and reads them after IDOK. After Cancel they
// may already hold edits, since typing in the login copies all the controls into them.
class CKTPersonalInfoDlg : public IdDialog {
public:
    enum : int { kLogin = 1035, kRealName = 1036, kEmail = 1037, kGraphics = 1054, kText = 1053, kCursor = 1055 };

    explicit CKTPersonalInfoDlg(QWidget* owner = nullptr);

    QString login, realName, email;
    bool receiveGraphics = true, receiveText = true, receiveCursor = true;
    // The details besides the login change only outside a channel.
    bool editableDetails = true;

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void ReadControls();
    void ShowValues();
    void OnLoginChanged();

    QLineEdit* login_;
    QLineEdit* realName_;
    QLineEdit* email_;
    QCheckBox* graphics_;
    QCheckBox* text_;
    QCheckBox* cursor_;
    // Kept as a member because ShowValues enables it according to the login.
    QPushButton* ok_;
};

class CKTColor : public QColorDialog {
public:
    CKTColor(COLORREF initial, unsigned flags, QWidget* owner);

    COLORREF GetColor() const;

protected:
    void showEvent(QShowEvent* event) override;
};
