// Shared by the document and view tests: a QApplication for the program,
// dialogs that answer from a script, panes and a frame that record what the
// document asked of them, message boxes recorded and answered, and a
// document with its view joined to a channel of the loopback server.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/connectlink.h"
#include "app/base/ktcdocdialogs.h"
#include "app/base/ktcpanes.h"
#include "app/ktdoc.h"
#include "app/ktview.h"
#include "foundation/apphooks.h"
#include "gr/image/gfilter.h"
#include "protocol/client/pclient.h"
#include "tests/support/client/loopserver.h"
#include "tests/support/qt_app_environment.h"

namespace doctest {

// The codecs the program registers at start-up, and a temporary directory
// of the program's own: pictures on their way are named by a per-process
// count, so test programs run side by side must not share one.
class DocEnvironment : public ::testing::Environment {
public:
    // The directory is made first, and mkdtemp writes the final name over the X's, so the pattern
    // has to be a writable array. When it fails, tmp_ stays empty and TMPDIR keeps its old value.
    void SetUp() override {
        char pattern[] = "/tmp/kt_app_testsXXXXXX";
        if (const char* made = ::mkdtemp(pattern)) {
            tmp_ = made;
            ::setenv("TMPDIR", tmp_.c_str(), 1);
        }
        // Each filter is handed over by unique_ptr, so this class keeps nothing to free, and
        // TearDown deals with the directory alone.
        RegisterFilter("DIB", std::make_unique<gDIBFilter>());
        RegisterFilter("WMF", std::make_unique<gWMFFilter>());
        RegisterFilter("JPEG", std::make_unique<gJPEGFilter>());
        RegisterFilter("GIF", std::make_unique<gGIFFilter>());
        RegisterFilter("PNG", std::make_unique<gPNGFilter>());
        RegisterFilter("TARGA", std::make_unique<gTARGAFilter>());
        RegisterFilter("PPT", std::make_unique<gPPTFilter>());
    }
    // An empty tmp_ means SetUp made no directory. The error_code overload is used so that a file
    // which cannot be removed does not throw at the end of the run.
    void TearDown() override {
        if (tmp_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(tmp_, ignored);
    }

private:
    std::string tmp_;
};

// Being inline, the variable exists once however many test sources include this header, so the
// environment is registered once. googletest owns the object and sets environments up in the order
// of registration, so the QApplication stands before DocEnvironment runs and, torn down in
// reverse, outlasts it.
inline ::testing::Environment* const kDocAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new ktest::QtAppEnvironment<QApplication>);
inline ::testing::Environment* const kDocEnvironment = ::testing::AddGlobalTestEnvironment(new DocEnvironment);

// One log every recorder writes to, so the order across them shows.
using Log = std::vector<std::string>;

// Puts a bar between parts and none at the ends: {"a", "", "b"} gives "a||b", and an empty list
// gives "". An empty argument therefore still shows in the log.
inline std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? "|" : "") + parts[i];
    return s;
}

// Answers come from the public fields, which a test sets before it triggers the document. A
// question is logged before its answer is given, so the log shows what the document passed in, not
// what it got back.
class ScriptedDialogs : public KTCDocDialogs {
public:
    explicit ScriptedDialogs(Log& log) : log_(log) {}

    int passwordResult = IDOK;
    std::string passwordTyped = "pw";
    int importMode = 0;
    int importFit = -1;  // what the box leaves in the fit flag; -1 unchanged
    int saveFrames = 1;
    int sendSelection = 1;
    std::vector<std::string> openFiles;
    std::string saveFile;
    std::string folder;

