// The file pane: the channel's shared files with their progress, and the
// Send and Receive dialogs of the file commands.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/base/iddialog.h"
#include "app/base/ktcpanes.h"

class KTCAssocTable;
class KTCFileAssoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class pFile;
class pUser;
class wgGrid;

class CKTSendFileDlg : public IdDialog {
public:
    enum : int { kTypeBox = 1081, kPath = 1082, kBrowse = 1079 };

    // Null: the application's table.
    explicit CKTSendFileDlg(const KTCAssocTable* table = nullptr, QWidget* owner = nullptr);

    void UpdateData();
    void OnEdited();
    void OnBrowse();
    // The text split at its first "/"; without one all of it is the type.
    void GetTypeSubtype(std::string& type, std::string& subtype) const;

    QString typeSubtype;
    QString path;

    QComboBox* GetTypeBox() const { return typeBox_; }
    QLineEdit* GetPathEdit() const { return path_; }
    QPushButton* GetSendButton() const { return ok_; }

protected:
    void OnInitDialog() override;
    void accept() override;
    // The desktop's file-open dialog; empty when cancelled.
    virtual QString ChooseFile(const QString& start, const QString& filter);

private:
    const KTCAssocTable* table_;
    QComboBox* typeBox_;
    QLineEdit* path_;
    QPushButton* ok_;
};

class CKTReceiveDlg : public IdDialog {
public:
    enum : int { kExecute = 1093, kPrompt = 1094, kSaveAs = 1116 };

    explicit CKTReceiveDlg(QWidget* owner = nullptr);

    // What the next dialog starts with; lives as long as the process.
    static bool GetRememberedExecute();
    static void SetRememberedExecute(bool on);

    void OnYes();
    void OnSaveAs();

    bool execute = false;
    QString prompt;
    std::string path;

protected:
    void OnInitDialog() override;
    // The desktop's save dialog (which asks before replacing a file); empty
    // when cancelled.
    virtual std::string ChooseSaveFile(const std::string& target);

private:
    QCheckBox* check_;
    QLabel* prompt_;
};

class CKTFiles : public QWidget, public KTCFilesPane {
public:
    static constexpr int kFormId = 116;
    static constexpr int kGridId = 1080;
    static constexpr int kHeaderCommand = 33004;
    static constexpr int kSendCommand = 32786;
    static constexpr int kReceiveCommand = 32795;
    static constexpr int kDeleteCommand = 32787;
    static constexpr int kProgressColumn = 5;

    explicit CKTFiles(QWidget* parent = nullptr);
    ~CKTFiles() override;

    // Made once, when the grid has none yet.
    void CreateColumns();
    // Rows are addressed by the file's index in the client's list,
    // whatever order a header click sorted them into.
    void AddFileRow(const pFile& file) override;
    void RemoveFileRow(int index) override;
    void ClearFileList() override;
    void SetFileProgress(int index, int percent) override;
    int GetRowCount() const;
    // The client's index of the selected file; -1 when none.
    int GetSelectedFileIndex() const;
    // The grid row showing the file at that index; -1 when none.
    int RowOfIndex(int index) const;
    wgGrid* GetGrid() const { return grid_; }

    // The Receive question for a file offered at `path` (its name on entry,
    // the target after); 1 to download.
    int AskSaveFile(const pUser* author, long size, std::string& path, int& execute) override;
    void OpenReceivedFile(const std::string& path, uint32_t transferId) override;
    void RepaintNow() override { repaint(); }

    // The cells' texts.
    static QString SizeText(uint64_t size);
    static QString DateText(uint32_t date);
    static QString TypeText(const std::string& type, const std::string& subtype);

    // Commands of the pane (send, receive, delete) go to the main frame.
    std::function<void(int id)> postCommand;
    // The main frame's opener: opens the document with the program (empty:
    // the registered one), asking until one works; the program it ends with.
    std::function<std::string(const std::string& program, const std::string& document)> findApplication;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual int RunReceiveDialog(CKTReceiveDlg& dialog) { return dialog.DoModal(); }
    virtual void RunPopupMenu(QMenu& menu, const QPoint& globalPos);
    // Opens the file with the entry's application through the main frame,
    // which asks for another when that fails; the one it ends with is kept
    // in the entry. Without a frame, the entry's application or the desktop.
    virtual void OpenWithApplication(KTCFileAssoc* entry, const std::string& path);
    // A file that would run as a program opens only after this says yes.
    virtual bool ConfirmOpenProgram(const std::string& path);
    virtual KTCAssocTable* GetAssocTable() const;
    virtual std::string GetReceiveDirectory() const;

private:
    struct Listed {
        uint32_t id;
        std::string name;
        std::string type;
        std::string subtype;
    };
    void Post(int id);
    void OpenReceived(const std::string& path, const Listed* file);

    wgGrid* grid_;
    int progressColumn_ = -1;
    // The client's order.
    std::vector<Listed> files_;
};
