// `CMainFrame`: the program's one window. It holds the bars, the three
// splitters with the panes, and the collaboration pane that takes the
// whiteboard's place when switched in; it keeps the title, blinks the
// button of a hidden pane that had activity and runs the main window's
// commands (mainfrmcmds.h), asking the document for everything else.
//
// A command goes to the focused pane first (a widget that is a
// KTCCommandTarget), then to the frame, then to the application.
#pragma once

#include <QMainWindow>

#include <functional>
#include <map>
#include <string>

#include "app/cktaudiobar.h"
#include "app/mainfrmcmds.h"

class CKTApp;
class KTCFrameDocument;
class KTCStatusBar;
class CKTMainToolBar;
class QAction;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class wgSplitterWnd;

// A pane that takes commands while it has the focus.
class KTCCommandTarget {
public:
    virtual ~KTCCommandTarget() = default;
    // True when the pane ran the command.
    virtual bool OnPaneCommand(int id) = 0;
    // Whether the pane takes the command now; it may adjust the state.
    virtual bool UpdatePaneCommand(int id, KTCCommandState& state) { return false; }
};

// The panes the frame places; a null slot stays an empty pane.
struct KTCFramePanes {
    QWidget* advs = nullptr;
    QWidget* view = nullptr;
    QWidget* chat = nullptr;
    QWidget* users = nullptr;
    QWidget* files = nullptr;
    QWidget* html = nullptr;
};

class CMainFrame : public QMainWindow {
public:
    static constexpr int kAdvertHeight = 80;
    static constexpr int kTimerPeriod = 500;

    // The frame owns the pane widgets it is given.
    CMainFrame(CKTApp* app, KTCFrameDocument& doc, const KTCFramePanes& panes, QWidget* parent = nullptr);
    ~CMainFrame() override;

    KTCFrameDocument& GetDocument() const { return doc_; }
    QWidget* GetCanvasView() const { return panes_.view; }
    QWidget* GetHtmlView() const { return panes_.html; }
    QWidget* GetUserPane() const { return panes_.users; }
    QWidget* GetFilesPane() const { return panes_.files; }
    QWidget* GetChatPane() const { return panes_.chat; }
    KTCStatusBar* GetStatusBar() const { return status_; }
    // The drawing palette, a pop-up the frame shows by the drawing right;
    // null until the palette exists. `make` makes it when it is first
    // shown: it stays hidden until the drawing right comes.
    void SetPaletteMaker(std::function<QWidget*()> make) { makePalette_ = std::move(make); }
    QWidget* GetPalette() const { return palette_; }
    // The collaboration view's address box, shown on a row of its own
    // with the browser bar.
    void SetAddressBox(QWidget* box);
    CKTMainToolBar* GetMainToolBar() const { return mainBar_; }
    // Kept, never created as a window.
    const CKTAudioBar& GetAudioBar() const { return audioBar_; }

    void AfterCreate();
    void RecalcPanes();
    void UpdatePalette();
    bool SwitchPane(int mode);
    int GetPaneMode() const { return paneMode_; }
    void MarkActivity(int mode, bool on);
    bool GetActivity(int mode) const { return mode == 0 ? boardActivity_ : htmlActivity_; }
    // Whether the pane's button is highlighted now.
    bool IsHighlighted(int mode) const;
    void DisplayBoardBars(bool show);
    void DisplayBrowserBars(bool show);
    // Shows or hides one bar as a band of the rebar: hidden while the
    // Tool bar command has the rebar hidden.
    void SetBandVisible(QToolBar* bar, bool visible);
    void Connect(bool showDialog);
    void OpenUrl(const std::string& address);
    void MailTo(const std::string& address);
    // Opens the document with the program (empty: the one registered for
    // it), asking for another until one works; the program that opened it,
    // or the one given when the user cancels.
    std::string FindApplication(const std::string& program, const std::string& document);
    void ShowRecorderBar(bool show);
    void OnUpdateFrameTitle(bool add);
    // Rescales the panes to a new client size; a size of 0 only records it.
    void OnSize(int cx, int cy);
    // Saves the settings, then asks the document; true lets the frame close.
    bool OnClose();
    // Timer 1's step.
    void OnTimer();
    bool IsAdvertShown() const { return advertShown_; }
    bool IsRecordingPaused() const { return recordingPaused_; }

    // Commands: the action of an id (null when it has none), running one
    // along the route, and the states brought up to date.
    QAction* GetAction(int id) const;
    bool OnCommand(int id);
    KTCCommandState GetCommandState(int id) const;
    void UpdateCommandStates();
    // What the rules see of the panes now.
    KTCCommandInputs GatherInputs() const;

    // The splitters: outer (strip, rest), middle (board, chat row, files),
    // inner (chat, users).
    QSplitter* GetOuterSplitter() const;
    QSplitter* GetMiddleSplitter() const;
    QSplitter* GetInnerSplitter() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    // The bars and the status bar; then the splitters with their panes.
    void OnCreate();
    void OnCreateClient();
    QToolBar* AddToolBar(const char* name, std::initializer_list<int> ids);
    QAction* Add(QMenu* menu, int id);
    // The frame's own handler; false when it has none for `id`.
    bool OnFrameCommand(int id);
    KTCCommandTarget* FocusedTarget() const;
    void Highlight(int mode, bool on);
    void ShowPalette();

    void OnDisconnect();
    void OnHelp();
    void OnJoinOrDelete(bool deleteMode);
    void OnLeave();
    void OnClearBoard();
    void OnCapture(int id);
    void OnAdvertisement();
    void OnSaveChat(bool log);
    void OnClearChat();
    void OnPrivileges();
    void OnAccessMode();
    void OnKick();
    void OnMailTo();
    void OnReceiveFile();
    void OnDeleteFile();
    void OnFrames(int id);
    void OnRecording(int id);
    void OnToggles();
    void OnUserColor();
    void OnUserInfo();

    CKTApp* app_;
    KTCFrameDocument& doc_;
    KTCFramePanes panes_;
    QWidget* palette_ = nullptr;
    std::function<QWidget*()> makePalette_;
    std::map<int, QAction*> actions_;
    QToolBar* channelBar_ = nullptr;
    QToolBar* editBar_ = nullptr;
    CKTMainToolBar* mainBar_ = nullptr;
    QToolBar* browserBar_ = nullptr;
    QToolBar* recordBar_ = nullptr;
    QToolBar* addressBar_ = nullptr;
    CKTAudioBar audioBar_;
    bool palettePlaced_ = false;
    KTCStatusBar* status_ = nullptr;
    QMenu* audioMenu_ = nullptr;
    bool advertShown_ = true;
    wgSplitterWnd* outer_ = nullptr;
    wgSplitterWnd* middle_ = nullptr;
    wgSplitterWnd* inner_ = nullptr;
    int paneMode_ = 0;
    bool htmlActivity_ = false;
    bool boardActivity_ = false;
    bool highlight_[2] = {false, false};
    QTimer* timer_ = nullptr;
    QTimer* updateTimer_ = nullptr;
    bool recordingPaused_ = false;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    // The rebar's state: hidden as a whole, and each band's own.
    bool barsHidden_ = false;
    std::map<QToolBar*, bool> bandVisible_;
};
