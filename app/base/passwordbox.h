// Asks for a password in a masked field; what is typed is never shown or
// logged.
#pragma once

#include <QString>

#include "app/base/iddialog.h"

class QLabel;
class QLineEdit;

class PasswordBox : public IdDialog {
    Q_OBJECT

public:
    enum : int { kPassword = 1509, kLabel = 1510, kPrompt = 1511 };

    explicit PasswordBox(QWidget* owner = nullptr);

    // Read after OK.
    QString password;
    QString label = QStringLiteral("Admin password :");
    QString prompt;
    bool showPassword = true;

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    QLineEdit* edit_;
    QLabel* label_;
    QLabel* prompt_;
};