    // Cancelling leaves the caller's password as it was. With OK and show false the password
    // becomes empty whatever passwordTyped holds, so a hidden field cannot pass a typed text on.
    int AskPassword(const std::string& label, const std::string& prompt, bool show, std::string& password) override {
        log_.push_back("AskPassword(" + Join({label, prompt, show ? "shown" : "hidden"}) + ")");
        if (passwordResult == IDOK) password = show ? passwordTyped : std::string();
        return passwordResult;
    }
    void OpenWaitBox(pClient*, const std::string& text) override { log_.push_back("OpenWaitBox(" + text + ")"); }
    void CloseWaitBox() override { log_.push_back("CloseWaitBox"); }
    // The flag is logged as it came in, then changed. With importFit 1, importMode 0 and an
    // incoming fit of 0 the log reads "AskImportMode(0)", fit becomes 1 and 0 is returned. Mode 3
    // leaves fit alone even when importFit is set.
    int AskImportMode(int& fit) override {
        log_.push_back("AskImportMode(" + std::to_string(fit) + ")");
        if (importFit >= 0 && importMode != 3) fit = importFit;
        return importMode;
    }
    // Shares importMode and importFit with AskImportMode; the name in the log tells which of the
    // two boxes the document opened.
    int AskImportModeInsert(int& fit) override {
        log_.push_back("AskImportModeInsert(" + std::to_string(fit) + ")");
        if (importFit >= 0 && importMode != 3) fit = importFit;
        return importMode;
    }
    int AskSaveFrames() override {
        log_.push_back("AskSaveFrames");
        return saveFrames;
    }
    int AskSendSelection() override {
        log_.push_back("AskSendSelection");
        return sendSelection;
    }
    // The list is handed out again on each call, so a test that opens files twice must change
    // openFiles in between. The second argument is not logged.
    std::vector<std::string> GetOpenFileNames(const std::string& title, const std::string&) override {
        log_.push_back("GetOpenFileNames(" + title + ")");
        return openFiles;
    }
    std::string GetSaveFileName(const std::string& title, const std::string&, const std::string& base,
                                const std::string& ext) override {
        log_.push_back("GetSaveFileName(" + Join({title, base, ext}) + ")");
        return saveFile;
    }
    std::string GetFolder(const std::string& title) override {
        log_.push_back("GetFolder(" + title + ")");
        return folder;
    }
    // Show and hide move one counter, so a balanced run ends at 0, a forgotten hide leaves it
    // positive and a surplus hide makes it negative.
    void ShowProgress() override { ++progressShown; }
    void HideProgress() override { --progressShown; }
    gProgressCallback GetProgress() override { return nullptr; }
    gProgressCallback GetStatusProgress() override { return &StatusProgress; }

    int progressShown = 0;
    // Static because StatusProgress has no object to write to. All instances share it and nothing
    // here empties it, so a test that checks the percentages should clear it first.
    static inline std::vector<int> statusPercents;

private:
    static int StatusProgress(int percent) {
        statusPercents.push_back(percent);
        return 1;
    }
    // Held by reference: the log must outlive the dialogs, which the document owns once they are
    // passed to it.
    Log& log_;
};

// Every pane the document reaches, in one object.
class RecordingPanes : public KTCChatPane,
                       public KTCUserPane,
                       public KTCFilesPane,
                       public KTCAdvsPane,
                       public KTCHtmlPane {
public:
    explicit RecordingPanes(Log& log) : log_(log) {}

    int saveAnswer = 1;
    // Used when saveAnswer is not 0.
    std::string savePath;  // where a Yes saves; empty keeps the offered name

    void AddChatLine(const std::string& a, const std::string& t, int k) override {
        Put("AddChatLine(" + Join({a, t, std::to_string(k)}) + ")");
    }
    void ClearChat() override { Put("ClearChat"); }
    void UpdateInputState() override { Put("UpdateInputState"); }
    void ClearInput() override { Put("ClearInput"); }
    // Logged as "RepaintPane", not under the method's own name; expected logs must use that text.
    void RepaintNow() override { Put("RepaintPane"); }
    void AddUserRow(const pUser& u) override { Put("AddUserRow(" + u.GetNick() + ")"); }
    void RemoveUserRow(const pUser& u) override { Put("RemoveUserRow(" + u.GetNick() + ")"); }
    void UpdateUserRow(const pUser& u) override { Put("UpdateUserRow(" + u.GetNick() + ")"); }
    void RenameUserRow(const std::string& old, const pUser& u) override {
        Put("RenameUserRow(" + Join({old, u.GetNick()}) + ")");
    }
    void ClearUserList() override { Put("ClearUserList"); }
    void ShowUserInfo(const pUser& u, const std::string& caption) override {
        Put("ShowUserInfo(" + Join({u.GetNick(), caption}) + ")");
    }
    void ClearFileList() override { Put("ClearFileList"); }
    void AddFileRow(const pFile& f) override { Put("AddFileRow(" + f.GetName() + ")"); }
    void RemoveFileRow(int i) override { Put("RemoveFileRow(" + std::to_string(i) + ")"); }
    void SetFileProgress(int i, int p) override {
        Put("SetFileProgress(" + Join({std::to_string(i), std::to_string(p)}) + ")");
    }
    // The log holds the path as offered, before savePath replaces it. With size 5, offered "a.txt"
    // and savePath "/tmp/b", a null user gives "AskSaveFile(null|5|a.txt)" and the caller receives
    // "/tmp/b". The execute flag stays as the caller set it.
    int AskSaveFile(const pUser* a, long size, std::string& path, int& execute) override {
        Put("AskSaveFile(" + Join({a ? a->GetNick() : "null", std::to_string(size), path}) + ")");
        if (saveAnswer && !savePath.empty()) path = savePath;
        return saveAnswer;
    }
    // The two values are parted by a comma here, where the calls built with Join use a bar.
    void OpenReceivedFile(const std::string& path, uint32_t transferId) override {
        Put("OpenReceivedFile(" + path + "," + std::to_string(transferId) + ")");
    }
    void AddAdvert(const std::string& path) override { Put("AddAdvert(" + path + ")"); }
    void StopTimers() override { Put("StopTimers"); }
    void StartTimers() override { Put("StartTimers"); }
    void NavigateTo(const std::string& a) override { Put("NavigateTo(" + a + ")"); }
    void AddToHistory(const std::string& a) override { Put("AddToHistory(" + a + ")"); }

private:
    void Put(std::string s) { log_.push_back(std::move(s)); }
    Log& log_;
};

