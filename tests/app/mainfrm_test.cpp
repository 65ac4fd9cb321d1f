// The main frame offscreen: each command's enabling rule against the
// client's states, the state texts, the pane switch and its blinking, the
// pane proportions, the status bar, the title and the command route.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/base/questionbox.h"
#include "app/cktaudiobar.h"
#include "app/cktchannelsdlg.h"
#include "app/cktchatdialogs.h"
#include "app/cktconnectdlg.h"
#include "app/cktmaintoolbar.h"
#include "app/cktrecordnamedlg.h"
#include "app/cktuser.h"
#include "app/cktuserdialogs.h"
#include "app/ktapp.h"
#include "app/ktcfiletypedlg.h"
#include "app/ktcframedocument.h"
#include "app/ktcstatusbar.h"
#include "app/mainfrm.h"
#include "app/mainfrmcmds.h"
#include "app/mainfrmparts.h"
#include "foundation/apphooks.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gpicture.h"
#include "protocol/client/pchannel.h"
#include "protocol/client/pclient.h"
#include "protocol/client/ppackethandle.h"
#include "protocol/client/puser.h"
#include "protocol/packets/pchat.h"
#include "tests/app/app_environment.h"
#include "tests/support/widget_environment.h"

using namespace kt_cmd;

namespace {

// The using-declarations make the base's state public, so a test puts the client into any state
// directly, with no server or login.
class StateClient : public pClient {
public:
    StateClient() : pClient(nullptr) {}
    using pClient::channels;
    using pClient::currentChannel;
    using pClient::ownAttrs;
    using pClient::state;

    // The channel becomes the current one, but the joined flag is left alone; a test that needs
    // both sets both. The plain pointer stays good when the list grows, because the channels
    // themselves live on the heap.
    pChannel& Enter(const std::string& name, bool moderated = false) {
        pChannelDesc desc;
        desc.Name = StringItem(name);
        desc.Txt = desc.Graph = desc.Cursors = 1;
        desc.Moderated = moderated ? 1 : 0;
        channels.push_back(std::make_unique<pChannel>(desc));
        currentChannel = channels.back().get();
        return *currentChannel;
    }
};

// The order carries meaning: Prepare compares kinds with >=, and a kind is also the index into the
// names below and into the digit strings of the enabling table.
enum ClientKind { kNotConnected, kConnecting, kConnected, kJoined, kReadOnly, kPrivileged, kKinds };
const char* const kKindNames[] = {"not connected", "connecting", "connected", "joined", "read-only", "privileged"};

// States build on each other: kPrivileged passes both >= tests, so it is connected, joined and in
// the lobby before it gets its right. kConnecting sets its own flag and nothing else.
void Prepare(StateClient& c, ClientKind kind) {
    c.SetNick("joe");
    c.SetReceiveGraphics(true);
    c.SetReceiveText(true);
    if (kind == kConnecting) c.state.Set(pClientState::kConnecting);
    if (kind >= kConnected) c.state.Set(pClientState::kConnected);
    if (kind >= kJoined) {
        c.state.Set(pClientState::kJoined);
        c.Enter("lobby");
    }
    if (kind == kReadOnly) c.SetReadOnlyMode(true);
    if (kind == kPrivileged) c.ownAttrs.SetPrivileged(true);
}

// The document as the frame sees it, with every answer at hand.
class FakeDocument : public KTCFrameDocument {
public:
    StateClient client;
    gPicture picture{QSize(64, 48)};
    // Not worked out from the client's state. A test that joins must also set this if drawing is
    // to be allowed.
    bool canDraw = false;
    int fileRows = 0;
    std::string selected;
    bool rowSelected = false;
    // What the frame asks of the document is noted here as text, so tests can check both the calls
    // and their order.
    std::vector<std::string> calls;

