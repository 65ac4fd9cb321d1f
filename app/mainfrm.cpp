/*
 * Builds the main window and carries out its commands, with the document doing the work on board,
 * chat, users and files. One QAction a command is shared by menus, bars and keys. A trigger enters
 * OnCommand, which offers it to the focused pane, then to OnFrameCommand, then to the application.
 * What is enabled, checked or captioned comes from a snapshot made by GatherInputs, which a timer,
 * an opening menu and each command refresh through UpdateCommandStates. The panes sit in nested
 * splitters, where the board and the HTML pane take turns in one place as paneMode_ says, and the
 * bars follow that choice.
 */
#include "app/mainfrm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

#include "app/base/passwordbox.h"
#include "app/base/questionbox.h"
#include "app/base/urlview.h"
#include "app/base/wiretext.h"
#include "app/cktcapturedlg.h"
#include "app/cktmaintoolbar.h"
#include "app/cktrecordnamedlg.h"
#include "app/cktuserdialogs.h"
#include "app/ckttogglesdlg.h"
#include "app/ktapp.h"
#include "app/ktcfiletypedlg.h"
#include "app/ktcframedocument.h"
#include "app/ktcstatusbar.h"
#include "foundation/apphooks.h"
#include "foundation/apptexts.h"
#include "foundation/sysutil.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gpicture.h"
#include "protocol/client/pchannel.h"
#include "protocol/client/pclient.h"
#include "protocol/client/pfilelist.h"
#include "protocol/client/puser.h"
#include "widgets/wgstyle.h"
#include "widgets/wgcapturewindow.h"
#include "widgets/wgsplitterwnd.h"

using namespace kt_cmd;

