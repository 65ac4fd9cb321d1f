#include "app/base/iddialog.h"

#include "foundation/apphooks.h"

IdDialog::IdDialog(int templateId, const QString& caption, QWidget* owner) : QDialog(owner), templateId_(templateId) {
    setWindowTitle(caption);
}

QWidget* IdDialog::GetDlgItem(int id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

void IdDialog::SetDlgItem(int id, QWidget* control) {
    items_[id] = control;
    control->setObjectName(QString::number(id));
}

int IdDialog::DoModal() {
    OnInitDialog();
    return exec();
}

bool IdDialog::Create() {
    OnInitDialog();
    show();
    return true;
}

void IdDialog::reject() { done(IDCANCEL); }
