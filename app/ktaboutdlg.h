// The About dialog: product name, version line and the two contact buttons,
// which open mail or the report form without closing the dialog.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class QLabel;

class CKTAboutDlg : public QDialog {
public:
    static constexpr int kVersionLine = 1075;
    static constexpr int kMailButton = 1139;
    static constexpr int kFormButton = 1140;
    static constexpr int kVersionText = 10031;

    explicit CKTAboutDlg(QWidget* parent, std::string reportAddress, std::string reportForm);

    // Called with the button's caption.
    std::function<void(const std::string&)> onMail;
    std::function<void(const std::string&)> onForm;

    QLabel* GetVersionLine() const { return version_; }
    QPushButton* GetMailButton() const { return mail_; }
    QPushButton* GetFormButton() const { return form_; }

private:
    QLabel* version_;
    QPushButton* mail_;
    QPushButton* form_;
};