    // A fresh picture holds one frame.
    FakeDocument() { picture.SetCurrentFrame(picture.GetFrameId(0)); }
    // The interface hands out a changeable client from a const method. The cast is sound as long
    // as the document object itself is not const, which holds for the fixture's member.
    pClient* GetClient() const override { return const_cast<StateClient*>(&client); }
    gPicture* GetPicture() const override { return const_cast<gPicture*>(&picture); }
    int GetCurrentFrame() const override { return picture.GetCurrentFrame(); }
    bool CanDraw() const override { return canDraw; }
    gImage* GetCurrentImage() override { return picture.SelectFrame(picture.GetCurrentFrame(), nullptr); }
    void ShowFrame(int id) override {
        picture.SetCurrentFrame(id);
        calls.push_back("ShowFrame " + std::to_string(id));
    }
    int GetFileRowCount() const override { return fileRows; }
    std::string GetSelectedName() const override { return selected; }
    bool HasSelectedUserRow() const override { return rowSelected; }
    void InputCommand(int id) override { calls.push_back("Input " + std::to_string(id)); }
    void RefreshUserRow(const pUser& user) override { calls.push_back("Row " + user.GetNick()); }
    void ShowUserInfo(const pUser& user) override { calls.push_back("Info " + user.GetNick()); }
    void RepaintChat() override { calls.push_back("RepaintChat"); }
    void RepaintBoard() override { calls.push_back("RepaintBoard"); }
};

// The document is declared before the frame, so the frame, which works on it by reference, is
// destroyed first. Each test calls Make itself, after it has set up whatever the frame should find
// on creation.
class FrameTest : public testing::Test {
protected:
    void Make(KTCFramePanes panes = {}) { frame = std::make_unique<CMainFrame>(nullptr, doc, panes); }
    // An action keeps the state of the last update, so the states are worked out anew before one
    // is read.
    bool Enabled(int id) {
        frame->UpdateCommandStates();
        return frame->GetAction(id)->isEnabled();
    }
    FakeDocument doc;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace

// Per command: enabled in not connected, connecting, connected, joined,
// read-only, privileged. The document may draw while joined with the right.
TEST(MainFrameCommands, EnablingFollowsTheClientStates) {
    struct Row {
        int id;
        const char* expected;  // one digit per client kind
    };
    // The position in the string is the client kind: "000101" means on while joined and
    // privileged, off for a read-only member. Clearing the board, "111101", also works without a
    // connection. Rows of zeros such as kRecord or kUserInfo need more than a client state, for
    // instance a recording member or a selected row.
    const Row rows[] = {
        {kConnect, "110000"},      {kDisconnect, "011111"},   {kPing, "001111"},        {kExit, "111111"},
        {kCreate, "001111"},       {kJoin, "001111"},         {kLeave, "000111"},       {kDeleteChannel, "001111"},
        {kImport, "000101"},       {kExport, "111111"},       {kFont, "000101"},        {kSendBoard, "000101"},
        {kClearBoard, "111101"},   {kCaptureDesktop, "000101"}, {kCaptureRect, "000101"}, {kChatLog, "001111"},
        {kPrivileges, "000111"},   {kAccessMode, "000111"},   {kWatch, "001111"},       {kClearWatch, "001111"},
        {kSendFile, "000101"},     {kReceiveFile, "000000"},  {kPersonalInfo, "111111"}, {kToggles, "111111"},
        {kTalk, "000000"},         {kAudioSettings, "000000"}, {kPalette, "000101"},    {kFontName, "000101"},
        {kBold, "000101"},         {kRecord, "000000"},       {kBack, "000000"},        {kPrint, "000000"},
        {kSaveChat, "000000"},     {kUserInfo, "000000"},     {kPingUser, "000000"},    {kAdvertisement, "111111"},
    };
    for (int kind = 0; kind < kKinds; ++kind) {
        // A fresh client for each kind, so no flag is carried over from the one before.
        StateClient client;
        Prepare(client, ClientKind(kind));
        KTCCommandInputs in;
        // Stands in for the document's answer: drawing is allowed in the joined kinds except
        // read-only.
        in.canDraw = kind == kJoined || kind == kPrivileged;
        in.canSendPicture = client.IsAllowed(8);
        for (const Row& row : rows) {
            const bool expected = row.expected[kind] == '1';
            EXPECT_EQ(ComputeCommandState(row.id, client, in).enabled, expected)
                << "command " << row.id << " while " << kKindNames[kind];
        }
    }
}

// The same rules reach the actions of a frame, menus and bars alike.
TEST_F(FrameTest, ActionsFollowTheClientStates) {
    Make();
    EXPECT_TRUE(Enabled(kConnect));
    EXPECT_FALSE(Enabled(kLeave));
    doc.client.state.Set(pClientState::kConnected);
    EXPECT_FALSE(Enabled(kConnect));
    EXPECT_TRUE(Enabled(kJoin));
    doc.client.state.Set(pClientState::kJoined);
    doc.client.Enter("lobby");
    EXPECT_TRUE(Enabled(kLeave));
    // Joined, clearing needs the drawing right, which the document still denies. Without a
    // connection the same command needs no such right.
    EXPECT_FALSE(Enabled(kClearBoard));
    doc.canDraw = true;
    EXPECT_TRUE(Enabled(kClearBoard));
    // The menu's texts and keys come with the actions.
    EXPECT_EQ(frame->GetAction(kJoin)->text(), "&Join...");
    EXPECT_EQ(frame->GetAction(kJoin)->shortcut(), QKeySequence("Ctrl+J"));
    EXPECT_TRUE(frame->GetAction(kCopy)->shortcuts().contains(QKeySequence("Ctrl+Ins")));
    EXPECT_TRUE(frame->GetAction(kUndo)->shortcuts().contains(QKeySequence("Alt+Backspace")));
    EXPECT_EQ(frame->GetAction(kSendBoard)->toolTip(), "Send whiteboard");
    EXPECT_EQ(frame->GetAction(kChatLog)->statusTip(), "Start or stop chat log to file.");
}

TEST(MainFrameCommands, PrivilegeAndModeTextsFollowTheTarget) {
    struct Case {
        // memberPrivileged and memberReadOnly describe the member put into the channel;
        // selectMember decides whether the command has that member as its target.
        bool channel, moderated, memberPrivileged, memberReadOnly, selectMember;
        const char* privileges;
        const char* mode;
    };
    // The texts offer the opposite of what the target has now: a read-only member gets "Read and
    // write", a privileged one "Take away". A moderated channel uses its own words, Observer and
    // Presenter. In the second case the member exists but is not selected, so the general texts
    // stay.
    const Case cases[] = {
        {false, false, false, false, false, "Grant &privileges...", "Read only &mode..."},
        {true, false, false, false, false, "Grant &privileges...", "Read only &mode..."},
        {true, false, true, true, true, "Take away &privileges...", "Read and write &mode..."},
        {true, true, true, false, true, "Take away moderation &privileges...", "Observer &mode..."},
        {true, true, false, true, true, "Grant moderation &privileges...", "Presenter &mode..."},
    };
    for (const Case& c : cases) {
        StateClient client;
        Prepare(client, kConnected);
        // Joined by hand, since preparing the joined kind would also enter a channel, and the
        // first case needs none.
        client.state.Set(pClientState::kJoined);
        KTCCommandInputs in;
        if (c.channel) {
            pChannel& channel = client.Enter("lobby", c.moderated);
            channel.AddUser(std::make_unique<pUser>("ann", "", "", c.memberPrivileged, c.memberReadOnly));
        }
        if (c.selectMember) in.selectedName = "ann";
        EXPECT_EQ(ComputeCommandState(kPrivileges, client, in).text, c.privileges);
        EXPECT_EQ(ComputeCommandState(kAccessMode, client, in).text, c.mode);
    }
}

TEST(MainFrameCommands, UserCommandsNeedAFitTarget) {
    StateClient client;
    Prepare(client, kJoined);
    pChannel& channel = *client.GetCurrentChannel();
    channel.AddUser(std::make_unique<pUser>("ann", "", "ann@example.org", false, false));
    channel.AddUser(std::make_unique<pUser>("bob", "", "", false, false));
    KTCCommandInputs in;
    in.userRowSelected = true;
    // Sets both the name and the open-dialog flag on every call, so a call that passed true does
    // not affect the next. The selected row stays set throughout.
    auto enabled = [&](int id, const std::string& name, bool dialogOpen = false) {
        in.selectedName = name;
        in.privateDialogOpen = dialogOpen;
        return ComputeCommandState(id, client, in).enabled;
    };
    EXPECT_TRUE(enabled(kPrivateMessage, "ann"));
    EXPECT_FALSE(enabled(kPrivateMessage, "joe")) << "own nick";
    EXPECT_FALSE(enabled(kPrivateMessage, "")) << "no name";
    EXPECT_FALSE(enabled(kPrivateMessage, "ann", true)) << "a dialog is open";
    EXPECT_TRUE(enabled(kMailTo, "ann"));
    EXPECT_FALSE(enabled(kMailTo, "bob")) << "no address";
    EXPECT_FALSE(enabled(kMailTo, "zed")) << "no such member";
    EXPECT_TRUE(enabled(kKick, "bob"));
    EXPECT_FALSE(enabled(kKick, "joe"));
    // A read-only member of a plain channel may only talk privately.
    client.SetReadOnlyMode(true);
    EXPECT_TRUE(enabled(kPrivateMessage, "ann"));
    // The client is still read-only and the same name is asked for; the moderated flag alone turns
    // the answer.
    client.GetCurrentChannel()->GetDesc().Moderated = 1;
    EXPECT_FALSE(enabled(kPrivateMessage, "ann")) << "observer to an observer";
    // The recording member enables the recording bar.
    EXPECT_FALSE(enabled(kRecord, ""));
    // The recording commands look for a member of this name in the channel, not for a selected
    // one, so an empty selection is enough here.
    channel.AddUser(std::make_unique<pUser>("Recorder", "", "", false, false));
    EXPECT_TRUE(enabled(kRecord, ""));
    in.recordingPaused = true;
    EXPECT_TRUE(ComputeCommandState(kPause, client, in).checked);
}

TEST(MainFrameCommands, FrameButtonsAndNumber) {
    // Never connected, which shows that moving between frames depends on nothing but the index and
    // the count.
    StateClient client;
    struct Case {
        int index, count;
        bool first, last;
        const char* number;
    };
    // Back is on when the index is above 0, forward when it is below count - 1, and the number
    // shown is index + 1: index 1 of 3 gives "2 of 3" with both on. With no current frame, index
    // -1, forward is on because -1 < 1, back is off and the text is empty.
    const Case cases[] = {{0, 1, false, false, "1 of 1"}, {0, 3, false, true, "1 of 3"},
                          {1, 3, true, true, "2 of 3"},   {2, 3, true, false, "3 of 3"},
                          {-1, 2, false, true, ""}};
    for (const Case& c : cases) {
        KTCCommandInputs in;
        in.frameIndex = c.index;
        in.frameCount = c.count;
        EXPECT_EQ(ComputeCommandState(kFirstFrame, client, in).enabled, c.first) << c.index << "/" << c.count;
        EXPECT_EQ(ComputeCommandState(kPrevFrame, client, in).enabled, c.first);
        EXPECT_EQ(ComputeCommandState(kNextFrame, client, in).enabled, c.last);
        EXPECT_EQ(ComputeCommandState(kLastFrame, client, in).enabled, c.last);
        EXPECT_EQ(ComputeCommandState(kFrameNumber, client, in).text, c.number);
    }
}

TEST_F(FrameTest, FrameCommandsMoveTheDisplayedFrame) {
    // A fresh picture already holds one frame, so two more make three.
    doc.picture.AddFrame(new gImage, -1);
    doc.picture.AddFrame(new gImage, -1);
    Make();
    frame->UpdateCommandStates();
    EXPECT_EQ(frame->GetMainToolBar()->GetFrameBox()->text(), "1 of 3");
    EXPECT_TRUE(frame->OnCommand(kLastFrame));
    EXPECT_EQ(doc.picture.IndexOf(doc.GetCurrentFrame()), 2);
    // At the last frame the command is off and does nothing.
    doc.calls.clear();
    // The test refreshes nothing in between, so OnCommand itself must notice that the last frame
    // is reached. It returns false for a command that is off.
    EXPECT_FALSE(frame->OnCommand(kLastFrame));
    EXPECT_FALSE(frame->OnCommand(kNextFrame));
    EXPECT_TRUE(doc.calls.empty());
    EXPECT_TRUE(frame->OnCommand(kPrevFrame));
    EXPECT_EQ(doc.picture.IndexOf(doc.GetCurrentFrame()), 1);
    EXPECT_TRUE(frame->OnCommand(kFirstFrame));
    EXPECT_EQ(doc.picture.IndexOf(doc.GetCurrentFrame()), 0);
    frame->UpdateCommandStates();
    EXPECT_EQ(frame->GetMainToolBar()->GetFrameBox()->text(), "1 of 3");
}

TEST_F(FrameTest, ToggleTextsFollowWhatIsShown) {
    Make();
    // The toggle texts go by what is visible, so the frame has to be shown before they are read.
    frame->show();
    frame->UpdateCommandStates();
    EXPECT_EQ(frame->GetAction(kAdvertisement)->text(), "Hide &Advertisement");
    EXPECT_EQ(frame->GetAction(kStatusBar)->text(), "Hide &Status bar");
    EXPECT_EQ(frame->GetAction(kToolBar)->text(), "Hide &Tool bar");
    frame->OnCommand(kAdvertisement);
    frame->OnCommand(kStatusBar);
    frame->OnCommand(kToolBar);
    frame->UpdateCommandStates();
    EXPECT_EQ(frame->GetAction(kAdvertisement)->text(), "Show &Advertisement");
    // The advertisement is the first part of the outer splitter. Hiding it leaves that part with
    // height 0, and showing it gives back the fixed height.
    EXPECT_EQ(frame->GetOuterSplitter()->sizes().front(), 0);
    EXPECT_EQ(frame->GetAction(kStatusBar)->text(), "Show &Status bar");
    EXPECT_EQ(frame->GetAction(kToolBar)->text(), "Show &Tool bar");
    frame->OnCommand(kAdvertisement);
    EXPECT_EQ(frame->GetOuterSplitter()->sizes().front(), CMainFrame::kAdvertHeight);
}

// The bars are the bands of one rebar: hiding the tool bar hides every one
// of them, a band shown meanwhile stays hidden, and showing it again gives
// each band back as it was. The recording bar stayed alone before.
TEST_F(FrameTest, TheToolBarCommandHidesAndRestoresEveryBand) {
    Make();
    frame->show();
    QApplication::processEvents();
    // Collects names into a set, so the order in which Qt lists the bars plays no part. isVisible
    // also takes hidden parents into account.
    auto shown = [&] {
        std::set<std::string> names;
        for (QToolBar* bar : frame->findChildren<QToolBar*>())
            if (bar->isVisible()) names.insert(bar->objectName().toStdString());
        return names;
    };
    // The recording bar is shown before the snapshot, so there is one band beyond the usual ones
    // to be given back.
    frame->ShowRecorderBar(true);
    const std::set<std::string> before = shown();
    ASSERT_EQ(before.count("Recording"), 1u);
    frame->OnCommand(kToolBar);
    EXPECT_TRUE(shown().empty()) << ::testing::PrintToString(shown());
    // Turned off and on while all bands are hidden: its own setting changes, but nothing may
    // appear on the screen.
    frame->ShowRecorderBar(false);
    frame->ShowRecorderBar(true);
    EXPECT_TRUE(shown().empty()) << "a band shown in the hidden rebar";
    // Asked for while the bands are hidden. The wish is kept, and the bar appears with the others
    // once they return.
    frame->DisplayBrowserBars(true);
    frame->OnCommand(kToolBar);
    std::set<std::string> expected = before;
    expected.insert("Browser");
    EXPECT_EQ(shown(), expected);
}

TEST_F(FrameTest, TitleNamesUserAndChannel) {
    Make();
    // Nobody has a nick yet, so the brackets stay empty.
    EXPECT_EQ(frame->windowTitle(), "Kestrova. [ ]");
    doc.client.SetNick("joe");
    frame->OnUpdateFrameTitle(true);
    EXPECT_EQ(frame->windowTitle(), "Kestrova. [ User : joe. ]");
    doc.client.Enter("lobby");
    // The client was never marked as joined; the current channel is enough for the title to name
    // it.
    frame->OnUpdateFrameTitle(true);
    EXPECT_EQ(frame->windowTitle(), "Kestrova. [ User : joe. Channel : lobby. ]");
}

TEST_F(FrameTest, SwitchingPanesAndBlinking) {
    auto* html = new QWidget;
    // Pane 0 is the canvas and pane 1 the widget given here.
    KTCFramePanes panes;
    panes.html = html;
    Make(panes);
    // The pane hands over its address box hidden, as it keeps it until then.
    auto* box = new QComboBox(html);
    box->hide();
    frame->SetAddressBox(box);
    frame->show();
    EXPECT_FALSE(box->isVisible());
    // Activity on the shown pane does not blink.
    frame->MarkActivity(0, true);
    EXPECT_FALSE(frame->GetActivity(0));
    // The hidden one blinks every tick until it is switched in.
    frame->MarkActivity(1, true);
    EXPECT_TRUE(frame->IsHighlighted(1));
    // Marking lights the pane at once and each tick turns the light over: on, off, on.
    frame->OnTimer();
    EXPECT_FALSE(frame->IsHighlighted(1));
    frame->OnTimer();
    EXPECT_TRUE(frame->IsHighlighted(1));
    // Switching to the shown pane changes nothing, the flags included.
    EXPECT_TRUE(frame->SwitchPane(0));
    EXPECT_TRUE(frame->GetActivity(1));
    // Bringing the pane in clears both its activity flag and its highlight, so it does not go on
    // blinking once it is seen.
    EXPECT_TRUE(frame->SwitchPane(1));
    EXPECT_EQ(frame->GetPaneMode(), 1);
    EXPECT_FALSE(frame->GetActivity(1));
    EXPECT_FALSE(frame->IsHighlighted(1));
    // The first place in the middle splitter belongs to the pane shown, so the widgets change
    // places there and the other one is hidden.
    EXPECT_EQ(frame->GetMiddleSplitter()->widget(0), html);
    EXPECT_TRUE(html->isVisible());
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(frame->GetCanvasView()->isVisible());
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->GetAction(kCollaboration)->isChecked());
    EXPECT_FALSE(frame->GetAction(kWhiteboard)->isChecked());
    // Printing belongs to the collaboration pane and is off while the whiteboard is shown.
    EXPECT_TRUE(frame->GetAction(kPrint)->isEnabled());
    // Modes other than 0 and 1 are refused, which is what the false return stands for.
    EXPECT_FALSE(frame->SwitchPane(2));
    EXPECT_TRUE(frame->SwitchPane(0));
    EXPECT_EQ(frame->GetMiddleSplitter()->widget(0), frame->GetCanvasView());
    EXPECT_FALSE(box->isVisible());
}

// Bars get their icons only when first shown; none may show without them.
TEST_F(FrameTest, EveryShownBarHasItsIcons) {
    KTCFramePanes panes;
    panes.html = new QWidget;
    Make(panes);
    frame->show();
    // Actions without data, such as separators, carry no command and need no icon. For the rest
    // the bar's name and the command number are kept, so a failure says which icon is lacking.
    auto missing = [&] {
        std::vector<std::string> names;
        for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
            if (!bar->isVisible()) continue;
            for (QAction* action : bar->actions())
                if (action->data().isValid() && action->icon().isNull())
                    names.push_back(bar->objectName().toStdString() + " " + std::to_string(action->data().toInt()));
        }
        return names;
    };
    // Compared with an empty list instead of asking empty(), so that a failure prints the names.
    EXPECT_EQ(missing(), std::vector<std::string>{});
    frame->ShowRecorderBar(true);
    // Both the recording bar and the bars of the other pane have now been shown for the first
    // time, and each had to fetch its icons.
    ASSERT_TRUE(frame->SwitchPane(1));
    EXPECT_FALSE(frame->GetAction(kBack)->icon().isNull());
    EXPECT_FALSE(frame->GetAction(kRecord)->icon().isNull());
    EXPECT_EQ(missing(), std::vector<std::string>{});
}

