/*
 * Implements the document's dialog interface with real windows: the program's own boxes for
 * passwords, waiting, import and export questions and progress, and Qt's file choosers. Texts pass
 * through FromWire and ToWire on their way to and from the boxes, and the filter strings go
 * through FilterToQt. The only state kept between calls is the open wait box, of which there is at
 * most one.
 */
#include "app/base/ktcdocdialogs.h"

#include <QFileDialog>
#include <QPointer>

#include "app/base/passwordbox.h"
#include "app/base/progressbox.h"
#include "app/base/questionbox.h"
#include "app/base/waitbox.h"
#include "app/base/wiretext.h"
#include "foundation/apphooks.h"

namespace {

class ProgramDialogs : public KTCDocDialogs {
public:
    explicit ProgramDialogs(QWidget* owner) : owner_(owner) {}
    ~ProgramDialogs() override { CloseWaitBox(); }

    // The caller's password is written only when the box ends with IDOK; every other result is
    // reported as IDCANCEL.
    int AskPassword(const std::string& label, const std::string& prompt, bool showPassword,
                    std::string& password) override {
        PasswordBox box(owner_);
        box.label = FromWire(label);
        box.prompt = FromWire(prompt);
        box.showPassword = showPassword;
        if (box.DoModal() != IDOK) return IDCANCEL;
        password = ToWire(box.password);
        return IDOK;
    }

    void OpenWaitBox(pClient* client, const std::string& text) override {
        // A box still open is closed first, so a second call replaces it instead of leaving it
        // behind.
        CloseWaitBox();
        wait_ = new WaitBox(client, owner_);
        wait_->text = FromWire(text);
        wait_->Create();
    }

    void CloseWaitBox() override {
        if (!wait_) return;
        // Its own Disconnect button may be what ends the wait.
        wait_->Close();
        // Deletion waits for the event loop because this call may come from within the box's own
        // button handler.
        wait_->deleteLater();
        wait_ = nullptr;
    }

    // The box works on a bool while the document keeps an int, so any value but 0 comes back as 1
    // if the box leaves it on.
    int AskImportMode(int& fit) override {
        bool on = fit != 0;
        const int answer = ::AskImportMode(on);
        fit = on ? 1 : 0;
        return answer;
    }
    int AskImportModeInsert(int& fit) override {
        bool on = fit != 0;
        const int answer = ::AskImportModeInsert(on);
        fit = on ? 1 : 0;
        return answer;
    }
    // The leading :: picks the global function; without it the method would call itself without
    // end.
    int AskSaveFrames() override { return ::AskSaveFrames(); }
    int AskSendSelection() override { return ::AskSendSelection(); }

    std::vector<std::string> GetOpenFileNames(const std::string& title, const std::string& filter) override {
        const QStringList files = QFileDialog::getOpenFileNames(owner_, FromWire(title), QString(),
                                                                QString::fromStdString(FilterToQt(filter)));
        std::vector<std::string> paths;
        for (const QString& f : files) paths.push_back(f.toStdString());
        return paths;
    }

    std::string GetSaveFileName(const std::string& title, const std::string& filter, const std::string& baseName,
                                const std::string& extension) override {
        QFileDialog dialog(owner_, FromWire(title), QString(), QString::fromStdString(FilterToQt(filter)));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt appends this suffix when the user types a name without one.
        dialog.setDefaultSuffix(QString::fromStdString(extension));
        dialog.selectFile(FromWire(baseName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front().toStdString();
    }

    std::string GetFolder(const std::string& title) override {
        return QFileDialog::getExistingDirectory(owner_, FromWire(title)).toStdString();
    }

    void ShowProgress() override { ::ShowProgress(); }
    void HideProgress() override { ::HideProgress(); }
    gProgressCallback GetProgress() override { return &SetProgress; }
    gProgressCallback GetStatusProgress() override { return &SetStatusProgress; }

private:
    QWidget* owner_;
    // Turns null by itself if the box is destroyed elsewhere, so CloseWaitBox does not touch a
    // dead box.
    QPointer<WaitBox> wait_;
};

}  // namespace

std::unique_ptr<KTCDocDialogs> CreateDocDialogs(QWidget* owner) { return std::make_unique<ProgramDialogs>(owner); }

// Cuts the text at the bars and joins each name with the pattern after it. "All|*.bmp;*.jpg;||"
// yields the parts "All", "*.bmp;*.jpg;" and an empty one, and becomes "All (*.bmp *.jpg)".
std::string FilterToQt(const std::string& filter) {
    // "Text|pattern|Text|pattern||" becomes "Text (pattern);;Text (pattern)".
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // A text that does not end in a bar keeps its last part this way.
    if (!part.empty()) parts.push_back(part);
    std::string out;
    // A name without a pattern after it is ignored, and an empty name ends the list.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break;
        std::string patterns = parts[i + 1];
        // Qt separates patterns by spaces. A closing semicolon, as GetOpenFilter writes it, would
        // leave a space before the bracket, so trailing spaces are cut off.
        for (char& c : patterns)
            if (c == ';') c = ' ';
        while (!patterns.empty() && patterns.back() == ' ') patterns.pop_back();
        if (!out.empty()) out += ";;";
        out += parts[i] + " (" + patterns + ")";
    }
    return out;
}
