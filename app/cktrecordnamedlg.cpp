/*
 * Asks for one line of text and hands it back in name when OK ends the dialog. Blank text is
 * refused twice, by switching OK off as the text changes and again in accept.
 */
#include "app/cktrecordnamedlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/apphooks.h"

CKTRecordNameDlg::CKTRecordNameDlg(const QString& caption, const QString& okText, QWidget* owner)
    : IdDialog(kTemplateId, caption.isEmpty() ? QStringLiteral("Record name") : caption, owner),
      edit_(new QLineEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Record name :"), edit_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    if (!okText.isEmpty()) ok_->setText(okText);
    // textChanged does not fire for the text the box starts with, so the empty box needs OK
    // switched off by hand.
    ok_->setEnabled(false);
    layout->addWidget(buttons);
    SetDlgItem(kName, edit_);
    SetDlgItem(IDOK, ok_);
    connect(buttons, &QDialogButtonBox::accepted, this, &CKTRecordNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CKTRecordNameDlg::reject);
    connect(edit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { ok_->setEnabled(!text.trimmed().isEmpty()); });
}

void CKTRecordNameDlg::accept() {
    // Enter reaches here even while the button is off.
    if (edit_->text().trimmed().isEmpty()) return;
    // White space counts for the test alone; name keeps the text untrimmed.
    name = edit_->text();
    EndDialog(IDOK);
}
