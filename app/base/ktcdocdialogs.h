// The dialogs the document opens, behind one seam: the program uses the
// real ones, tests script the answers. Results keep the system's ids.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gr/image/graster.h"

class QWidget;
class pClient;

class KTCDocDialogs {
public:
    virtual ~KTCDocDialogs() = default;

    // Password box: IDOK with the typed text, else IDCANCEL.
    virtual int AskPassword(const std::string& label, const std::string& prompt, bool showPassword,
                            std::string& password) = 0;
    // The modeless wait box for the client; closed by CloseWaitBox.
    virtual void OpenWaitBox(pClient* client, const std::string& text) = 0;
    virtual void CloseWaitBox() = 0;

    // Overwrite 0, Append 1, Cancel 3; `fit` follows the box on an answer.
    virtual int AskImportMode(int& fit) = 0;
    // Overwrite 0, Append 1, Insert 2, Cancel 3.
    virtual int AskImportModeInsert(int& fit) = 0;
    // Current 1, All 0, Cancel 2.
    virtual int AskSaveFrames() = 0;
    // Selected 0, Whiteboard 1, Cancel 2.
    virtual int AskSendSelection() = 0;

    // File choosers; empty when cancelled.
    virtual std::vector<std::string> GetOpenFileNames(const std::string& title, const std::string& filter) = 0;
    virtual std::string GetSaveFileName(const std::string& title, const std::string& filter,
                                        const std::string& baseName, const std::string& extension) = 0;
    virtual std::string GetFolder(const std::string& title) = 0;

    // The progress box of long image operations and its callback.
    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    virtual gProgressCallback GetProgress() = 0;
    // The status bar's percent display, also a progress callback.
    virtual gProgressCallback GetStatusProgress() = 0;
};

// The program's dialogs over this window (may be null).
std::unique_ptr<KTCDocDialogs> CreateDocDialogs(QWidget* owner);

// "a|b||" filter text of the system's file dialogs in Qt's form.
std::string FilterToQt(const std::string& filter);
