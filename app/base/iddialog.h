// A dialog whose controls are found by the system's numeric ids and whose
// result is the id of the button that ended it (IDCANCEL for Escape and
// the close box).
#pragma once

#include <QDialog>

#include <map>

class QLabel;

class IdDialog : public QDialog {
    Q_OBJECT

public:
    IdDialog(int templateId, const QString& caption, QWidget* owner);

    int GetTemplateId() const { return templateId_; }
    QWidget* GetDlgItem(int id) const;
    // Modal: opens, returns the ending id.
    virtual int DoModal();
    // Modeless: opens and returns at once.
    virtual bool Create();
    void EndDialog(int id) { done(id); }

protected:
    // Fills the controls before the dialog is shown.
    virtual void OnInitDialog() {}
    void SetDlgItem(int id, QWidget* control);
    void reject() override;
    // A wrapping label is as wide as the longest line its text breaks
    // itself, up to two thirds of the screen: Qt's own guess of its width
    // broke those lines again, leaving a word or two on a line of their own.
    static void FitOwnLines(QLabel* label);

private:
    int templateId_;
    std::map<int, QWidget*> items_;
};