TEST_F(FrameTest, WithoutACollaborationViewTheSwitchDoesNothing) {
    Make();
    // True although nothing was switched: the mode is a known one, and having no widget for it
    // counts as nothing to do.
    EXPECT_TRUE(frame->SwitchPane(1));
    EXPECT_EQ(frame->GetPaneMode(), 0);
    EXPECT_FALSE(Enabled(kCollaboration));
}

TEST_F(FrameTest, PanesShareTheHeightByTheFileList) {
    Make();
    frame->resize(800, 700);
    frame->show();
    // The layout takes its new size while events are processed; before that the height read below
    // would be an old one.
    QApplication::processEvents();
    auto rows = [&] {
        frame->RecalcPanes();
        return frame->GetMiddleSplitter()->sizes();
    };
    // Taken in tenths: for a height of 500 the rows get about 300 and 200. With files listed the
    // chat row shrinks to about 100 and two tenths are left over. The tolerance of 8 covers
    // splitter handles and rounding.
    const int h = frame->GetMiddleSplitter()->height();
    const QList<int> without = rows();
    EXPECT_NEAR(without[0], 6 * h / 10, 8);
    EXPECT_NEAR(without[1], 4 * h / 10, 8);
    doc.fileRows = 1;
    EXPECT_NEAR(rows()[1], 4 * h / 10, 8) << "files count only while joined";
    // With the row count unchanged since the last check, joining is what brings the file list in.
    doc.client.state.Set(pClientState::kConnected | pClientState::kJoined);
    const QList<int> with = rows();
    EXPECT_NEAR(with[0], 6 * h / 10, 8);
    EXPECT_NEAR(with[1], 2 * h / 10, 8);
    const QList<int> cols = frame->GetInnerSplitter()->sizes();
    // Columns share the width three to one: of 796 pixels, the first gets about 597.
    EXPECT_NEAR(cols[0], 3 * (cols[0] + cols[1]) / 4, 8);
}

