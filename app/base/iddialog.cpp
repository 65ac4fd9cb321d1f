/*
 * Keeps a map from numeric ids to controls and runs a dialog modally or modelessly on top of
 * QDialog. Both ways of opening call OnInitDialog first, so a subclass can fill its controls
 * before they are seen.
 */
#include "app/base/iddialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScreen>

#include <algorithm>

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

// Qt's own reject would end with QDialog::Rejected, which is 0, and callers compare with button
// ids.
void IdDialog::reject() { done(IDCANCEL); }

void IdDialog::FitOwnLines(QLabel* label) {
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QScreen* screen = label->screen();
    // A screen 1920 pixels wide caps the label at 1280; without a screen the cap is 640.
    const int cap = screen ? screen->availableGeometry().width() * 2 / 3 : 640;
    label->setMinimumWidth(std::min(widest + 2 * label->margin() + 2, cap));
}