// Writes to the same log as the dialogs and panes, so a test can check, for example, that a title
// change came before a repaint of the pane.
class RecordingFrame : public KTCFrameLink {
public:
    explicit RecordingFrame(Log& log) : log_(log) {}
    void MarkActivity(int pane, bool on) override {
        Put("MarkActivity(" + Join({std::to_string(pane), on ? "on" : "off"}) + ")");
    }
    // The std::string around the first literal is needed, since two plain character pointers
    // cannot be added.
    void ShowRecorderBar(bool shown) override { Put(std::string("ShowRecorderBar(") + (shown ? "1" : "0") + ")"); }
    void UpdatePalette() override { Put("UpdatePalette"); }
    void RecalcPanes() override { Put("RecalcPanes"); }
    void PostCommand(int id) override { Put("PostCommand(" + std::to_string(id) + ")"); }
    void RepaintMainWindow() override { Put("RepaintMainWindow"); }
    void OnTitleChanged(const std::string& t) override { Put("OnTitleChanged(" + t + ")"); }
    void UpdateToolButtons(int tool) override { Put("UpdateToolButtons(" + std::to_string(tool) + ")"); }
    void UpdateColorButtons(int index) override { Put("UpdateColorButtons(" + std::to_string(index) + ")"); }
    void OpenUrl(const std::string& a) override { Put("OpenUrl(" + a + ")"); }

private:
    void Put(std::string s) { log_.push_back(std::move(s)); }
    Log& log_;
};

// Message boxes recorded into the log as "Message(text)" and answered from
// a queue (then with `answer`).
class MessageScript {
public:
    // The installed hook keeps a pointer to this object, which is why copying is deleted and the
    // destructor removes the hooks. The object must live as long as boxes may be shown.
    explicit MessageScript(Log& log) : log_(log) {
        AppHooks hooks;
        hooks.applicationName = "Kestrova";
        hooks.showMessage = [this](const std::string& text, const std::string&, unsigned int style) {
            log_.push_back("Message(" + text + ")");
            styles.push_back(style);
            // Queued answers go first, in order, and the fixed one serves from then on. With
            // answers {IDCANCEL} and answer IDOK the first box returns IDCANCEL and the later ones
            // IDOK.
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return answer;
        };
        InstallAppHooks(std::move(hooks));
    }
    ~MessageScript() { RemoveAppHooks(); }
    MessageScript(const MessageScript&) = delete;
    MessageScript& operator=(const MessageScript&) = delete;

    std::deque<int> answers;
    int answer = IDOK;
    // One entry for each box shown, in the same order as the "Message" lines of the log.
    std::vector<unsigned int> styles;

private:
    Log& log_;
};

// The document with its settings and second-instance launch under test.
class TestDoc : public CKTDoc {
public:
    using CKTDoc::CKTDoc;

    // These stand in for stored settings: the getters below return them, so a test can switch a
    // question on or off between two actions.
    bool askClear = true, askReceive = true, askExit = true, askLaunch = false;
    std::string advertDir;
    int channelsDialogResult = IDCANCEL;
    std::vector<std::string> launches;  // "user|channel|password"
    std::vector<std::string> channelsDialogs;