// A small window squeezes the chat row; grown again, the rows share the
// height as before. The chat row stayed as the small window left it.
TEST_F(FrameTest, PanesComeBackAfterTheWindowWasSmall) {
    Make();
    frame->resize(800, 700);
    frame->show();
    QApplication::setActiveWindow(frame.get());
    QApplication::processEvents();
    frame->RecalcPanes();
    QApplication::processEvents();
    const QList<int> before = frame->GetMiddleSplitter()->sizes();
    // Events are processed after every step, so each height is really laid out. Setting 700
    // straight away would never squeeze the rows.
    for (int height : {260, 150, 700}) {
        frame->resize(800, height);
        QApplication::processEvents();
    }
    ASSERT_TRUE(frame->isActiveWindow());
    const QList<int> after = frame->GetMiddleSplitter()->sizes();
    // Both lists are indexed together below, so a different length must end the test here.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 4) << i;
}

// The font dialog changes the face and the size; the bar's boxes show
// both. The face box kept the face it showed before.
TEST_F(FrameTest, TheFontBoxesShowTheCurrentFont) {
    gConfig& config = gConfig::Instance();
    // The test switches to a second font and back, so at least two are needed.
    ASSERT_GE(config.GetFontCount(), 2);
    const int before = config.GetFontIndex();
    Make();
    QComboBox* names = frame->GetMainToolBar()->GetFontNameBox();
    const int other = before == 0 ? 1 : 0;
    // Changes the configuration only. The face box must pick the new font up at the next update.
    config.SelectFontByName(config.GetFontName(other));
    frame->UpdateCommandStates();
    EXPECT_EQ(names->currentIndex(), other);
    EXPECT_EQ(names->currentText().toStdString(), config.GetFontName(other));
    // The configuration is shared by the tests of this program, so the font found at the start is
    // selected again.
    config.SelectFontByName(config.GetFontName(before));
}

TEST(StatusBar, GaugeAndCoordinates) {
    KTCStatusBar bar;
    EXPECT_EQ(bar.GetPromptText(), "Ready");
    // From 1 to 99 the value is shown as given. 100 and above, like values below 0, come out as 0:
    // a finished job leaves the gauge empty.
    const std::pair<int, int> percents[] = {{1, 1}, {50, 50}, {99, 99}, {100, 0}, {250, 0}, {-3, 0}};
    for (auto [in, shown] : percents) {
        bar.SetPercent(in);
        EXPECT_EQ(bar.GetPercent(), shown) << in;
    }
    bar.SetCoordinates(5, 120);
    // Numbers are padded to three places, so 5 becomes two blanks and the digit, and 120 fills its
    // field.
    EXPECT_EQ(bar.GetCoordinatesText(), "  5 , 120");
    // One negative coordinate is enough to blank the whole text.
    bar.SetCoordinates(-1, 3);
    EXPECT_EQ(bar.GetCoordinatesText(), "");
    bar.showMessage("Connect to server");
    bar.clearMessage();
    // Clearing a message brings the standing prompt back and does not leave the bar empty.
    EXPECT_EQ(bar.GetPromptText(), "Ready");
}

namespace {
// A pane that takes Copy while it has the focus.
class CopyingPane : public QLineEdit, public KTCCommandTarget {
public:
    std::vector<int> taken;
    bool OnPaneCommand(int id) override {
        // False passes the command on to the frame, true ends its way here.
        if (id != kCopy) return false;
        taken.push_back(id);
        return true;
    }
    bool UpdatePaneCommand(int id, KTCCommandState& state) override {
        if (id != kCopy) return false;
        // The pane answers for the state as well. The frame by itself keeps Copy off while nothing
        // is selected, and the command would then not be carried out.
        state.enabled = true;
        return true;
    }
};
}  // namespace