namespace {

// Reads the text as UTF-8. Text in the wire's encoding, such as nicks and channel names, goes
// through FromWire instead.
QString Q(const std::string& text) { return QString::fromStdString(text); }
QString Text(int id) { return Q(MainFrameString(id)); }

// Only IDYES counts as consent, so any other result leaves the caller's action undone.
bool AskYesNo(int id) { return ShowAppMessage(MainFrameString(id), MB_YESNO | MB_ICONQUESTION) == IDYES; }

// The pointer tool, which the user keeps when the drawing right goes.
constexpr int kPointerTool = 15;
// The tool for which a change of font is passed on to the document. With another tool the change
// only stays in gConfig for later.
constexpr int kTextTool = 11;
// The tool that UpdatePalette put aside when it forced another one. It is -1 until a tool has been
// saved, and being at file scope it is shared by every main window of the process.
int g_savedTool = -1;

// Keys of the main window beyond those in the menu texts.
const std::map<int, QList<QKeySequence>> kExtraKeys = {
    {kCopy, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
    {kPaste, {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
    {kCut, {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
    {kUndo, {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
    {kFirstFrame, {QKeySequence(Qt::CTRL | Qt::Key_Home)}},
    {kLastFrame, {QKeySequence(Qt::CTRL | Qt::Key_End)}},
    {kPrevFrame, {QKeySequence(Qt::CTRL | Qt::Key_PageUp)}},
    {kNextFrame, {QKeySequence(Qt::CTRL | Qt::Key_PageDown)}},
    {kHelpIndex, {QKeySequence(Qt::Key_F1)}},
    {kNextPane, {QKeySequence(Qt::Key_F6)}},
    {kPrevPane, {QKeySequence(Qt::SHIFT | Qt::Key_F6)}},
};

// The bars' images: drawn pictures, and letters for the font's styles.
QIcon MakeCommandIcon(int id) {
    // The picture is looked for in order: the style's standard pictures, then the program's own,
    // then a drawn letter for bold and italic. An id found nowhere gets an empty icon, which is no
    // error.
    static const std::map<int, QStyle::StandardPixmap> standard = {
        {kBack, QStyle::SP_ArrowBack},          {kForward, QStyle::SP_ArrowForward},
        {kStop, QStyle::SP_BrowserStop},        {kRefresh, QStyle::SP_BrowserReload},
        {kImport, QStyle::SP_DialogOpenButton}, {kExport, QStyle::SP_DialogSaveButton},
        {kFirstFrame, QStyle::SP_MediaSkipBackward}, {kPrevFrame, QStyle::SP_MediaSeekBackward},
        {kNextFrame, QStyle::SP_MediaSeekForward},   {kLastFrame, QStyle::SP_MediaSkipForward},
        {kPlay, QStyle::SP_MediaPlay},          {kStopRecord, QStyle::SP_MediaStop},
        {kPause, QStyle::SP_MediaPause},        {kJoin, QStyle::SP_DialogYesButton},
        {kLeave, QStyle::SP_DialogNoButton},    {kSendBoard, QStyle::SP_ArrowUp},
        {kPrint, QStyle::SP_FileIcon},
    };
    auto it = standard.find(id);
    if (it != standard.end()) return wgStandardIcon(it->second);
    static const std::map<int, wgPicture> pictures = {
        {kWhiteboard, wgPicture::Board}, {kCollaboration, wgPicture::Globe}, {kCut, wgPicture::Scissors},
        {kCopy, wgPicture::Pages},       {kPaste, wgPicture::Clipboard},    {kRecord, wgPicture::RecordDot},
    };
    if (auto p = pictures.find(id); p != pictures.end()) return wgPictureIcon(p->second);
    if (id != kBold && id != kItalic) return {};
    // The id is captured by value, so the drawing does not depend on this call still being on the
    // stack.
    return wgDrawnIcon([id](QPainter& painter, const QRect& rect) {
        QFont font = painter.font();
        font.setBold(id != kItalic);
        font.setItalic(id == kItalic);
        // The letter takes 13/24 of the height: 24 pixels give a 13 pixel font, 48 give 26. The
        // lower bound of 1 is there because Qt refuses a pixel size of zero, which a 1 pixel
        // rectangle would give.
        font.setPixelSize(std::max(1, rect.height() * 13 / 24));
        painter.setFont(font);
        painter.setPen(QColor(40, 40, 40));
        painter.drawText(rect, Qt::AlignCenter, id == kBold ? QStringLiteral("B") : QStringLiteral("I"));
    });
}

// One icon a command, shared by every bar and window: each size of it is
// drawn once.
QIcon CommandIcon(int id) {
    // Lives until the program ends. The returned QIcon is an implicitly shared copy, so callers
    // share the cached pictures at little cost. Empty icons are kept too, so a command without a
    // picture is looked up once.
    static std::map<int, QIcon> icons;
    auto it = icons.find(id);
    if (it == icons.end()) it = icons.emplace(id, MakeCommandIcon(id)).first;
    return it->second;
}

}  // namespace

// Having no client counts as having no right.
bool KTCFrameDocument::CanSendPicture() const {
    const pClient* client = GetClient();
    return client && client->IsAllowed(8);
}

// The order matters. Menus and bars look their actions up, so CreateActions comes first, and
// UpdateCommandStates uses the bars, the status bar and the panes, so it comes after all of them.
// The document must already have its client, because UpdateCommandStates dereferences it without a
// test.
CMainFrame::CMainFrame(CKTApp* app, KTCFrameDocument& doc, const KTCFramePanes& panes, QWidget* parent)
    : QMainWindow(parent), app_(app), doc_(doc), panes_(panes) {
    setObjectName(QStringLiteral("CMainFrame"));
    resize(800, 600);
    CreateActions();
    CreateMenus();
    OnCreate();
    OnCreateClient();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    // This timer only drives the blinking of activity marks in OnTimer. Command states have a
    // timer of their own.
    timer_->start(kTimerPeriod);
    // The bars are brought up to date in idle time, the menus as they open.
    updateTimer_ = new QTimer(this);
    connect(updateTimer_, &QTimer::timeout, this, [this] { UpdateCommandStates(); });
    updateTimer_->start(250);
    // A first pass at once, so the window does not start with every command enabled until the
    // first tick 250 ms later.
    UpdateCommandStates();
    OnUpdateFrameTitle(true);
}

// The timers are children of the window and are deleted by Qt only after this body. Stopping them
// here keeps a tick from reaching a window that is being taken down.
CMainFrame::~CMainFrame() {
    timer_->stop();
    updateTimer_->stop();
}

// Fills actions_, the one place where commands are found by id. Because menus and bars hold the
// same action, a state set on it shows everywhere at once.
void CMainFrame::CreateActions() {
    for (const KTCCommandInfo& info : MainFrameCommands()) {
        auto* action = new QAction(this);
        action->setData(info.id);
        QString text = QString::fromLatin1(info.text);
        // The command text may carry its key after a tab: "Open\tCtrl+O" would give the shortcut
        // Ctrl+O and the caption "Open". Without a tab the whole text is the caption and no
        // shortcut is set here.
        const int tab = text.indexOf('\t');
        if (tab >= 0) {
            action->setShortcut(QKeySequence(text.mid(tab + 1)));
            text.truncate(tab);
        }
        // A command with no menu text is named by its tip, so its action is never left without a
        // caption for want of a menu entry.
        action->setText(text.isEmpty() ? Q(CommandTip(info.id)) : text);
        action->setStatusTip(Q(CommandPrompt(info.id)));
        action->setToolTip(Q(CommandTip(info.id)));
        // Drawn only when a bar first shows it.
        action->setIcon(CommandIcon(info.id));
        action->setIconVisibleInMenu(false);
        // The id is copied into the closure, since the loop's reference is gone when the action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, id = info.id] { OnCommand(id); });
        actions_[info.id] = action;
    }
    // These actions get no caption, icon or tip. The two pane commands receive their keys from
    // kExtraKeys just below, so they must be in actions_ before that loop runs.
    for (int id : {kNextPane, kPrevPane, kHelp}) {
        auto* action = new QAction(this);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        actions_[id] = action;
    }
    // setShortcuts replaces whatever key the menu text gave, so an entry in kExtraKeys must list
    // the usual key again beside the additional one. Every id in that table needs an action
    // already, as the subscript would otherwise insert a null pointer and call through it.
    for (const auto& [id, keys] : kExtraKeys) actions_[id]->setShortcuts(keys);
    // The window takes every key, menu or not.
    for (const auto& [id, action] : actions_) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
}

// Gives null for an unknown id. The menu and bar tables pass the result on untested, so each id
// they name must have been made by CreateActions.
QAction* CMainFrame::GetAction(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* CMainFrame::Add(QMenu* menu, int id) {
    QAction* action = GetAction(id);
    menu->addAction(action);
    return action;
}

void CMainFrame::CreateMenus() {
    struct Menu {
        const char* title;
        std::initializer_list<int> ids;  // 0: a separator
    };
    const Menu menus[] = {
        {"&Server", {kConnect, kDisconnect, kPing, 0, kExit}},
        {"&Channel", {kCreate, kJoin, kLeave, kDeleteChannel}},
        {"&Edit", {kCut, kCopy, kPaste}},
        {"&View", {kWhiteboard, kCollaboration, 0, kAdvertisement, kPalette, kToolBar, kStatusBar}},
        {"&Whiteboard",
         {kImport, kExport, 0, kFont, kHidePointer, 0, kSendBoard, kClearBoard, 0, kCaptureDesktop, kCaptureWindow,
          kCaptureRect, kCaptureVideo}},
        {"Co&llaboration", {kBack, kForward, 0, kStop, kRefresh, 0, kPrint}},
        {"Cha&t", {kSaveChat, kClearChat, kChatLog}},
        {"&User",
         {kPrivileges, kAccessMode, 0, kUserInfo, kUserColor, kPrivateMessage, kMailTo, kPingUser, kKick, 0, kWatch,
          kClearWatch}},
        {"&Files", {kSendFile, kReceiveFile, kDeleteFile}},
        {"&Audio", {kTalk, kAudioSettings}},
        {"&Options", {kPersonalInfo, kFileTypes, kCustomColors, kToggles}},
        {"&Help", {kHelpIndex, kAbout}},
    };
    for (const Menu& m : menus) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(m.title));
        for (int id : m.ids) {
            if (id == 0)
                menu->addSeparator();
            else
                Add(menu, id);
        }
        // A menu opened between two ticks would otherwise show states up to 250 ms old.
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
        // Qt leaves the prompt standing when the menu goes.
        connect(menu, &QMenu::aboutToHide, this, [this] { statusBar()->clearMessage(); });
        // Remembered so that AfterCreate can take this menu off the menu bar. The comparison is on
        // the literal title, so renaming the entry in the table means changing it here as well.
        if (std::string(m.title) == "&Audio") audioMenu_ = menu;
    }
}

// An id of 0 makes a separator, as in the menu table. The caller should pass the new bar to
// SetBandVisible, because the Tool bar command reaches only the bars recorded there.
QToolBar* CMainFrame::AddToolBar(const char* name, std::initializer_list<int> ids) {
    QToolBar* bar = addToolBar(QString::fromLatin1(name));
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setAllowedAreas(Qt::TopToolBarArea);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int id : ids) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(GetAction(id));
    }
    return bar;
}

void CMainFrame::OnCreate() {
    channelBar_ = AddToolBar("Channel", {kJoin, kLeave, 0, kWhiteboard, kCollaboration});
    editBar_ = AddToolBar("Edit", {kCut, kCopy, kPaste});
    SetBandVisible(channelBar_, true);
    SetBandVisible(editBar_, true);
    // The main bar gets a lookup function instead of the map, so it can place the window's shared
    // actions without knowing how they are stored.
    mainBar_ = new CKTMainToolBar([this](int id) { return GetAction(id); }, this);
    mainBar_->setMovable(false);
    addToolBar(Qt::TopToolBarArea, mainBar_);
    SetBandVisible(mainBar_, true);
    mainBar_->FillFonts();
    // Runs when the user changes the font name or size in the main bar. The choice goes to gConfig
    // first, and the document hears of it only if the text tool is active. Without the drawing
    // right the change is ignored.
    mainBar_->onFontChange = [this](int id, bool edited) {
        if (!doc_.CanDraw()) return;
        gConfig& config = gConfig::Instance();
        if (id == kFontName) {
            config.SelectFontByName(mainBar_->GetFontNameBox()->currentText().toStdString());
        } else {
            bool ok = false;
            const int points = mainBar_->GetFontSizeBox()->currentText().trimmed().toInt(&ok);
            // Half-typed, non-numeric, zero or negative sizes are dropped and the old height
            // stays. UpdateCommandStates puts that height back in the box once it loses the focus.
            if (!ok || points <= 0) return;
            config.SetFontHeight(PointsToPixels(points));
        }
        if (config.GetTool() != kTextTool) return;
        // After a choice that is not marked as edited, the focus returns to the board so typing
        // goes on there. An edited one keeps the focus in the box, or the user could not finish
        // typing.
        if (!edited && panes_.view) panes_.view->setFocus();
        doc_.OnFontChanged();
    };
    recordBar_ = AddToolBar("Recording", {kRecord, kPlay, kStopRecord, kPause});
    browserBar_ = AddToolBar("Browser", {kBack, kForward, kStop, kRefresh, kPrint});
    // Recorded as hidden, so showing the rebar again with the Tool bar command does not bring up
    // the recording buttons. ShowRecorderBar changes the record later.
    SetBandVisible(recordBar_, false);
    DisplayBrowserBars(false);
    status_ = new KTCStatusBar(this);
    setStatusBar(status_);
}

// Builds the layout from the outside in. The outer splitter stacks the adverts above the middle
// one. The middle splitter stacks board, inner splitter and files, and the inner one puts chat
// beside users. Code elsewhere addresses panes by these positions, for instance rows[0] for the
// board, so the order of the addWidget calls must be kept.
void CMainFrame::OnCreateClient() {
    // Takes the pane by reference, so a placeholder is stored back in panes_. From here on view,
    // chat, users, files and advs are not null, while html may still be.
    auto slot = [](QWidget*& pane, const char* name) {
        if (!pane) {
            // An empty slot until the pane exists.
            pane = new QWidget;
            pane->setObjectName(QString::fromLatin1(name));
        }
        return pane;
    };
    outer_ = new wgSplitterWnd(Qt::Vertical, this);
    outer_->setChildrenCollapsible(true);
    outer_->addWidget(slot(panes_.advs, "CKTAdvs"));
    outer_->EnableTracking(false);
    middle_ = new wgSplitterWnd(Qt::Vertical);
    middle_->setChildrenCollapsible(true);
    outer_->addWidget(middle_);
    middle_->addWidget(slot(panes_.view, "CKTView"));
    inner_ = new wgSplitterWnd(Qt::Horizontal);
    inner_->setChildrenCollapsible(true);
    middle_->addWidget(inner_);
    inner_->addWidget(slot(panes_.chat, "CKTChat"));
    inner_->addWidget(slot(panes_.users, "CKTUser"));
    middle_->addWidget(slot(panes_.files, "CKTFiles"));
    outer_->setSizes({kAdvertHeight, 1024});
    // With a stretch of 0 the adverts keep their height when the window is resized, and the part
    // below takes up the whole difference.
    outer_->setStretchFactor(0, 0);
    outer_->setStretchFactor(1, 1);
    // The HTML pane is optional. Without it SwitchPane changes nothing and OpenUrl goes to an
    // outside browser.
    if (panes_.html) {
        // Takes no space until it is switched in.
        panes_.html->setParent(this);
        panes_.html->hide();
    }
    // Mode 0 is the board and mode 1 the HTML pane. The same numbers are used by SwitchPane,
    // MarkActivity and Highlight.
    paneMode_ = 0;
    setCentralWidget(outer_);
    panes_.view->setFocus();
}

QSplitter* CMainFrame::GetOuterSplitter() const { return outer_; }
QSplitter* CMainFrame::GetMiddleSplitter() const { return middle_; }
QSplitter* CMainFrame::GetInnerSplitter() const { return inner_; }

// Finishes the start-up once the window exists. RecalcPanes divides the splitters' current sizes,
// so a call before they are laid out would share out the wrong space.
void CMainFrame::AfterCreate() {
    RecalcPanes();
    if (doc_.CanDraw())
        ShowPalette();
    else if (palette_)
        palette_->hide();
    if (audioMenu_) {
        // The menu is taken off the bar but not deleted, and its commands keep their actions. The
        // pointer is cleared so that a second call does nothing here.
        menuBar()->removeAction(audioMenu_->menuAction());
        audioMenu_ = nullptr;
    }
    activateWindow();
}

// Sets the ideal split anew. The board gets 60% of the height, and the chat row 20% with files
// listed in a joined channel, else 40%. The file list gets the rest: 500 pixels give 300, 100 and
// 100 with files, and 300, 200 and 0 without. Any sizes the user dragged are replaced.
void CMainFrame::RecalcPanes() {
    const pClient* client = doc_.GetClient();
    const bool hasFiles = client && client->CopyState().IsJoined() && doc_.GetFileRowCount() >= 1;
    const int h = middle_->height();
    const int row0 = 6 * h / 10;
    const int row1 = (hasFiles ? 2 : 4) * h / 10;
    middle_->SetIdealSizes({row0, row1, std::max(0, h - row0 - row1)});
    const int w = inner_->width();
    // The users get the remainder instead of a quarter computed by itself, so rounding loses no
    // pixel: 602 gives 451 and 151.
    inner_->SetIdealSizes({3 * w / 4, w - 3 * w / 4});
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    OnSize(width(), height());
}

void CMainFrame::OnSize(int cx, int cy) {
    // The wanted sizes are scaled, not what a small window left of them:
    // a squeezed pane comes back as the window grows again.
    if (isActiveWindow() && cx > 0 && cy > 0 && lastWidth_ > 0 && lastHeight_ > 0) {
        // The ratio is taken from the window's height, not the splitter's. If the window grows
        // from 600 to 900, a wanted board height of 300 becomes 900 * 300 / 600 = 450. The tests
        // above on the last sizes keep these divisions from dividing by zero.
        QList<int> rows = middle_->GetIdealSizes();
        // Until ideal sizes have been set there is nothing wanted to scale, so the sizes on screen
        // are the starting point.
        if (rows.isEmpty()) rows = middle_->sizes();
        rows[0] = cy * rows[0] / lastHeight_;
        if (doc_.GetFileRowCount() >= 1) rows[1] = cy * rows[1] / lastHeight_;
        middle_->SetIdealSizes(rows);
        QList<int> cols = inner_->GetIdealSizes();
        if (cols.isEmpty()) cols = inner_->sizes();
        cols[0] = cx * cols[0] / lastWidth_;
        inner_->SetIdealSizes(cols);
    }
    // Noted even when nothing was scaled, so the next ratio is taken against the size just before
    // it and not against an older one.
    lastWidth_ = cx;
    lastHeight_ = cy;
}

// Follows a change of the drawing right. With the right, the saved tool comes back and the palette
// is shown. Without it, the palette goes and the tool is forced to the pointer in a joined channel
// or to 0 outside one.
void CMainFrame::UpdatePalette() {
    gConfig& config = gConfig::Instance();
    if (doc_.CanDraw()) {
        if (g_savedTool >= 0) config.SetTool(g_savedTool);
        ShowPalette();
        // Showing the palette can take the activation, so it is handed back to the main window.
        activateWindow();
        return;
    }
    if (palette_ && palette_->isVisible()) palette_->hide();
    const pClient* client = doc_.GetClient();
    const int wanted = client && client->CopyState().IsJoined() ? kPointerTool : 0;
    // Calling this again in the same state must not save the forced tool over the user's. Tool 11
    // in a channel is saved as 11 and becomes 15. The next call finds 15 already set and leaves
    // the saved 11 alone.
    if (config.GetTool() != wanted) {
        g_savedTool = config.GetTool();
        config.SetTool(wanted);
    }
}

// The bars stand in for the bands of one rebar: each band is shown or
// hidden by itself, and the Tool bar command hides or shows the rebar with
// every band in it, keeping what each band was.
void CMainFrame::SetBandVisible(QToolBar* bar, bool visible) {
    // DisplayBrowserBars already runs in OnCreate, before SetAddressBox has made the location bar,
    // so a null bar has to be accepted.
    if (!bar) return;
    // The wish is recorded even while the rebar is hidden. A band switched on then stays out of
    // sight and appears when the Tool bar command shows the rebar again.
    bandVisible_[bar] = visible;
    bar->setVisible(visible && !barsHidden_);
}

// The palette belongs to the board and leaves with it. It comes back only if the user may draw, so
// showing the bars does not by itself bring it up.
void CMainFrame::DisplayBoardBars(bool show) {
    SetBandVisible(mainBar_, show);
    if (show && doc_.CanDraw())
        ShowPalette();
    else if (palette_)
        palette_->hide();
}

// Makes the palette on first use through makePalette_, and does nothing if there is none to make
// it. The drawing right is not tested here, so callers must see to that.
void CMainFrame::ShowPalette() {
    if (!palette_ && makePalette_) palette_ = makePalette_();
    if (!palette_) return;
    // The document brings the palette up to date before it is shown, so the user does not see an
    // old state for a moment.
    doc_.SyncPalette();
    // At the top right corner inside the whiteboard, once the window is laid out.
    if (!palettePlaced_ && panes_.view && isVisible()) {
        // The point (width, 0) is the board's top right corner. With that corner at x = 800 on the
        // screen and a palette 60 wide, its left edge goes to 739. This is done once, so a palette
        // the user has moved stays where it was put.
        const QPoint corner = panes_.view->mapToGlobal(QPoint(panes_.view->width(), 0));
        palette_->move(corner.x() - palette_->frameGeometry().width() - 1, corner.y());
        palettePlaced_ = true;
    }
    palette_->show();
    palette_->update();
}

void CMainFrame::DisplayBrowserBars(bool show) {
    SetBandVisible(browserBar_, show);
    SetBandVisible(addressBar_, show);
}

// Puts the address box in a bar on a row of its own. To be called once, since each call makes
// another bar and addressBar_ knows only the last.
void CMainFrame::SetAddressBox(QWidget* box) {
    addToolBarBreak(Qt::TopToolBarArea);
    addressBar_ = AddToolBar("Location", {});
    addressBar_->addWidget(new QLabel(Text(10148), addressBar_));
    box->setToolTip(QStringLiteral("URL"));
    box->setStatusTip(QStringLiteral("Type URL here"));
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The pane keeps the box hidden until a bar holds it, and a widget added
    // hidden would leave its action hidden: the bar decides from here on.
    addressBar_->addWidget(box)->setVisible(true);
    // The pane may have been switched before the box arrived, so the bar takes its state from the
    // current mode.
    SetBandVisible(addressBar_, paneMode_ == 1);
}

// Exchanges the board and the HTML pane. It returns true when the mode is already set or no HTML
// pane exists, as there is nothing to exchange, and false for an unknown mode, before anything has
// been changed.
bool CMainFrame::SwitchPane(int mode) {
    if (mode == paneMode_ || !panes_.html) return true;
    QWidget* shown;
    QWidget* hidden;
    if (mode == 1) {
        shown = panes_.html;
        hidden = panes_.view;
        DisplayBrowserBars(true);
        DisplayBoardBars(false);
    } else if (mode == 0) {
        shown = panes_.view;
        hidden = panes_.html;
        DisplayBrowserBars(false);
        DisplayBoardBars(true);
    } else {
        return false;
    }
    paneMode_ = mode;
    // The shown pane takes the splitter's first place.
    const QList<int> sizes = middle_->sizes();
    hidden->hide();
    // Takes the pane out of the splitter while the window still owns it, so it survives until it
    // is switched in again.
    hidden->setParent(this);
    middle_->insertWidget(0, shown);
    middle_->setSizes(sizes);
    shown->show();
    shown->setEnabled(true);
    // What was waiting in this pane is now in view, so its button stops blinking.
    MarkActivity(mode, false);
    return true;
}

// Notes that something happened in a pane the user is not looking at. For the pane on show the
// mark is dropped at once, so its button does not begin to blink.
void CMainFrame::MarkActivity(int mode, bool on) {
    if (mode == paneMode_) on = false;
    if (mode == 1)
        htmlActivity_ = on;
    else
        boardActivity_ = on;
    Highlight(mode, on);
}

// Changes the look of a button, not the activity flag, so OnTimer can switch it on and off while
// the mark stands. A mode other than 1 is taken as the board.
void CMainFrame::Highlight(int mode, bool on) {
    highlight_[mode == 1 ? 1 : 0] = on;
    QAction* action = GetAction(mode == 1 ? kCollaboration : kWhiteboard);
    if (QWidget* button = channelBar_->widgetForAction(action)) {
        QFont font = button->font();
        font.setBold(on);
        button->setFont(font);
        button->setBackgroundRole(on ? QPalette::Highlight : QPalette::Button);
        button->setAutoFillBackground(on);
    }
}

bool CMainFrame::IsHighlighted(int mode) const { return highlight_[mode == 1 ? 1 : 0]; }

// Inverts the look at each tick, which makes the marked buttons blink. Without a mark a button is
// left as MarkActivity last set it.
void CMainFrame::OnTimer() {
    if (htmlActivity_) Highlight(1, !highlight_[1]);
    if (boardActivity_) Highlight(0, !highlight_[0]);
}

// With add false, or without a client, the title is the bare program name. Otherwise nick and
// channel follow in brackets, each left out if missing, so with neither the addition is ". [ ]".
void CMainFrame::OnUpdateFrameTitle(bool add) {
    const pClient* client = doc_.GetClient();
    QString title = QStringLiteral("Kestrova");
    if (add && client) {
        std::string text = ". [ ";
        const std::string nick = client->GetNick();
        if (!nick.empty()) text += FormatAppText(MainFrameString(10056), {nick}) + " ";
        if (const pChannel* channel = client->GetCurrentChannel())
            text += FormatAppText(MainFrameString(10054), {channel->GetName()}) + " ";
        text += "]";
        // The addition is put together in the wire's encoding and converted once as a whole.
        title += FromWire(text);
    }
    // UpdateCommandStates comes here four times a second, so an unchanged title is not set again.
    if (windowTitle() != title) setWindowTitle(title);
}

// With showDialog false the link the application holds is used as it stands. Cancelling the dialog
// leaves the present connection alone.
void CMainFrame::Connect(bool showDialog) {
    pClient* client = doc_.GetClient();
    if (!client || !app_) return;
    if (showDialog && !doc_.RunConnectDialog()) return;
    const ConnectLink& link = app_->GetLink();
    // An empty setting is passed as null. The other pointers lead into the application's link, not
    // to copies, so they hold only as long as its strings are unchanged.
    auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    client->Connect(pServerAttr(link.serverHost, link.serverPort, link.timeout), orNull(link.serverPassword),
                    orNull(link.channel), orNull(link.channelPassword));
    OnUpdateFrameTitle(true);
}

namespace {

// The Browse dialog on `program`; false for Cancel, else the chosen one.
bool BrowseForProgram(QWidget* owner, int captionId, std::string& program) {
    CKTBrowseDlg browse(owner);
    browse.SetCaption(MainFrameString(captionId));
    browse.SetCommandLine(program);
    // On Cancel the caller's program is left as it was, which the loops in OpenUrl and
    // FindApplication rely on.
    if (browse.exec() != IDOK) return false;
    program = browse.GetCommandLine();
    return true;
}

}  // namespace

// Shows an address in the HTML pane if there is one. Otherwise it tries the browsers outside, and
// asks the user for a program only when those fail.
void CMainFrame::OpenUrl(const std::string& address) {
    if (panes_.html) {
        doc_.NavigateTo(address);
        SwitchPane(1);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The desktop's browser, then the one the user chose before.
    urlView browsers;
    if (app_ && !app_->GetBrowser().empty()) browsers.Add(std::make_unique<urlBrowser>(app_->GetBrowser()));
    const bool opened = browsers.Open(address);
    // Restored before the Browse dialog can open, or the dialog would show the wait cursor too.
    QApplication::restoreOverrideCursor();
    if (opened || !app_) return;
    std::string program = app_->GetBrowser();
    // Asks again until the chosen program starts or the user cancels. The choice is stored before
    // it is tried, and after a failure the dialog comes up with it for correction.
    while (BrowseForProgram(this, 10049, program)) {
        app_->SetBrowser(program);
        if (ShellOpen(program, address)) return;
    }
}

// Opens the document and returns the program that did it, so the caller can keep it for next time.
// If the user gives up, the program passed in comes back unchanged, not the last one tried.
std::string CMainFrame::FindApplication(const std::string& program, const std::string& document) {
    std::string current = program;
    // No program given means the desktop's own is the first choice. If none is associated, current
    // may stay empty and the loop goes on to ask.
    if (current.empty()) FindAssociatedProgramString(document, current);
    // The usual programs of file types are named as on the system the
    // design comes from, where each name finds the program installed for
    // it; here a given one that does not start gives way to the desktop's
    // own before the user is asked.
    bool desktopTried = program.empty();
    // The first round tries the given program, then the desktop's own once. Each later round tries
    // what the user has just picked in the Browse dialog.
    for (;;) {
        // The document is an argument of its own, so it needs no quotes.
        if (!current.empty() && ShellOpen(current, document)) return current;
        if (!desktopTried) {
            desktopTried = true;
            std::string desktop;
            // If the desktop's program is the one that has just failed, it is not started a second
            // time.
            if (FindAssociatedProgramString(document, desktop) && desktop != current && ShellOpen(desktop, document))
                return desktop;
        }
        if (!BrowseForProgram(this, 10050, current)) return program;
    }
}

void CMainFrame::MailTo(const std::string& address) { OpenUrl("mailto:" + address); }

void CMainFrame::ShowRecorderBar(bool show) { SetBandVisible(recordBar_, show); }

// The window's close button and the Exit command, which calls close(), both pass through here, so
// neither gets round the question in OnClose.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!OnClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// False keeps the window open.
bool CMainFrame::OnClose() {
    // Written even when the user then cancels the close.
    if (app_) app_->SaveSettings();
    return doc_.SaveModified();
}

// Collects in one struct what the states depend on. UpdateCommandStates gathers once and uses the
// result for every command, so they are judged by the same moment.
KTCCommandInputs CMainFrame::GatherInputs() const {
    KTCCommandInputs in;
    in.canDraw = doc_.CanDraw();
    in.canSendPicture = doc_.CanSendPicture();
    in.boardSelection = doc_.HasBoardSelection();
    in.canPasteBoard = doc_.CanPasteBoard();
    // The clipboard may have no data object at all, hence the null test.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    in.clipboardText = clip && clip->hasText();
    in.inputSelection = doc_.HasInputSelection();
    in.canUndoInput = doc_.CanUndoInput();
    in.whiteboardShown = paneMode_ == 0;
    in.htmlExists = panes_.html != nullptr;
    in.htmlEnabled = doc_.IsHtmlEnabled();
    in.htmlBusy = doc_.IsHtmlBusy();
    in.advertShown = advertShown_;
    in.paletteVisible = palette_ && palette_->isVisible();
    in.toolBarVisible = !barsHidden_;
    // isHidden is the bar's own flag. isVisible would also be false while the main window is
    // hidden, as it is during a capture, and the menu would lose its check mark.
    in.statusBarVisible = !status_->isHidden();
    in.pointerShown = doc_.IsPointerShown();
    in.chatEmpty = doc_.IsChatEmpty();
    in.logging = doc_.IsLogging();
    in.userRowSelected = doc_.HasSelectedUserRow();
    in.selectedName = doc_.GetSelectedName();
    in.privateDialogOpen = !doc_.HasNoPrivateMessage();
    in.fileRowSelected = doc_.GetSelectedFileRow() >= 0;
    // Without a picture the frame count and index keep the defaults of the struct.
    if (const gPicture* picture = doc_.GetPicture()) {
        in.frameCount = picture->GetFrameCount();
        in.frameIndex = picture->IndexOf(doc_.GetCurrentFrame());
    }
    const gConfig& config = gConfig::Instance();
    in.bold = config.GetBold() != 0;
    in.italic = config.GetItalic() != 0;
    in.recordingPaused = recordingPaused_;
    in.audioBarVisible = audioBar_.IsVisible();
    return in;
}

KTCCommandState CMainFrame::GetCommandState(int id) const {
    KTCCommandState state = ComputeCommandState(id, *doc_.GetClient(), GatherInputs());
    // The focused pane has the last word over the computed state, matching OnCommand, where it
    // also gets the command first.
    if (KTCCommandTarget* target = FocusedTarget()) target->UpdatePaneCommand(id, state);
    // OnFrameCommand has no case for these two, so they reach the application. Import is enabled
    // in any case, and About follows the application if there is one.
    if (id == kImport || id == kAbout) state.enabled = !app_ || app_->IsCommandEnabled(id) || id == kImport;
    return state;
}

// Brings actions and bar boxes into line with the present state. It runs often, so the properties
// are compared first and set only where they differ.
void CMainFrame::UpdateCommandStates() {
    const KTCCommandInputs in = GatherInputs();
    const pClient& client = *doc_.GetClient();
    KTCCommandTarget* target = FocusedTarget();
    for (const auto& [id, action] : actions_) {
        KTCCommandState state = ComputeCommandState(id, client, in);
        if (target) target->UpdatePaneCommand(id, state);
        if (action->isEnabled() != state.enabled) action->setEnabled(state.enabled);
        // Checkable comes before checked, because Qt ignores setChecked on an action that is not
        // checkable yet.
        if (action->isCheckable() != state.checkable) action->setCheckable(state.checkable);
        if (state.checkable && action->isChecked() != state.checked) action->setChecked(state.checked);
        if (id == kFrameNumber) {
            // The text of this command is the frame number, which belongs in the main bar's box
            // and not on the action.
            mainBar_->GetFrameBox()->setText(Q(state.text));
        } else if (!state.text.empty() && action->text() != Q(state.text)) {
            action->setText(Q(state.text));
        }
    }
    const bool draw = in.canDraw;
    mainBar_->GetFontNameBox()->setEnabled(draw);
    mainBar_->GetFontSizeBox()->setEnabled(draw);
    // While the box has the focus the user may be typing a size, and writing to it would wipe out
    // the digits.
    if (!mainBar_->GetFontSizeBox()->hasFocus())
        mainBar_->ShowFontSize(PixelsToPoints(gConfig::Instance().GetFontHeight()));
    // The font dialog changes the face too; the box showed the old one.
    if (!mainBar_->GetFontNameBox()->view()->isVisible())
        mainBar_->ShowFontName(gConfig::Instance().GetFontIndex());
    OnUpdateFrameTitle(true);
}

// Goes from the focused widget up through its parents and takes the nearest one that handles
// commands. It gives null when the focus is in no such pane or the program has no focus.
KTCCommandTarget* CMainFrame::FocusedTarget() const {
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
        if (auto* target = dynamic_cast<KTCCommandTarget*>(w)) return target;
    return nullptr;
}

// Returns true if somebody took the command. The states are refreshed first, since a key can
// arrive between two ticks and would otherwise be judged by an old state.
bool CMainFrame::OnCommand(int id) {
    UpdateCommandStates();
    QAction* action = GetAction(id);
    if (action && !action->isEnabled()) return false;
    if (KTCCommandTarget* target = FocusedTarget())
        if (target->OnPaneCommand(id)) return true;
    if (OnFrameCommand(id)) return true;
    return app_ && app_->OnCommand(id);
}

// True means that the command belongs to the window, even if the user cancelled or there was
// nothing to do. False, for an unlisted id, lets OnCommand pass it to the application.
bool CMainFrame::OnFrameCommand(int id) {
    pClient& client = *doc_.GetClient();
    gConfig& config = gConfig::Instance();
    switch (id) {
    case kConnect: Connect(true); return true;
    case kDisconnect: OnDisconnect(); return true;
    case kPing: client.PingServer(); return true;
    case kExit: close(); return true;
    case kCreate: doc_.RunCreateDialog(); return true;
    case kJoin: OnJoinOrDelete(false); return true;
    case kDeleteChannel: OnJoinOrDelete(true); return true;
    case kLeave: OnLeave(); return true;
    case kCut:
    case kCopy:
        // A selection on the board goes before the text input, so the command reaches the input
        // only when nothing is selected there.
        if (doc_.HasBoardSelection()) {
            id == kCut ? doc_.CutBoardSelection() : doc_.CopyBoardSelection();
        } else {
            doc_.InputCommand(id);
        }
        return true;
    case kPaste:
        // The board takes the paste only if the clipboard holds something for it and the user may
        // draw. In other cases the input gets it.
        if (doc_.CanPasteBoard() && doc_.CanDraw())
            doc_.PasteBoard();
        else
            doc_.InputCommand(id);
        return true;
    case kUndo: doc_.InputCommand(id); return true;
    case kWhiteboard: SwitchPane(0); return true;
    case kCollaboration: SwitchPane(1); return true;
    case kAdvertisement: OnAdvertisement(); return true;
    case kPalette:
        if (palette_ && palette_->isVisible()) {
            palette_->hide();
        } else {
            ShowPalette();
        }
        return true;
    case kFont:
        if (doc_.RunFontDialog() && config.GetTool() == kTextTool) doc_.OnFontChanged();
        return true;
    case kToolBar:
        barsHidden_ = !barsHidden_;
        // Each band returns to its recorded state, so one that was hidden before the rebar went
        // stays hidden when it comes back.
        for (const auto& [bar, visible] : bandVisible_) bar->setVisible(visible && !barsHidden_);
        return true;
    case kStatusBar: status_->setVisible(status_->isHidden()); return true;
    case kExport: doc_.OnExport(); return true;
    case kHidePointer: doc_.HidePointer(); return true;
    case kSendBoard: doc_.SendWhiteboard(); return true;
    case kClearBoard: OnClearBoard(); return true;
    case kCaptureDesktop:
    case kCaptureWindow:
    case kCaptureRect: OnCapture(id); return true;
    case kCaptureVideo: {
        CKTCaptureDlg dialog(this);
        if (dialog.exec() == IDOK) {
            doc_.InsertImage(dialog.GetPicture());
            doc_.RepaintBoard();
        }
        return true;
    }
    case kBack:
    case kForward:
    case kStop:
    case kRefresh:
    case kPrint: doc_.HtmlCommand(id); return true;
    case kSaveChat: OnSaveChat(false); return true;
    case kChatLog: OnSaveChat(true); return true;
    case kClearChat: OnClearChat(); return true;
    case kPrivileges: OnPrivileges(); return true;
    case kAccessMode: OnAccessMode(); return true;
    case kUserInfo: OnUserInfo(); return true;
    case kUserColor: OnUserColor(); return true;
    case kPrivateMessage: {
        const std::string name = doc_.GetSelectedName();
        if (!name.empty()) doc_.OpenPrivateMessage(name);
        return true;
    }
    case kMailTo: OnMailTo(); return true;
    case kPingUser: {
        const std::string name = doc_.GetSelectedName();
        if (!name.empty()) client.PingUser(name.c_str());
        return true;
    }
    case kKick: OnKick(); return true;
    case kWatch: doc_.RunWatchDialog(); return true;
    case kClearWatch: client.ClearWatch(); return true;
    case kPersonalInfo: doc_.RunPersonalInfoDialog(); return true;
    case kCustomColors: doc_.RunColorsDialog(); return true;
    case kSendFile: doc_.RunSendFileDialog(); return true;
    case kReceiveFile: OnReceiveFile(); return true;
    case kDeleteFile: OnDeleteFile(); return true;
    case kTalk:
    case kAudioSettings: return true;
    case kFileTypes:
        if (app_) {
            CKTFileTypesDlg dialog(&app_->GetAssocTable(), this);
            dialog.exec();
        }
        return true;
    case kToggles:
        if (app_) CKTTogglesDlg::Run(*app_, this);
        return true;
    case kHelpIndex:
    case kHelp: OnHelp(); return true;
    case kNextPane:
    case kPrevPane: focusNextPrevChild(id == kNextPane); return true;
    case kFirstFrame:
    case kPrevFrame:
    case kNextFrame:
    case kLastFrame:
    case kAddFrame:
    case kDeleteFrame: OnFrames(id); return true;
    case kBold:
    case kItalic:
        // The new style is kept for later text in any case, and is passed on now only if the text
        // tool is in use.
        id == kBold ? config.SetBold(!config.GetBold()) : config.SetItalic(!config.GetItalic());
        if (config.GetTool() == kTextTool) doc_.OnFontChanged();
        return true;
    case kRecord:
    case kPlay:
    case kStopRecord:
    case kPause: OnRecording(id); return true;
    default: return false;
    }
}

void CMainFrame::OnHelp() {
    // The platform's help viewer says so itself when it cannot show the
    // file; the desktop's opener leaves that to the program.
    const std::string help = GetModuleDirString() + "kestrova-help.html";
    if (!ShellOpenFile("file://" + help)) ShowAppMessageIdFor(10001, LocalToWire(help));
}

void CMainFrame::OnDisconnect() {
    if (AskYesNo(10098)) doc_.GetClient()->Disconnect();
}

// Serves both joining and deleting. Result 1118 asks for the channel list without a name, and IDOK
// asks with the chosen one. The action is set before the request in both cases, so it is in place
// when the list arrives. With any other result nothing is sent.
void CMainFrame::OnJoinOrDelete(bool deleteMode) {
    std::string name;
    const int result = doc_.RunJoinDialog(deleteMode, name);
    pClient& client = *doc_.GetClient();
    if (result == 1118) {
        doc_.SetChannelAction(deleteMode ? 3 : 1, 2, {});
        client.RequestChannelList(nullptr);
    } else if (result == IDOK) {
        doc_.SetChannelAction(deleteMode ? 4 : 2, 2, name);
        client.RequestChannelList(name.c_str());
    }
}

void CMainFrame::OnLeave() {
    if (AskYesNo(10005)) doc_.GetClient()->LeaveChannel();
    doc_.UpdateChatInput();
}

void CMainFrame::OnClearBoard() {
    gPicture* picture = doc_.GetPicture();
    bool all = false;
    // The choice between this frame and all of them is offered only if there is more than one. A
    // single frame, or no picture, gets the plain question.
    if (picture && picture->GetFrameCount() > 1) {
        QuestionBox box(QString(), Text(10131), Text(15014), Text(15013), {}, {}, {}, this);
        const int answer = box.DoModal();
        if (answer == QuestionBox::kSecond)
            all = true;
        else if (answer != QuestionBox::kFirst)
            return;
    } else if (!AskYesNo(10015)) {
        return;
    }
    if (all) {
        // Erasing goes through SelectFrame, which is called for each frame in turn, so the
        // displayed one is noted here and selected again after the loop.
        const int shown = doc_.GetCurrentFrame();
        for (int i = 0; i < picture->GetFrameCount(); ++i) {
            const int id = picture->GetFrameId(i);
            if (gImage* image = picture->SelectFrame(id, nullptr)) {
                image->Erase();
                image->SetModified(true);
            }
        }
        picture->SelectFrame(shown, nullptr);
    } else if (gImage* image = doc_.GetCurrentImage()) {
        image->Erase();
        image->SetModified(true);
    }
    doc_.RepaintBoard();
    // One clear, of the displayed frame, however many were erased here.
    doc_.GetClient()->SendClearBoard(nullptr);
}

// Takes a picture of the desktop, a window or a rectangle and inserts it in the board. The window
// and the palette get out of the way first, so that they do not cover what is wanted.
void CMainFrame::OnCapture(int id) {
    // Indexed by kind: none for the desktop, the selection cursor for a window, the cross for a
    // rectangle. Without an application all three are null.
    const QCursor* cursors[] = {nullptr, app_ ? &app_->GetSelectionCursor() : nullptr,
                                app_ ? &app_->GetCrossCursor() : nullptr};
    const int kind = id == kCaptureDesktop ? 0 : id == kCaptureWindow ? 1 : 2;
    // Remembered so that a palette the user had closed is not opened by the capture.
    const bool paletteShown = palette_ && palette_->isVisible();
    if (paletteShown) palette_->hide();
    hide();
    QImage bitmap;
    {
        // The braces around this end the capture window's life before the main window is shown
        // again.
        wgCaptureWindow capture;
        capture.Create(cursors[kind]);
        // Waits in an event loop of its own instead of sleeping, so that hiding the windows is
        // carried out meanwhile. Timers and other events keep running during the wait.
        auto wait = [](int ms) {
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec();
        };
        if (kind == 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The desktop gets 3 seconds and a window 0.8, both under the wait cursor. A rectangle
            // is taken without a wait.
            wait(3000);
            QApplication::restoreOverrideCursor();
            capture.CaptureScreen(bitmap);
        } else if (kind == 1) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            wait(800);
            QApplication::restoreOverrideCursor();
            capture.CaptureWindow(bitmap);
        } else {
            capture.CaptureRect(bitmap);
        }
        capture.Close();
    }
    if (paletteShown) palette_->show();
    show();
    repaint();
    // No picture came of it, so the board stays as it is. The windows have been brought back
    // before this test, so this exit leaves nothing hidden.
    if (bitmap.isNull()) return;
    gImage image;
    if (image.CopyBitmap(bitmap)) doc_.InsertImage(image);
}

void CMainFrame::OnAdvertisement() {
    advertShown_ = !advertShown_;
    // Updates are held back so the two steps, the adverts' height and then the split below, appear
    // as one change.
    setUpdatesEnabled(false);
    QList<int> sizes = outer_->sizes();
    // The total is kept and only shared out differently: 60 and 540 become 0 and 600 when the
    // adverts go.
    const int total = sizes[0] + sizes[1];
    sizes[0] = advertShown_ ? kAdvertHeight : 0;
    sizes[1] = std::max(0, total - sizes[0]);
    outer_->setSizes(sizes);
    RecalcPanes();
    setUpdatesEnabled(true);
    update();
}

// Saves the chat once, or switches the running log if log is true. A log that is already running
// is ended by an empty path, without a dialog.
void CMainFrame::OnSaveChat(bool log) {
    const pChannel* channel = doc_.GetClient()->GetCurrentChannel();
    if (log && doc_.IsLogging()) {
        doc_.StartChatLog({});
        return;
    }
    // A single save needs some chat and a channel. A log may start without either, since it is
    // about what comes later.
    if (!log && (doc_.IsChatEmpty() || !channel)) return;
    // A log's path is this system's; a channel's name is the wire's.
    QString proposed = log ? Q(doc_.GetLogPath()) : QString();
    // The channel's name is proposed for a single save, and for a log that has no path yet.
    if (proposed.isEmpty() && channel) proposed = FromWire(channel->GetName());
    QFileDialog dialog(this, Text(log ? 10095 : 10094), proposed);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::string path = dialog.selectedFiles().front().toStdString();
    log ? doc_.StartChatLog(path) : doc_.SaveChatLog(path);
}

void CMainFrame::OnClearChat() {
    if (ShowAppMessage(MainFrameString(10066), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    doc_.GetClient()->SendClearChat();
    doc_.ClearChat();
}

namespace {

// The admin password box; true for OK.
bool AskPassword(QWidget* owner, const pClient& client, const std::string& text, std::string& password) {
    PasswordBox box(owner);
    box.label = Text(15032);
    box.prompt = FromWire(text);
    box.showPassword = !client.IsPrivileged();
    if (box.DoModal() != IDOK) return false;
    password = ToWire(box.password);
    return true;
}

}  // namespace

// Gives the selected user the operator right or takes it away, depending on what the user has now.
// In a moderated channel the writing right moves with it.
void CMainFrame::OnPrivileges() {
    pClient& client = *doc_.GetClient();
    const pChannel* channel = client.GetCurrentChannel();
    if (!channel) return;
    const KTCUserTarget t = FindUserTarget(client, doc_.GetSelectedName());
    const bool moderated = channel->IsModerated();
    const int textId = moderated ? (t.privileged ? 10113 : 10114) : (t.privileged ? 10024 : 10035);
    std::string password;
    if (!AskPassword(this, client, MainFrameString(textId), password)) return;
    // Points into password, which must stay unchanged until both calls below are done.
    const char* pw = password.empty() ? nullptr : password.c_str();
    // A presenter holds both rights, an observer neither.
    if (moderated && t.privileged != t.readOnly) {
        // Reached only if the writing right has to change too: a privileged user who may write
        // loses both, and a plain read-only one gains both. In the other two cases that right
        // already is what the new role needs.
        if (!t.readOnly) doc_.HidePointer();
        client.SetReadOnly(!t.readOnly, t.name.c_str(), pw);
    }
    client.SetOperator(!t.privileged, t.name.c_str(), pw);
}

// Reverses the selected user's read-only state and leaves the operator right alone. The question
// depends on that state and on whether the channel is moderated.
void CMainFrame::OnAccessMode() {
    pClient& client = *doc_.GetClient();
    const pChannel* channel = client.GetCurrentChannel();
    if (!channel) return;
    const KTCUserTarget t = FindUserTarget(client, doc_.GetSelectedName());
    const int textId =
        channel->IsModerated() ? (t.readOnly ? 10116 : 10115) : (t.readOnly ? 10040 : 10039);
    std::string password;
    if (!AskPassword(this, client, MainFrameString(textId), password)) return;
    if (!t.readOnly) doc_.HidePointer();
    client.SetReadOnly(!t.readOnly, t.name.c_str(), password.empty() ? nullptr : password.c_str());
}

void CMainFrame::OnKick() {
    pClient& client = *doc_.GetClient();
    const std::string name = doc_.GetSelectedName();
    // Tested before the password is asked for, so the user is not questioned about nobody.
    if (name.empty()) return;
    std::string password;
    if (!AskPassword(this, client, MainFrameString(10025), password)) return;
    client.KickUser(name.c_str(), password.empty() ? nullptr : password.c_str());
}

void CMainFrame::OnMailTo() {
    const pChannel* channel = doc_.GetClient()->GetCurrentChannel();
    const pUser* member = channel ? channel->FindUser(doc_.GetSelectedName()) : nullptr;
    if (member && !member->GetEmail().empty()) MailTo(member->GetEmail());
}

// Changes the colour of the selected member or of the user's own row. Outside a channel there is
// no member to find, and only the own row can be changed.
void CMainFrame::OnUserColor() {
    pClient& client = *doc_.GetClient();
    const std::string name = doc_.GetSelectedName();
    const pChannel* channel = client.GetCurrentChannel();
    pUser* member = channel ? channel->FindUser(name) : nullptr;
    const bool own = name == client.GetNick();
    if (!member && !own) return;
    const gColor start = member ? member->GetPointer().GetColor() : client.GetColor();
    CKTColor dialog(start.GetColorRef(), 0, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const gColor chosen(uint32_t(dialog.GetColor()));
    // The own row may also be a member's: the client's colour is what the
    // pointer packets carry, so it follows either way.
    if (own) client.SetColor(chosen);
    if (member) {
        member->SetColor(chosen);
        doc_.RefreshUserRow(*member);
    } else {
        doc_.RefreshUserRow(*client.GetOwnUser());
    }
    // The colour is used in more than the user row, so chat and board are both drawn again.
    doc_.RepaintChat();
    doc_.RepaintBoard();
}

void CMainFrame::OnUserInfo() {
    const pClient& client = *doc_.GetClient();
    const pChannel* channel = client.GetCurrentChannel();
    if (!channel) return;
    if (const pUser* member = channel->FindUser(doc_.GetSelectedName())) {
        doc_.ShowUserInfo(*member);
        return;
    }
    // A selected name that is no member of the channel falls back to the user's own data.
    doc_.ShowUserInfo(*client.GetOwnUser());
}

void CMainFrame::OnReceiveFile() {
    pClient& client = *doc_.GetClient();
    // With no such row there is no entry, and nothing is requested.
    if (const pFileInfo* file = client.GetFiles().GetAt(doc_.GetSelectedFileRow()))
        client.DownloadFile(file->GetId(), 1);
}

void CMainFrame::OnDeleteFile() {
    pClient& client = *doc_.GetClient();
    const pFileInfo* file = client.GetFiles().GetAt(doc_.GetSelectedFileRow());
    if (!file) return;
    std::string name = file->GetName();
    // Only the last part of the path is shown in the question, with either kind of slash as
    // separator: "docs\plan.txt" becomes "plan.txt". The removal itself goes by the file's id.
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::string password;
    if (!AskPassword(this, client, FormatAppText(MainFrameString(10037), {name}), password)) return;
    client.RemoveFile(file->GetId(), password.empty() ? nullptr : password.c_str());
}

// Moves between frames, adds one or deletes one. Moving stops at both ends without wrapping: with
// 3 frames, Next does nothing at index 2 and Previous nothing at index 0.
void CMainFrame::OnFrames(int id) {
    gPicture* picture = doc_.GetPicture();
    if (!picture) return;
    const int count = picture->GetFrameCount();
    const int index = picture->IndexOf(doc_.GetCurrentFrame());
    switch (id) {
    case kFirstFrame:
        if (index >= 1) doc_.ShowFrame(picture->GetFrameId(0));
        break;
    case kPrevFrame:
        if (index >= 1) doc_.ShowFrame(picture->GetFrameId(index - 1));
        break;
    case kNextFrame:
        if (count > 0 && index < count - 1) doc_.ShowFrame(picture->GetFrameId(index + 1));
        break;
    case kLastFrame:
        if (count > 0 && index < count - 1) doc_.ShowFrame(picture->GetFrameId(count - 1));
        break;
    case kAddFrame: {
        if (!doc_.CanDraw()) break;
        // The channel's own size goes first, so the new frame fits the shared board. Outside a
        // channel the screen's size is used, and the current frame's only if there is no screen.
        QSize size = screen() ? screen()->size() : picture->GetFrameSize(doc_.GetCurrentFrame());
        if (const pChannel* channel = doc_.GetClient()->GetCurrentChannel())
            size = QSize(channel->GetDesc().Width, channel->GetDesc().Height);
        auto* image = new gImage;
        image->Resize(size);
        // The image is handed over here and not deleted by this method.
        picture->AddFrame(image, -1);
        break;
    }
    case kDeleteFrame:
        // The last remaining frame cannot be deleted. The question comes last in the test, so it
        // is asked only when deleting is possible.
        if (!doc_.CanDraw() || count <= 1 || !AskYesNo(10137)) break;
        picture->DeleteFrame(doc_.GetCurrentFrame());
        // The current frame is read again, since the one shown until now has been deleted.
        doc_.ShowFrame(doc_.GetCurrentFrame());
        break;
    default: break;
    }
}

// Controls the channel's recorder by private chat lines with command words. Without a channel or a
// recorder in it there is nobody to address, and nothing happens.
void CMainFrame::OnRecording(int id) {
    pClient& client = *doc_.GetClient();
    const pChannel* channel = client.GetCurrentChannel();
    const pUser* recorder = channel ? channel->FindRecorder() : nullptr;
    if (!recorder) return;
    const std::string to = recorder->GetNick();
    if (id == kRecord || id == kPlay) {
        const QString prompt = Q(FindMainFrameCommand(id)->prompt);
        // The command's prompt holds two texts divided by a line feed, and the dialog takes them
        // apart. Without a line feed the index is -1, and Qt then returns the whole prompt for
        // both.
        const int lf = prompt.indexOf('\n');
        CKTRecordNameDlg dialog(prompt.left(lf), prompt.mid(lf + 1), this);
        if (dialog.DoModal() != IDOK) return;
        // The name follows the command word after a space, in the wire's encoding: "demo" gives
        // "RECORD demo" or "PLAY demo".
        const std::string line = (id == kRecord ? "RECORD " : "PLAY ") + ToWire(dialog.name);
        client.SendChat(line.c_str(), to.c_str());
    } else if (id == kStopRecord) {
        client.SendChat("STOP", to.c_str());
    } else {
        client.SendChat(recordingPaused_ ? "CONTINUE" : "PAUSE", to.c_str());
        // The flag follows what was sent, without waiting for an answer: the first press sends
        // PAUSE, the next CONTINUE. GatherInputs reads it for the command's state.
        recordingPaused_ = !recordingPaused_;
    }
}
