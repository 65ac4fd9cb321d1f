// `CKTTogglesDlg`: the four questions the program may ask or skip.
#pragma once

#include "app/base/iddialog.h"

class CKTApp;
class QCheckBox;

class CKTTogglesDlg : public IdDialog {
public:
    enum : int { kTemplateId = 127, kReceive = 1120, kClear = 1121, kExit = 1122, kLaunch = 1132 };

    explicit CKTTogglesDlg(QWidget* owner = nullptr);

    // Read before and after the dialog runs.
    bool askClear = true, askReceive = true, askExit = true, askLaunch = false;

    // Fills the dialog from the application and stores it back on OK.
    static int Run(CKTApp& app, QWidget* owner);

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    QCheckBox* Box(int id) const;
};