TEST_F(FrameTest, CommandsGoToTheFocusedPaneFirst) {
    auto* chat = new CopyingPane;
    KTCFramePanes panes;
    panes.chat = chat;
    Make(panes);
    frame->show();
    frame->activateWindow();
    chat->setFocus();
    QApplication::processEvents();
    // Focus is given only inside an active window and after events have run. Without it the
    // command would take the other route, so the test stops here.
    ASSERT_EQ(QApplication::focusWidget(), chat);
    EXPECT_TRUE(frame->OnCommand(kCopy));
    EXPECT_EQ(chat->taken, std::vector<int>{kCopy});
    EXPECT_TRUE(doc.calls.empty());
    // Undo the pane leaves alone goes on to the frame, which asks the document.
    frame->GetAction(kUndo)->setEnabled(true);
    EXPECT_FALSE(frame->OnCommand(kUndo)) << "off without an undo step";
    EXPECT_TRUE(doc.calls.empty());
    frame->GetCanvasView()->setFocus();
    QApplication::processEvents();
    // The same command as before, but with the focus on the canvas no pane takes it and the
    // frame's own rule applies.
    EXPECT_FALSE(frame->OnCommand(kCopy)) << "nothing selected anywhere";
}

TEST(RecordNameDialog, OkOnlyForANameBeyondBlanks) {
    CKTRecordNameDlg dialog("Play the record", "Play");
    EXPECT_EQ(dialog.windowTitle(), "Play the record");
    EXPECT_EQ(dialog.GetOkButton()->text(), "Play");
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    dialog.GetEdit()->setText("   ");
    EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
    dialog.GetEdit()->setText(" talk 1 ");
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
    dialog.GetOkButton()->click();
    // The value 1 is what Qt gives for an accepted dialog.
    EXPECT_EQ(dialog.result(), 1);
    // Blanks are ignored when deciding whether OK is on, but they are not removed from the name
    // that is returned.
    EXPECT_EQ(dialog.name, " talk 1 ") << "returned as typed";
    // An empty caption is replaced by a standard one.
    CKTRecordNameDlg plain("", "");
    EXPECT_EQ(plain.windowTitle(), "Record name");
}

namespace {
// Answers the next question: the message boxes through the hooks, the
// two-answer box by its button.
struct Answers {
    std::vector<std::string> asked;
    // Read at the moment a question is asked, so a test may change it between two commands.
    int reply = IDYES;
    // The hook keeps a pointer to this object, which therefore has to stay where it is until the
    // destructor has removed the hooks.
    Answers() {
        AppHooks hooks;
        hooks.applicationName = "Kestrova";
        hooks.showMessage = [this](const std::string& text, const std::string&, unsigned int) {
            asked.push_back(text);
            return reply;
        };
        InstallAppHooks(std::move(hooks));
    }
    ~Answers() { RemoveAppHooks(); }
    static void PressInNextDialog(int buttonId) {
        // The command blocks in the dialog's own event loop, so the press is posted beforehand and
        // runs once that loop starts. If another kind of window is on top, nothing is pressed.
        QTimer::singleShot(0, [buttonId] {
            if (auto* box = dynamic_cast<IdDialog*>(QApplication::activeModalWidget()))
                if (auto* button = dynamic_cast<QPushButton*>(box->GetDlgItem(buttonId))) button->click();
        });
    }
};
}  // namespace

TEST_F(FrameTest, ClearingAllFramesSendsOneClear) {
    doc.picture.AddFrame(new gImage, -1);
    doc.picture.AddFrame(new gImage, -1);
    Prepare(doc.client, kJoined);
    // Joined, the frame clears only with the drawing right; without this line the command would be
    // off.
    doc.canDraw = true;
    Make();
    Answers answers;
    Answers::PressInNextDialog(QuestionBox::kSecond);
    EXPECT_TRUE(frame->OnCommand(kClearBoard));
    // Every frame must have been changed, although the command was given while the first was
    // displayed.
    for (int i = 2; i >= 0; --i)
        EXPECT_TRUE(doc.picture.SelectFrame(doc.picture.GetFrameId(i), nullptr)->IsModified()) << i;
    // One packet for three frames: the clear is sent once for the whole board and not frame by
    // frame.
    EXPECT_EQ(doc.client.GetSendQueue().GetCount(), 1);
    EXPECT_EQ(doc.picture.IndexOf(doc.GetCurrentFrame()), 0) << "the displayed frame stays";
    EXPECT_TRUE(answers.asked.empty()) << "the two-answer box asked, not a message box";
}

TEST_F(FrameTest, ClearingWhileNotJoinedStaysLocal) {
    Make();
    Answers answers;
    answers.reply = IDNO;
    EXPECT_TRUE(frame->OnCommand(kClearBoard));
    // With a single frame there is nothing to choose between, so a plain yes-or-no message box
    // asks.
    ASSERT_EQ(answers.asked, std::vector<std::string>{"Are you sure you want to clear the whiteboard?"});
    EXPECT_FALSE(doc.GetCurrentImage()->IsModified()) << "No keeps the board";
    answers.reply = IDYES;
    EXPECT_TRUE(frame->OnCommand(kClearBoard));
    EXPECT_TRUE(doc.GetCurrentImage()->IsModified());
    // Not joined, so there is nobody to tell and nothing may wait in the queue for a later
    // connection.
    EXPECT_EQ(doc.client.GetSendQueue().GetCount(), 0);
}

TEST_F(FrameTest, InformationShowsTheMemberOrTheOwnRecord) {
    Make();
    doc.rowSelected = true;
    doc.selected = "ann";
    // A row and a name are selected, but without a channel there is no member to look up.
    frame->OnCommand(kUserInfo);
    EXPECT_TRUE(doc.calls.empty()) << "nothing without a channel";
    Prepare(doc.client, kJoined);
    doc.client.GetCurrentChannel()->AddUser(std::make_unique<pUser>("ann", "", "", false, false));
    struct Case {
        const char* selected;
        const char* shown;
    } cases[] = {{"ann", "Info ann"}, {"joe", "Info joe"}, {"nobody", "Info joe"}};
    // A member's name shows that member. A name that is not in the channel falls back to the own
    // record, as the last case shows.
    for (const Case& c : cases) {
        doc.calls.clear();
        doc.selected = c.selected;
        EXPECT_TRUE(frame->OnCommand(kUserInfo));
        EXPECT_EQ(doc.calls, std::vector<std::string>{c.shown}) << c.selected;
    }
}

namespace {
// Picks a colour in the next colour chooser; an invalid colour cancels.
void ChooseInNextColorDialog(QColor color, QColor* shownFirst) {
    // Posted before the command, to run inside the chooser's event loop. The colour is copied, but
    // the result goes through the pointer, so that variable must live until the timer has run.
    QTimer::singleShot(0, [color, shownFirst] {
        auto* dialog = dynamic_cast<QColorDialog*>(QApplication::activeModalWidget());
        // With no chooser open the caller's variable is left as it was, which is how a test can
        // tell that none appeared.
        if (!dialog) return;
        *shownFirst = dialog->currentColor();
        if (!color.isValid()) return dialog->reject();
        dialog->setCurrentColor(color);
        dialog->accept();
    });
}
}  // namespace