    bool GetAskClearImage() const override { return askClear; }
    bool GetAskReceiveImage() const override { return askReceive; }
    bool GetAskExit() const override { return askExit; }
    bool GetAskLaunchUrl() const override { return askLaunch; }
    std::string GetAdvertDirectory() const override { return advertDir; }
    // Opens no dialog. A call with join true and kind 2 is kept as "join|2", and the preset result
    // is returned.
    int RunChannelsDialog(bool join, int kind) override {
        channelsDialogs.push_back(std::string(join ? "join" : "delete") + "|" + std::to_string(kind));
        return channelsDialogResult;
    }
    // Starts no process, but reports success, so the document goes on as if a second instance were
    // running.
    bool LaunchInstance(const ConnectLink& link) override {
        launches.push_back(link.user + "|" + link.channel + "|" + link.channelPassword);
        return true;
    }
};

// A mouse event on the view's window, as the platform would send it.
inline void Mouse(CKTView& view, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    // The point is in viewport coordinates. sendEvent delivers at once, so the effects can be
    // checked when this returns. By Qt's rules a move carries NoButton with the pressed buttons in
    // held, and a release no longer has its button in held.
    QMouseEvent e(type, QPointF(p), view.viewport()->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &e);
}

// With the default empty password LoopServer lets anyone join. The small size is the picture size
// the channel announces.
inline pChannelDesc Channel(const char* name, const char* accessPassword = "") {
    pChannelDesc desc;
    desc.Name = StringItem(name);
    desc.AccessPassword = accessPassword;
    desc.Txt = desc.Graph = desc.Cursors = 1;
    desc.Width = 320;
    desc.Height = 240;
    return desc;
}

// A document, its view and its recorders, logged in to the server as
// `nick`.
struct Peer {
    // Declared first, so that it is built before the recorders that refer to it and destroyed
    // after them.
    Log log;
    // Borrowed from the document, which owns the dialogs; it dangles once doc is reset.
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<TestDoc> doc;
    std::unique_ptr<RecordingPanes> panes;
    std::unique_ptr<RecordingFrame> frame;
    std::unique_ptr<CKTView> view;

    explicit Peer(const std::string& nick, bool withPanes = true) {
        auto d = std::make_unique<ScriptedDialogs>(log);
        dialogs = d.get();
        doc = std::make_unique<TestDoc>(std::move(d));
        frame = std::make_unique<RecordingFrame>(log);
        doc->SetFrameLink(frame.get());
        if (withPanes) {
            panes = std::make_unique<RecordingPanes>(log);
            doc->AddView(panes.get());
        }
        view = std::make_unique<CKTView>(doc.get());
        view->resize(360, 280);
        view->show();
        // Runs after the frame, panes and view are attached, so the calls it causes reach the
        // recorders. The clear below then drops them, and a test starts with an empty log.
        doc->OnNewDocument();
        doc->GetClient()->SetNick(nick);
        log.clear();
    }
    // The view goes first because it was built on the document, and the panes are detached while
    // the document still exists. The frame is a member and so outlives doc. The last line frees
    // objects queued with deleteLater, which would otherwise wait for an event loop.
    ~Peer() {
        view.reset();
        if (panes) doc->RemoveView(panes.get());
        doc.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    pClient& Client() const { return *doc->GetClient(); }

    // Returns false when Connect refuses or the wait runs out. With a channel it waits until that
    // is joined; with null, being connected is enough.
    bool Login(const LoopServer& server, const char* channel) {
        pServerAttr attr("127.0.0.1", server.Port(), 1000);
        if (!Client().Connect(attr, nullptr, channel, nullptr)) return false;
        return Pump({this}, [&] { return channel ? Client().CopyState().IsJoined() : Client().CopyState().IsConnected(); });
    }

    // Pumps the documents from the test's loop until `done` holds.
    static bool Pump(std::initializer_list<Peer*> peers, const std::function<bool()>& done, int ms = 10000) {
        return RunUntil(
            [&] {
                // Documents advance only when pumped, so every peer whose progress matters to the
                // condition must be in the list. All are pumped before the condition is tested, so
                // it sees this round's changes.
                for (Peer* p : peers) p->doc->PumpClient();
                return done();
            },
            ms);
    }
};

}  // namespace doctest
