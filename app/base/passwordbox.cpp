/*
 * Builds the dialog's widgets once in the constructor and moves data through the public fields:
 * OnInitDialog copies them into the widgets, and accept copies the typed text back before ending
 * with IDOK. The caller therefore sets label, prompt, password and showPassword before the box
 * opens. Cancel does not go through accept, so password stays as it was.
 */
#include "app/base/passwordbox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/apphooks.h"

PasswordBox::PasswordBox(QWidget* owner) : IdDialog(532, QStringLiteral("Kestrova"), owner) {
    auto* layout = new QGridLayout(this);
    prompt_ = new QLabel(this);
    prompt_->setAlignment(Qt::AlignCenter);
    prompt_->setWordWrap(true);
    SetDlgItem(kPrompt, prompt_);
    layout->addWidget(prompt_, 0, 0, 1, 2);
    label_ = new QLabel(this);
    SetDlgItem(kLabel, label_);
    layout->addWidget(label_, 1, 0);
    edit_ = new QLineEdit(this);
    edit_->setEchoMode(QLineEdit::Password);
    SetDlgItem(kPassword, edit_);
    layout->addWidget(edit_, 1, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    SetDlgItem(IDOK, ok);
    connect(ok, &QPushButton::clicked, this, &PasswordBox::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgItem(IDCANCEL, cancel);
    connect(cancel, &QPushButton::clicked, this, &PasswordBox::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
}

void PasswordBox::OnInitDialog() {
    label_->setText(label);
    prompt_->setText(prompt);
    FitOwnLines(prompt_);
    edit_->setText(password);
    // With showPassword false the field is hidden but still filled, so accept hands the same
    // password back.
    label_->setVisible(showPassword);
    edit_->setVisible(showPassword);
    if (showPassword) edit_->setFocus();
}

void PasswordBox::accept() {
    password = edit_->text();
    EndDialog(IDOK);
}