TEST_F(FrameTest, ChosenColourGoesToTheMemberOrTheOwnPointer) {
    Prepare(doc.client, kJoined);
    pUser* ann = doc.client.GetCurrentChannel()->AddUser(std::make_unique<pUser>("ann", "", "", false, false));
    // Member and own colour differ, so the colour the chooser starts with shows whose it took.
    ann->SetColor(gColor(10, 20, 30));
    doc.client.SetColor(gColor(200, 100, 50));
    Make();
    doc.rowSelected = true;
    QColor shown;

    doc.selected = "ann";
    ChooseInNextColorDialog(QColor(1, 2, 3), &shown);
    EXPECT_TRUE(frame->OnCommand(kUserColor));
    EXPECT_EQ(shown, QColor(10, 20, 30)) << "the chooser starts with the member's colour";
    EXPECT_EQ(ann->GetPointer().GetColor().GetColorRef(), gColor(1, 2, 3).GetColorRef());
    EXPECT_EQ(doc.client.GetColor().GetColorRef(), gColor(200, 100, 50).GetColorRef()) << "the own colour stays";
    // The member's row is refreshed first, then the chat and the board, since both show the
    // colour.
    EXPECT_EQ(doc.calls, (std::vector<std::string>{"Row ann", "RepaintChat", "RepaintBoard"}));

    doc.calls.clear();
    doc.selected = "joe";
    ChooseInNextColorDialog(QColor(7, 8, 9), &shown);
    frame->OnCommand(kUserColor);
    EXPECT_EQ(shown, QColor(200, 100, 50)) << "the chooser starts with the own colour";
    EXPECT_EQ(doc.client.GetColor().GetColorRef(), gColor(7, 8, 9).GetColorRef());
    // The own colour is held twice, by the client and by its record in the channel; both have to
    // follow.
    EXPECT_EQ(doc.client.GetOwnUser()->GetPointer().GetColor().GetColorRef(), gColor(7, 8, 9).GetColorRef());
    EXPECT_EQ(doc.calls, (std::vector<std::string>{"Row joe", "RepaintChat", "RepaintBoard"}));

    doc.calls.clear();
    ChooseInNextColorDialog(QColor(), &shown);
    frame->OnCommand(kUserColor);
    EXPECT_EQ(doc.client.GetColor().GetColorRef(), gColor(7, 8, 9).GetColorRef()) << "Cancel changes nothing";
    EXPECT_TRUE(doc.calls.empty());

    doc.selected = "nobody";
    // Made invalid again, because the earlier choosers left a colour in it.
    shown = QColor();
    ChooseInNextColorDialog(QColor(1, 1, 1), &shown);
    frame->OnCommand(kUserColor);
    // Lets the posted timer run now. It finds no chooser, and it cannot go off later with a
    // pointer to a variable that is gone.
    QApplication::processEvents();
    EXPECT_FALSE(shown.isValid()) << "no chooser for a name that is neither a member nor the own";
    EXPECT_TRUE(doc.calls.empty());
}

namespace {
// Answers each Browse dialog in turn: OK with the program, or Cancel for an
// empty one; keeps each dialog's caption and the program it showed.
struct BrowseScript {
    std::vector<std::string> answers;
    std::vector<std::string> shown;
    size_t next = 0;
    QTimer timer;
    // The timer repeats every 5 ms because one call may open several dialogs in a row. It is a
    // member, so it stops answering when the script goes out of scope.
    explicit BrowseScript(std::vector<std::string> a) : answers(std::move(a)) {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<CKTBrowseDlg*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            // Noted before the answer is typed in, so this is the program the dialog itself
            // proposed.
            shown.push_back(dialog->windowTitle().toStdString() + "|" + dialog->GetCommandEdit()->text().toStdString());
            // When the answers run out the result is empty and the dialog is cancelled, so one
            // dialog too many shows up in the list and does not block the test.
            const std::string answer = next < answers.size() ? answers[next++] : std::string();
            if (answer.empty()) return dialog->reject();
            dialog->GetCommandEdit()->setText(QString::fromStdString(answer));
            dialog->GetOkButton()->click();
        });
        timer.start(5);
    }
};

// Programs start through the shell hook; only those in `works` open.
struct ShellScript {
    std::vector<std::string> calls;
    std::set<std::string> works;
    std::string registered = "xdg-open";
    ShellScript() {
        AppHooks hooks;
        hooks.applicationName = "Kestrova";
        hooks.hasMainWindow = [] { return true; };
        // Every attempt is noted, the failed ones too, so the order in which programs are tried
        // can be checked.
        hooks.shellOpen = [this](const std::string& file, const std::string& parameters) {
            calls.push_back(file + " " + parameters);
            return works.count(file) > 0;
        };
        // Gives the same program for whatever is asked. An empty string means that the desktop has
        // none to offer.
        hooks.findProgram = [this](const std::string&) { return registered; };
        InstallAppHooks(std::move(hooks));
    }
    ~ShellScript() { RemoveAppHooks(); }
};

// The least an application needs to be constructed. The browser test uses the application as the
// place where the browser's name is stored.
struct NoParts : CKTAppParts {
    bool Create(CKTApp&) override { return false; }
    QMainWindow* GetMainFrame() const override { return nullptr; }
    pClient* GetClient() const override { return nullptr; }
};
}  // namespace

TEST_F(FrameTest, AnAddressNoBrowserOpensAsksForOneUntilItWorks) {
    CKTApp app(std::make_unique<NoParts>());
    app.SetBrowser("oldbrowser");
    // Built by hand, because Make passes no application and the frame would have nowhere to store
    // the browser.
    frame = std::make_unique<CMainFrame>(&app, doc, KTCFramePanes{});
    ShellScript shell;
    const std::string url = "http://example.org/";
    {
        // The desktop's program fails, then the stored one, and the dialog opens with
        // "oldbrowser". The first answer is stored and fails, so the next dialog proposes
        // "badbrowser"; the second answer opens the address and ends the loop.
        shell.works = {"goodbrowser"};
        BrowseScript browse({"badbrowser", "goodbrowser"});
        frame->OpenUrl(url);
        EXPECT_EQ(shell.calls, (std::vector<std::string>{"xdg-open " + url, "oldbrowser " + url, "badbrowser " + url,
                                                         "goodbrowser " + url}));
        EXPECT_EQ(browse.shown, (std::vector<std::string>{"Choose URL browser.|oldbrowser",
                                                          "Choose URL browser.|badbrowser"}));
        EXPECT_EQ(app.GetBrowser(), "goodbrowser") << "each OK stores the program";
    }
    {
        shell.calls.clear();
        shell.works.clear();
        // One empty answer means Cancel. The browser stored in the round before is tried first and
        // stays stored afterwards.
        BrowseScript browse({""});
        frame->OpenUrl(url);
        EXPECT_EQ(shell.calls, (std::vector<std::string>{"xdg-open " + url, "goodbrowser " + url}));
        EXPECT_EQ(browse.shown, std::vector<std::string>{"Choose URL browser.|goodbrowser"}) << "Cancel ends";
        EXPECT_EQ(app.GetBrowser(), "goodbrowser");
    }
    {
        shell.calls.clear();
        // The desktop's program is asked first, so when it works neither the stored browser nor a
        // dialog gets a turn.
        shell.works = {"xdg-open"};
        BrowseScript browse({"never"});
        frame->OpenUrl(url);
        EXPECT_EQ(shell.calls, std::vector<std::string>{"xdg-open " + url});
        EXPECT_TRUE(browse.shown.empty()) << "the desktop's browser took it";
    }
}

