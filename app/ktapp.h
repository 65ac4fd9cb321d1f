// The application object: starts the program in its fixed order, owns the
// settings the rest of the program reads, reads them from the profile at
// start-up and writes them back when the main window closes, drives the
// protocol client from idle time and takes the command line as a link.
#pragma once

#include <QCursor>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/connectlink.h"
#include "app/base/ktcassoctable.h"
#include "app/ktappparts.h"
#include "platform/profile/iniprofile.h"

class QMainWindow;
class pPumpDriver;

class CKTApp {
public:
    static constexpr int kLayoutVersion = 4;
    static constexpr int kDefaultAdvPeriod = 60000;
    static constexpr int kAboutDialogId = 100;
    static constexpr int kImportCommand = 57601;
    static constexpr int kAboutCommand = 57664;
    static constexpr std::size_t kLinkFileLineLimit = 4094;
    static constexpr std::size_t kCommandLineLimit = 4095;
    static constexpr std::size_t kFaceNameLimit = 31;
    static constexpr std::size_t kFileTypeKeysLimit = 1023;
    static constexpr std::size_t kFileTypeValueLimit = 259;
    static constexpr const char* kProgramName = "kestrova";
    // Values of the deployment.
    static constexpr const char* kDefaultServer = "localhost";
    static constexpr const char* kReportAddress = "bugs@kestrova.invalid";
    static constexpr const char* kReportForm = "http://kestrova.invalid/report";
    // Private link files handed to a second instance start with this.
    static constexpr const char* kLinkFilePrefix = "kestrova-link-";

    // Null parts: the default ones.
    explicit CKTApp(std::unique_ptr<CKTAppParts> parts = nullptr);
    virtual ~CKTApp();
    CKTApp(const CKTApp&) = delete;
    CKTApp& operator=(const CKTApp&) = delete;

    // The one application object, or null.
    static CKTApp* GetApp();

    // Start-up with the command line (the arguments after the program
    // name, joined by blanks); false ends the program.
    virtual bool InitInstance(const std::string& commandLine);
    virtual bool OnIdle(long count);
    virtual void LoadSettings();
    virtual void SaveSettings();
    // The user's session ends: the settings are written as closing the
    // window writes them, nothing is asked, and the event loop ends.
    void EndSession();
    virtual bool OpenLink(const std::string& commandLine);
    QMainWindow* GetMainFrame() const;
    CKTAppParts& GetParts() const { return *parts_; }

    // Commands of the application: run and enabled state.
    bool OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    // Dialog 100, modal; the result.
    int OnAppAbout();

    // Starts another instance of the program for this link. A link with a
    // password goes through a private file, never the argument list.
    static bool StartInstance(const ConnectLink& link);

    // The profile; its path is set before InitInstance (else the default).
    IniProfile& GetProfile() { return profile_; }
    void SetProfilePath(const std::string& path) { profile_.SetPath(path); }

    ConnectLink& GetLink() { return link_; }
    const ConnectLink& GetLink() const { return link_; }
    KTCAssocTable& GetAssocTable() { return assocTable_; }
    const KTCAssocTable& GetAssocTable() const { return assocTable_; }

    uint32_t GetAskClear() const { return askClear_; }
    void SetAskClear(uint32_t on) { askClear_ = on; }
    uint32_t GetAskReceive() const { return askReceive_; }
    void SetAskReceive(uint32_t on) { askReceive_ = on; }
    uint32_t GetAskExit() const { return askExit_; }
    void SetAskExit(uint32_t on) { askExit_ = on; }
    uint32_t GetAskLaunch() const { return askLaunch_; }
    void SetAskLaunch(uint32_t on) { askLaunch_ = on; }
    const std::string& GetBrowser() const { return browser_; }
    void SetBrowser(const std::string& program) { browser_ = program; }
    const std::string& GetReceiveFileDirectory() const { return receiveFileDir_; }
    void SetReceiveFileDirectory(const std::string& dir) { receiveFileDir_ = dir; }
    const std::string& GetReceiveAdvDirectory() const { return receiveAdvDir_; }
    void SetReceiveAdvDirectory(const std::string& dir) { receiveAdvDir_ = dir; }
    int GetAdvPeriod() const { return advPeriod_; }
    void SetAdvPeriod(int ms) { advPeriod_ = ms; }
    const QCursor& GetSelectionCursor() const { return selectionCursor_; }
    const QCursor& GetCrossCursor() const { return crossCursor_; }
    const QCursor& GetLinkCursor() const { return linkCursor_; }

    // Idle passes run so far.
    long GetIdlePassCount() const { return idlePasses_; }

    // The system's window-text colour as a 0x00BBGGRR word.
    static uint32_t SystemTextColor();

private:
    void RegisterFilters();
    void ReadConfiguration(int layout);
    void ReadColors();
    void ReadFonts();
    void ReadFileTypes();
    void WriteColors();
    // The first line of a link file; false when `path` is no readable file.
    static bool ReadLinkFile(const std::string& path, std::string& line, bool& empty);

    std::unique_ptr<CKTAppParts> parts_;
    std::unique_ptr<pPumpDriver> idle_;
    IniProfile profile_;
    ConnectLink link_;
    uint32_t askClear_ = 1;
    uint32_t askReceive_ = 1;
    uint32_t askExit_ = 1;
    uint32_t askLaunch_ = 0;
    std::string browser_;
    std::string receiveFileDir_ = "/";
    std::string receiveAdvDir_ = "/";
    int advPeriod_ = 0;
    KTCAssocTable assocTable_;
    QCursor selectionCursor_;
    QCursor crossCursor_;
    QCursor linkCursor_;
    long idlePasses_ = 0;
    // "File Types" keys past the key-list limit: not read, but kept.
    std::vector<std::pair<std::string, std::string>> unreadFileTypes_;
};
