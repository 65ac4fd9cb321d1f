/*
 * Lets the user choose which questions are asked, with four bool fields carrying the choices
 * between the application and the check boxes. Run copies the settings into the fields,
 * OnInitDialog sets the boxes from them, accept reads the boxes back, and Run stores the fields in
 * the application if the result is IDOK.
 */
#include "app/ckttogglesdlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "app/ktapp.h"
#include "foundation/apphooks.h"

CKTTogglesDlg::CKTTogglesDlg(QWidget* owner) : IdDialog(kTemplateId, QStringLiteral("Toggles"), owner) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Ask confirmation before:"), this);
    auto* inner = new QVBoxLayout(group);
    const std::pair<int, const char*> boxes[] = {{kClear, "Clearing whiteboard"},
                                                 {kReceive, "Receiving whiteboard"},
                                                 {kExit, "Exiting program"},
                                                 {kLaunch, "Launch URL on join"}};
    for (const auto& [id, text] : boxes) {
        auto* box = new QCheckBox(QString::fromLatin1(text), group);
        inner->addWidget(box);
        SetDlgItem(id, box);
    }
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CKTTogglesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CKTTogglesDlg::reject);
}

// The cast is unchecked, so id must be one of the four the constructor registered with a check
// box.
QCheckBox* CKTTogglesDlg::Box(int id) const { return static_cast<QCheckBox*>(GetDlgItem(id)); }

void CKTTogglesDlg::OnInitDialog() {
    Box(kClear)->setChecked(askClear);
    Box(kReceive)->setChecked(askReceive);
    Box(kExit)->setChecked(askExit);
    Box(kLaunch)->setChecked(askLaunch);
}

// Cancelling skips this, so the fields keep the values they had before the dialog ran.
void CKTTogglesDlg::accept() {
    askClear = Box(kClear)->isChecked();
    askReceive = Box(kReceive)->isChecked();
    askExit = Box(kExit)->isChecked();
    askLaunch = Box(kLaunch)->isChecked();
    EndDialog(IDOK);
}

int CKTTogglesDlg::Run(CKTApp& app, QWidget* owner) {
    CKTTogglesDlg dialog(owner);
    // Set before DoModal, since the boxes take their first state from these fields.
    dialog.askClear = app.GetAskClear() != 0;
    dialog.askReceive = app.GetAskReceive() != 0;
    dialog.askExit = app.GetAskExit() != 0;
    dialog.askLaunch = app.GetAskLaunch() != 0;
    const int result = dialog.DoModal();
    if (result != IDOK) return result;
    app.SetAskClear(dialog.askClear);
    app.SetAskReceive(dialog.askReceive);
    app.SetAskExit(dialog.askExit);
    app.SetAskLaunch(dialog.askLaunch);
    return result;
}