TEST_F(FrameTest, FindingAnApplicationAsksUntilOneOpensTheDocument) {
    Make();
    ShellScript shell;
    // The blanks in the path show whether the document is passed on as one piece.
    const std::string document = "/tmp/notes of today.txt";
    // The given program is tried first, then the registered one, then each answer from the dialog.
    // In the third case all fail: "given", "xdg-open" and "other" are tried, Cancel follows, and
    // the result is the name first given. With both names empty nothing is tried and the dialog
    // opens blank.
    struct Case {
        const char* given;
        const char* registered;
        std::set<std::string> works;
        std::vector<std::string> answers;
        const char* result;
        std::vector<std::string> calls;
        std::vector<std::string> shown;
    } cases[] = {
        {"viewer", "xdg-open", {"viewer"}, {}, "viewer", {"viewer"}, {}},
        {"", "xdg-open", {"good"}, {"bad", "good"}, "good", {"xdg-open", "bad", "good"},
         {"Choose application.|xdg-open", "Choose application.|bad"}},
        {"given", "xdg-open", {}, {"other", ""}, "given", {"given", "xdg-open", "other"},
         {"Choose application.|given", "Choose application.|other"}},
        // A program of the usual table that is not here: the desktop's opens it.
        {"winword", "xdg-open", {"xdg-open"}, {"never"}, "xdg-open", {"winword", "xdg-open"}, {}},
        {"winword", "", {}, {""}, "winword", {"winword"}, {"Choose application.|winword"}},
        {"", "", {}, {""}, "", {}, {"Choose application.|"}},
    };
    for (const Case& c : cases) {
        shell.calls.clear();
        shell.works = c.works;
        shell.registered = c.registered;
        BrowseScript browse(c.answers);
        EXPECT_EQ(frame->FindApplication(c.given, document), c.result) << c.given;
        // The table names just the programs; the document is added here, as every attempt must
        // carry it.
        std::vector<std::string> calls;
        for (const std::string& program : c.calls) calls.push_back(program + " " + document);
        EXPECT_EQ(shell.calls, calls) << c.given << ": the document goes whole, unquoted";
        EXPECT_EQ(browse.shown, c.shown) << c.given;
    }
}

TEST_F(FrameTest, TheAudioBarIsKeptButNeverMadeAWindow) {
    Make();
    // The frame owns the bar object, but its window is not created with it, and the command to
    // show it stays off.
    EXPECT_EQ(frame->GetAudioBar().GetWindow(), nullptr);
    const KTCCommandState settings = frame->GetCommandState(kAudioSettings);
    EXPECT_FALSE(settings.enabled);
    EXPECT_EQ(settings.text, "Show &Audio settings");

    // A parent of its own, since the frame gives the bar none. It is declared before the bar and
    // so outlives it.
    QWidget parent;
    CKTAudioBar bar;
    ASSERT_TRUE(bar.Create(&parent));
    EXPECT_FALSE(bar.Create(&parent)) << "made once";
    for (QSlider* volume : {bar.GetInputVolume(), bar.GetOutputVolume()}) {
        EXPECT_EQ(volume->minimum(), 0);
        EXPECT_EQ(volume->maximum(), 100);
        EXPECT_EQ(volume->value(), 0);
    }
    EXPECT_EQ(bar.GetMicrophone()->objectName(), "1514");
    EXPECT_EQ(bar.GetSpeaker()->objectName(), "1515");
    // Created but not yet on the screen: the bar becomes visible along with its parent.
    EXPECT_FALSE(bar.IsVisible());
    parent.show();
    EXPECT_TRUE(bar.IsVisible());
}

TEST_F(FrameTest, RecordingCommandsAreLinesToTheRecorder) {
    Prepare(doc.client, kJoined);
    Make();
    frame->OnCommand(kStopRecord);
    EXPECT_EQ(doc.client.GetSendQueue().GetCount(), 0) << "nothing without a recording member";
    doc.client.GetCurrentChannel()->AddUser(std::make_unique<pUser>("Recorder", "", "", false, false));

    // Names the record in each record-name dialog; keeps caption and OK text.
    std::vector<std::string> dialogs;
    // The first name has blanks at both ends, to show that they reach the recorder.
    std::vector<QString> names = {" talk 1 ", "talk 1"};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = dynamic_cast<CKTRecordNameDlg*>(QApplication::activeModalWidget());
        // The check for names left comes before front(), which may not be called on an empty list.
        if (!dialog || !dialog->isVisible() || names.empty()) return;
        dialogs.push_back(dialog->windowTitle().toStdString() + "|" + dialog->GetOkButton()->text().toStdString());
        dialog->GetEdit()->setText(names.front());
        names.erase(names.begin());
        dialog->GetOkButton()->click();
    });
    timer.start(5);
    // Recording and playing each ask for a name; stopping and pausing do not. The same pause
    // command comes twice: the first sends PAUSE, the second CONTINUE, which leaves the frame not
    // paused at the end.
    for (int id : {kRecord, kPlay, kStopRecord, kPause, kPause}) EXPECT_TRUE(frame->OnCommand(id)) << id;
    EXPECT_EQ(dialogs, (std::vector<std::string>{"Start recording the session|Record", "Play the record|Play"}));
    std::vector<std::string> lines;
    const pPacketQueue& queue = doc.client.GetSendQueue();
    for (int i = 0; i < queue.GetCount(); ++i) {
        // With no connection to carry them off, the commands stay in the queue and can be read
        // back one by one.
        const auto* sent = dynamic_cast<const pSendPacketHandle*>(queue.GetAt(i));
        ASSERT_NE(sent, nullptr);
        const auto& line = dynamic_cast<const pTextPacket&>(sent->GetPacket());
        lines.push_back(line.Text + "|" + line.GetTo());
    }
    // The two blanks after RECORD are the separator and the one typed before the name; the typed
    // blank at the end is kept as well.
    EXPECT_EQ(lines, (std::vector<std::string>{"RECORD  talk 1 |Recorder", "PLAY talk 1|Recorder", "STOP|Recorder",
                                               "PAUSE|Recorder", "CONTINUE|Recorder"}))
        << "the name goes as typed, to the member's own nick";
    EXPECT_FALSE(frame->IsRecordingPaused());
}

// The palette is made when the drawing right first shows it, once, and
// the frame's hiding and showing work on what was made.
TEST_F(FrameTest, ThePaletteIsMadeWhenTheBoardFirstShowsIt) {
    Make();
    int made = 0;
    // The frame calls this when it needs the palette. The counter shows how often that is, and the
    // frame as parent deletes the widget with itself.
    frame->SetPaletteMaker([&]() -> QWidget* {
        ++made;
        auto* palette = new QWidget(frame.get(), Qt::Tool);
        palette->resize(40, 120);
        return palette;
    });
    frame->show();
    frame->AfterCreate();
    frame->UpdatePalette();
    EXPECT_EQ(made, 0) << "no drawing right yet";
    EXPECT_EQ(frame->GetPalette(), nullptr);
    // Showing the board's bars does not make the palette either while the drawing right is
    // lacking.
    frame->DisplayBoardBars(true);
    EXPECT_EQ(made, 0);

    doc.canDraw = true;
    frame->UpdatePalette();
    ASSERT_EQ(made, 1);
    QWidget* palette = frame->GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());

    // Losing the right hides the palette but keeps it, so the same widget can come back.
    doc.canDraw = false;
    frame->UpdatePalette();
    EXPECT_FALSE(palette->isVisible());
    doc.canDraw = true;
    // The second way to the palette: displaying the bars shows what was made before, and the maker
    // is not called again.
    frame->DisplayBoardBars(true);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(made, 1) << "made once";
    EXPECT_EQ(frame->GetPalette(), palette);
}

