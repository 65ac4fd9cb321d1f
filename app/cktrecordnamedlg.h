// `CKTRecordNameDlg`: asks for the name of a record to make or play. OK is
// enabled only while the name holds more than white space.
#pragma once

#include "app/base/iddialog.h"

class QLineEdit;
class QPushButton;

class CKTRecordNameDlg : public IdDialog {
public:
    enum : int { kTemplateId = 174, kName = 1152 };

    // Empty texts keep the dialog's own caption and OK text.
    CKTRecordNameDlg(const QString& caption, const QString& okText, QWidget* owner = nullptr);

    // The name as typed, after OK.
    QString name;

    QLineEdit* GetEdit() const { return edit_; }
    QPushButton* GetOkButton() const { return ok_; }

protected:
    void accept() override;

private:
    QLineEdit* edit_;
    QPushButton* ok_;
};
