// The file-type dialogs: "Edit file types" over a copy of the table,
// "File type content" for one type, and "Browse" for a program's command
// line.
#pragma once

#include <QDialog>

#include <string>

#include "app/base/ktcassoctable.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The program chooser of the Browse buttons; empty when cancelled.
std::string ChooseProgramFile(QWidget* parent);
// The resource filter "Name|patterns|...||" in the file dialog's form.
QString FileDialogFilter(const std::string& resourceFilter);

class CKTFileTypeDlg : public QDialog {
public:
    static constexpr int kDialogId = 123;
    static constexpr int kTypeBox = 1114;
    static constexpr int kApplicationEdit = 1109;
    static constexpr int kBrowseButton = 1115;
    static constexpr int kExtensionsEdit = 1111;

    // Null: the application's table.
    explicit CKTFileTypeDlg(const KTCAssocTable* table = nullptr, QWidget* parent = nullptr);

    // Presets, before the dialog opens; results after OK.
    void SetTypeText(const std::string& text) { typeText_ = text; }
    void SetApplication(const std::string& text) { application_ = text; }
    void SetExtensions(const std::string& text) { extensions_ = text; }
    const std::string& GetTypeText() const { return typeText_; }
    const std::string& GetApplication() const { return application_; }
    const std::string& GetExtensions() const { return extensions_; }

    // Fills the controls; runs once, when the dialog is first shown.
    void OnInitDialog();
    void OnBrowse();
    void accept() override;
    void reject() override { done(2); }

    QComboBox* GetTypeBox() const { return typeBox_; }
    QLineEdit* GetApplicationEdit() const { return applicationEdit_; }
    QLineEdit* GetExtensionsEdit() const { return extensionsEdit_; }
    QPushButton* GetOkButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;
    virtual std::string ChooseProgram() { return ChooseProgramFile(this); }

private:
    void ReadControls();

    const KTCAssocTable* table_;
    std::string typeText_;
    std::string application_;
    std::string extensions_;
    bool initialised_ = false;
    QComboBox* typeBox_;
    QLineEdit* applicationEdit_;
    QLineEdit* extensionsEdit_;
    QPushButton* ok_;
};

class CKTFileTypesDlg : public QDialog {
public:
    static constexpr int kDialogId = 122;
    static constexpr int kTypeList = 1106;
    static constexpr int kApplicationText = 1107;
    static constexpr int kExtensionsText = 1108;
    static constexpr int kNewButton = 1110;
    static constexpr int kRemoveButton = 1112;
    static constexpr int kEditButton = 1113;
    static constexpr int kRemoveQuestion = 10059;

    // Null: the application's table, which takes the edits on OK.
    explicit CKTFileTypesDlg(KTCAssocTable* table = nullptr, QWidget* parent = nullptr);

    void OnSelectionChanged();
    void OnNewType();
    void OnRemove();
    void OnEdit();
    void accept() override;
    void reject() override { done(2); }

    const KTCAssocTable& GetCopy() const { return copy_; }
    QListWidget* GetList() const { return list_; }
    QLabel* GetApplicationText() const { return applicationText_; }
    QLabel* GetExtensionsText() const { return extensionsText_; }
    QPushButton* GetRemoveButton() const { return remove_; }
    QPushButton* GetEditButton() const { return edit_; }

protected:
    // Runs the type dialog (its result: 1 OK, 2 Cancel); tests answer it
    // themselves.
    virtual int RunTypeDialog(CKTFileTypeDlg& dialog) { return dialog.exec(); }

private:
    void AddEntryFrom(const CKTFileTypeDlg& dialog);
    void SelectText(const QString& text);

    KTCAssocTable* table_;
    KTCAssocTable copy_;
    QListWidget* list_;
    QLabel* applicationText_;
    QLabel* extensionsText_;
    QPushButton* remove_;
    QPushButton* edit_;
};

class CKTBrowseDlg : public QDialog {
public:
    static constexpr int kDialogId = 115;
    static constexpr int kCommandEdit = 1078;
    static constexpr int kBrowseButton = 1079;

    explicit CKTBrowseDlg(QWidget* parent = nullptr);

    // Before the dialog opens; an empty caption keeps "Browse".
    void SetCaption(const std::string& caption) { caption_ = caption; }
    void SetCommandLine(const std::string& text) { commandLine_ = text; }
    // After OK.
    const std::string& GetCommandLine() const { return commandLine_; }

    void OnInitDialog();
    void OnBrowse();
    void accept() override;
    void reject() override { done(2); }

    QLineEdit* GetCommandEdit() const { return edit_; }
    QPushButton* GetOkButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;
    virtual std::string ChooseProgram() { return ChooseProgramFile(this); }

private:
    std::string caption_;
    std::string commandLine_;
    bool initialised_ = false;
    QLineEdit* edit_;
    QPushButton* ok_;
};
