// What start-up creates beyond the application object itself: the
// document with its protocol client and the main frame. The application
// reaches them only through this seam, so the real document and frame plug
// in by handing the application their own parts.
#pragma once

#include <memory>
#include <string>

class CKTApp;
class QMainWindow;
class pClient;

class CKTAppParts {
public:
    virtual ~CKTAppParts() = default;

    // Creates the document, its client and the main frame (not shown yet);
    // false ends the start.
    virtual bool Create(CKTApp& app) = 0;
    virtual QMainWindow* GetMainFrame() const = 0;
    // The document's protocol client; never null after Create.
    virtual pClient* GetClient() const = 0;
    // The frame's step after the settings are read.
    virtual void AfterCreate() {}
    // The frame's Connect command: with the dialog, or at once.
    virtual void Connect(bool showDialog) {}
    // One pump step of the document; true when it did work.
    virtual bool PumpClient();
    // The document's import command and whether it may run.
    virtual bool CanDraw() const { return false; }
    virtual void OnImport() {}
    // The frame's mail and address openers.
    virtual void MailTo(const std::string& address);
    virtual void OpenUrl(const std::string& address);
};

// The parts the program has until the document and the main frame exist:
// a plain client and a window showing the program's name.
std::unique_ptr<CKTAppParts> CreateDefaultAppParts();