// The Options, User and Channel dialogs the frame opens through the
// document: each command opens its dialog filled, and the personal
// information given while no server can agree stays in the own record for
// the next connection.
namespace {

// The whole program on a profile of its own, its connection failed at
// once: nothing listens there, and it says so.
class MainFrameDialogs : public testing::Test {
protected:
    void SetUp() override {
        app = ktest::MakeApp(CreateMainFrameAppParts(), dir, messages);
        // Start-up succeeds even though the connection does not. The user name in the address
        // becomes the own nick, which the first dialog then shows.
        ASSERT_TRUE(app->InitInstance("kest://carol@127.0.0.1:1/"));
        frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        // Null when SetUp stopped early. Closing comes before the application is released; the
        // profile folder and the message log are declared first and outlive it.
        if (frame) frame->close();
    }
    ktest::TempDir dir;
    ktest::MessageLog messages;
    std::unique_ptr<CKTApp> app;
    CMainFrame* frame = nullptr;
};

}  // namespace

TEST_F(MainFrameDialogs, OptionsUserAndChannelDialogsOpenFilled) {
    pClient& client = *app->GetParts().GetClient();
    ASSERT_FALSE(client.CopyState().IsConnected());

    std::string seen;
    // Posted before the command, which does not return until the dialog is closed. A failed ASSERT
    // in here leaves only this function, not the test.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CKTPersonalInfoDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* login = static_cast<QLineEdit*>(dialog->GetDlgItem(CKTPersonalInfoDlg::kLogin));
        seen = login->text().toStdString();
        EXPECT_TRUE(dialog->GetDlgItem(CKTPersonalInfoDlg::kRealName)->isEnabled()) << "not joined";
        // The blanks around the name are there to be trimmed: the client must end up with "dave".
        login->setText(QStringLiteral("  dave "));
        static_cast<QLineEdit*>(dialog->GetDlgItem(CKTPersonalInfoDlg::kEmail))->setText(QStringLiteral("d@x.org"));
        // One of the receive switches is turned off and another is checked below, so a dialog that
        // writes them all alike would be noticed.
        static_cast<QCheckBox*>(dialog->GetDlgItem(CKTPersonalInfoDlg::kCursor))->setChecked(false);
        dialog->accept();
    });
    EXPECT_TRUE(frame->OnCommand(kPersonalInfo));
    EXPECT_EQ(seen, "carol");
    EXPECT_EQ(client.GetNick(), "dave");
    EXPECT_EQ(client.GetEmail(), "d@x.org");
    EXPECT_FALSE(client.GetReceiveCursor());
    EXPECT_TRUE(client.GetReceiveText());

    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CKTColorsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Set after the cast has succeeded, so the check below also fails if no dialog or the
        // wrong one came up.
        opened = true;
        dialog->done(IDCANCEL);
    });
    EXPECT_TRUE(frame->OnCommand(kCustomColors));
    EXPECT_TRUE(opened);

    // Watching needs a connection.
    EXPECT_FALSE(frame->OnCommand(kWatch));

    // A new channel is offered the size of the board shown, and opening
    // the dialog refuses nothing.
    messages.texts.clear();
    QString width, height;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CKTCreateDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        width = static_cast<QLineEdit*>(dialog->GetDlgItem(CKTCreateDlg::kWidth))->text();
        height = static_cast<QLineEdit*>(dialog->GetDlgItem(CKTCreateDlg::kHeight))->text();
        dialog->done(IDCANCEL);
    });
    frame->GetDocument().RunCreateDialog();
    // The expected size is read from the picture that is drawn on, not written down, so it follows
    // whatever size the board starts with.
    const gPicture* board = gConfig::Instance().GetDrawingTarget();
    ASSERT_NE(board, nullptr);
    const QSize shown = board->GetFrameSize(board->GetCurrentFrame());
    EXPECT_EQ(width, QString::number(shown.width()));
    EXPECT_EQ(height, QString::number(shown.height()));
    // The text after the check is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

// Names cross between the wire's code page and what the window shows: a
// member "jos\xE9" selected in the list was not found, and the own record
// was shown instead; the title and a typed channel name went wrong too.
TEST_F(MainFrameDialogs, NamesCrossBetweenTheWireAndTheWindow) {
    auto* users = dynamic_cast<CKTUser*>(frame->GetUserPane());
    ASSERT_NE(users, nullptr);
    // One byte, E9, stands for the accented letter on the wire; the window's text has the same
    // letter as C3 A9 in UTF-8.
    const pUser member("jos\xE9", "", "", false, false);
    users->AddUserRow(member);
    // Rows are looked up by the text the window shows, so the name is given in UTF-8 here, and the
    // selection must come back in the wire's form.
    users->GetList()->SetCurSel(users->FindUserRow(QString::fromUtf8("jos\xC3\xA9")));
    EXPECT_EQ(frame->GetDocument().GetSelectedName(), "jos\xE9");

    app->GetParts().GetClient()->SetNick("jos\xE9");
    frame->OnUpdateFrameTitle(true);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Kestrova. [ User : jos\xC3\xA9. ]");

    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CKTJoinDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        static_cast<QLineEdit*>(dialog->GetDlgItem(CKTJoinDlg::kName))->setText(QString::fromUtf8("caf\xC3\xA9"));
        // OK is pressed and not Cancel, because the typed name has to be handed back through the
        // argument.
        static_cast<QPushButton*>(dialog->GetDlgItem(IDOK))->click();
    });
    std::string channel;
    frame->GetDocument().RunJoinDialog(false, channel);
    EXPECT_EQ(channel, "caf\xE9");
}

// Help opens the program's help page through the desktop, and says so when
// nothing opens it, as the platform's help viewer would.
TEST_F(FrameTest, HelpOpensItsPageOrSaysItCannot) {
    Make();
    std::vector<std::string> opened, said;
    // The hook reads this when it is called, so setting it to false later makes the second attempt
    // fail without new hooks.
    bool opens = true;
    AppHooks hooks;
    hooks.applicationName = "Kestrova";
    hooks.hasMainWindow = [] { return true; };
    hooks.shellOpen = [&](const std::string& file, const std::string&) {
        opened.push_back(file);
        return opens;
    };
    hooks.showMessage = [&](const std::string& text, const std::string&, unsigned int) {
        said.push_back(text);
        return IDOK;
    };
    InstallAppHooks(std::move(hooks));
    EXPECT_TRUE(frame->OnCommand(kHelpIndex));
    ASSERT_EQ(opened.size(), 1u);
    const std::string page = opened.front();
    EXPECT_EQ(page.rfind("file:///", 0), 0u) << page;
    EXPECT_EQ(page.find("//", 7), std::string::npos) << page;
    EXPECT_TRUE(said.empty());

    opens = false;
    EXPECT_TRUE(frame->OnCommand(kHelpIndex));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said.front(), "Unable to open file " + page.substr(7) + ".");
    // The hooks refer to local variables and must be removed before these go.
    RemoveAppHooks();
}
