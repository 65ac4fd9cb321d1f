// Every client event the document answers, called on a document joined to
// a channel with another member, and what each changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/base/connectlink.h"
#include "foundation/sysutil.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gpicture.h"
#include "gr/inc/gprim.h"
#include "tests/support/app/docfixture.h"

using namespace doctest;

namespace {

// Two clients share one loop server: alice's document is the one under test, and bob is the other
// member whose events it receives. Her log records the calls the document makes on its
// surroundings, and the tests compare it with what they expect.
class DocSinkTest : public testing::Test {
protected:
    void SetUp() override {
        pChannelDesc lobby = Channel("lobby");
        // The links sit inside ordinary words on purpose: the OnChannelEntered cases need them
        // picked out of the text, one a web page and one not.
        lobby.URL = "see http://example.invalid/a and telnet://example.invalid";
        server.channels = {lobby, Channel("other")};
        alice = std::make_unique<Peer>("alice");
        bob = std::make_unique<Peer>("bob", false);
        ASSERT_TRUE(alice->Login(server, "lobby"));
        ASSERT_TRUE(bob->Login(server, "lobby"));
        // Login alone does not show that alice knows about bob. Without this wait Member("bob")
        // could be null, and the cases would run the path for an unknown user instead.
        ASSERT_TRUE(Peer::Pump({alice.get(), bob.get()}, [&] { return Member("bob") != nullptr; }));
        alice->doc->MakeActive();
        // Joining has its own effects on the log, so it is emptied last. The status percentages
        // are static and would otherwise carry over from an earlier test.
        alice->log.clear();
        ScriptedDialogs::statusPercents.clear();
    }

    // Gives null when no channel is joined or the nick is not in it. Look the user up again after
    // anything that may change the membership, rather than keeping the pointer.
    pUser* Member(const char* nick) const {
        pChannel* channel = alice->Client().GetCurrentChannel();
        return channel ? channel->FindUser(nick) : nullptr;
    }
    TestDoc& Doc() const { return *alice->doc; }
    // Without an image this gives 0, fully transparent black, which differs from the opaque black
    // that Scribble sets.
    QRgb Pixel(int x, int y) const {
        gImage* image = alice->doc->GetCurrentImage();
        return image ? image->GetBitmap().pixel(x, y) : 0;
    }
    // Draws a black line across the top of the frame.
    void Scribble() const {
        gImage* image = alice->doc->GetCurrentImage();
        // A single pixel is set, at (10, 10), and the tests read that same point back. It is
        // written straight into the bitmap, so the frame is marked as changed by hand.
        image->GetBitmap().setPixel(10, 10, 0xFF000000);
        alice->doc->GetPicture()->MarkFrameChanged(alice->doc->GetCurrentFrame());
    }

public:
    // These are public because the case functions reach them through a DocSinkTest reference, and
    // C++ refuses protected access through a base class reference from a derived test.
    LoopServer server;
    // Declared after the server, so the peers are destroyed before it, as members go in reverse
    // order.
    std::unique_ptr<Peer> alice, bob;
};

// One call on the document and the complete log it must leave, in order. The call also gets the
// fixture, for its scripted dialogs, and the message script, for choosing the answers.
struct SinkCase {
    const char* name;
    std::function<void(DocSinkTest&, TestDoc&, MessageScript&)> call;
    std::vector<std::string> expected;
};

}  // namespace

TEST_F(DocSinkTest, EveryOperationDoesWhatItShould) {
    // A function rather than a pointer, so bob is looked up when a case runs and not when the
    // table is built.
    auto bobUser = [this] { return Member("bob"); };
    const std::string ownNick = "alice";
    const std::vector<SinkCase> cases = {
        {"OnBusyBegin opens one wait box", [](auto&, TestDoc& d, auto&) { d.OnBusyBegin(); d.OnBusyBegin(); },
         {"OpenWaitBox( Please wait...)"}},
        {"OnBusyEnd closes it once", [](auto&, TestDoc& d, auto&) { d.OnBusyBegin(); d.OnBusyEnd(); d.OnBusyEnd(); },
         {"OpenWaitBox( Please wait...)", "CloseWaitBox"}},
        {"OnBusyEnd without a box", [](auto&, TestDoc& d, auto&) { d.OnBusyEnd(); }, {}},
        {"AskServerPassword",
         [](auto&, TestDoc& d, auto&) {
             // The argument goes in and out: the starting text shows that OK replaces it, and in
             // the next case that Cancel leaves it alone.
             std::string pw = "old";
             EXPECT_EQ(d.AskServerPassword(pw), 1);
             EXPECT_EQ(pw, "pw");
         },
         {"AskPassword(Access password :|Type your password to connect to server.|shown)"}},
        {"AskChannelPassword cancelled keeps the text",
         [](DocSinkTest& t, TestDoc& d, auto&) {
             // The loop below puts this back to IDOK before the next case.
             t.alice->dialogs->passwordResult = IDCANCEL;
             std::string pw = "old";
             EXPECT_EQ(d.AskChannelPassword(pw), 0);
             EXPECT_EQ(pw, "old");
         },
         {"AskPassword(Access password :|This channel has password.|shown)"}},
        {"ShowJoinDialog", [](auto&, TestDoc& d, auto&) { d.ShowJoinDialog(); }, {"PostCommand(32776)"}},
        {"OnChannelAdded and OnChannelRemoved",
         [](auto&, TestDoc& d, auto&) {
             d.OnChannelAdded(nullptr);
             d.OnChannelRemoved(nullptr);
         },
         {}},
        {"OnOwnReadOnlyChanged", [](auto&, TestDoc& d, auto&) { d.OnOwnReadOnlyChanged(1); }, {"UpdateInputState"}},
        {"OnUsersChanged rebuilds the list, own user first",
         [](auto&, TestDoc& d, auto&) { d.OnUsersChanged(); },
         {"ClearUserList", "AddUserRow(alice)", "AddUserRow(bob)", "ShowRecorderBar(0)", "ClearChat", "ClearInput",
          "RecalcPanes", "UpdatePalette", "OnTitleChanged()", "UpdateInputState", "RepaintPane"}},
        {"OnUserJoined", [&](auto&, TestDoc& d, auto&) { d.OnUserJoined(bobUser()); d.OnUserJoined(nullptr); },
         {"AddUserRow(bob)", "UpdateInputState"}},
        {"OnUserLeft", [&](auto&, TestDoc& d, auto&) { d.OnUserLeft(bobUser()); d.OnUserLeft(nullptr); },
         {"RemoveUserRow(bob)", "UpdateInputState"}},
        {"OnUserChanged of a member", [&](auto&, TestDoc& d, auto&) { d.OnUserChanged(bobUser()); },
         {"UpdateUserRow(bob)", "UpdateInputState"}},
        {"OnUserChanged of the own user updates the palette",
         [&](auto&, TestDoc& d, auto&) { d.OnUserChanged(d.GetClient()->GetOwnUser().get()); },
         {"UpdateUserRow(alice)", "UpdateInputState", "UpdatePalette"}},
        {"OnUserInfo renames the row and rebuilds the title",
         [&](auto&, TestDoc& d, auto&) { d.OnUserInfo("bobby", bobUser()); d.OnUserInfo("x", nullptr); },
         {"RenameUserRow(bobby|bob)", "OnTitleChanged()"}},
        {"OnUserKicked", [](auto&, TestDoc& d, auto&) { d.OnUserKicked("carol", "dave"); },
         {"Message(User carol kicked off user dave.)"}},
        {"OnServerPingReply", [](auto&, TestDoc& d, auto&) { d.OnServerPingReply(42); },
         {"Message(Round trip time to server is 42 ms. )"}},
        {"OnUserPingReply", [&](auto&, TestDoc& d, auto&) { d.OnUserPingReply(7, bobUser()); d.OnUserPingReply(7, nullptr); },
         {"Message(Round trip time to bob's client is 7 ms. )"}},
        {"OnRemotePointer marks activity only on the board",
         [&](auto&, TestDoc& d, auto&) {
             d.OnRemotePointer(bobUser(), 5, 6);
             // Coordinates of -1 mean the pointer is off the board. The two calls therefore leave
             // a single activity mark.
             d.OnRemotePointer(bobUser(), -1, -1);
         },
         {"MarkActivity(0|on)"}},
        {"OnChatText: member, own nick and an unknown sender",
         [&](auto&, TestDoc& d, auto&) {
             // The last field in the logged line tells the kinds apart: 0 for another user, 1 for
             // the own user, 2 for private text. A null sender is shown as "...".
             d.OnChatText(bobUser(), "hi");
             auto own = d.GetClient()->GetOwnUser();
             d.OnChatText(own.get(), "me");
             d.OnChatText(nullptr, "who");
         },
         {"AddChatLine(bob|hi|0)", "AddChatLine(alice|me|1)", "AddChatLine(...|who|0)"}},
        {"OnRemoteUrl opens web pages only",
         [&](auto&, TestDoc& d, auto&) {
             // The scheme is compared without regard to case, so "HTTPS" navigates. The other two
             // addresses must go no further than the history, though they mark activity as well.
             d.OnRemoteUrl(bobUser(), "HTTPS://example.invalid/");
             d.OnRemoteUrl(bobUser(), "javascript:alert(1)");
             d.OnRemoteUrl(bobUser(), "file:///etc/passwd");
         },
         {"MarkActivity(1|on)", "NavigateTo(HTTPS://example.invalid/)", "MarkActivity(1|on)",
          "AddToHistory(javascript:alert(1))", "MarkActivity(1|on)", "AddToHistory(file:///etc/passwd)"}},
        {"OnPrivateText", [&](auto&, TestDoc& d, auto&) { d.OnPrivateText(bobUser(), "psst"); d.OnPrivateText(nullptr, "x"); },
         {"AddChatLine(bob|psst|2)", "AddChatLine(...|x|2)"}},
        {"OnClearChat answered Yes clears",
         [&](auto&, TestDoc& d, MessageScript& m) {
             m.answer = IDYES;
             d.OnClearChat(bobUser());
         },
         {"Message(User bob clear the chat.\nAre you sure you want to clear the chat?)", "ClearChat"}},
        {"OnClearChat answered No keeps the chat",
         [&](auto&, TestDoc& d, MessageScript& m) {
             m.answer = IDNO;
             d.OnClearChat(nullptr);
         },
         {"Message(User ... clear the chat.\nAre you sure you want to clear the chat?)"}},
        {"AskAcceptImage rounds up to kilobytes",
         [&](auto&, TestDoc& d, MessageScript& m) {
             // The answers are used up one per message box. Sizes round up: 1 byte reads as 1 KB,
             // and 1025 bytes, one more than 1024, as 2 KB. A null sender is called "Server".
             m.answers = {IDYES, IDNO};
             EXPECT_EQ(d.AskAcceptImage(bobUser(), 1), 1);
             EXPECT_EQ(d.AskAcceptImage(nullptr, 1025), 0);
             // With the setting off the image is accepted without a question, so three calls leave
             // two messages.
             d.askReceive = false;
             EXPECT_EQ(d.AskAcceptImage(bobUser(), 1), 1);
         },
         {"Message(User bob send  whiteboard.\nSize of the image : 1 KB.\nAre you sure you want to receive the "
          "whiteboard?)",
          "Message(Server send  whiteboard.\nSize of the image : 2 KB.\nAre you sure you want to receive the "
          "whiteboard?)"}},
        {"OnFilesChanged with no files", [](auto&, TestDoc& d, auto&) { d.OnFilesChanged(); }, {"ClearFileList"}},
        {"File events for a file not listed",
         [](auto&, TestDoc& d, auto&) {
             // This file exists just here and is not in the client's list. Adding it logs a row,
             // but removal and transfer events find no row for it and must pass quietly, as must
             // progress for a null file.
             pFile file(KTFileInfo(10, 256, 0, "a.txt", "bob", "text", "plain"));
             d.OnFileAdded(&file);
             d.OnFileRemoved(&file);
             d.OnTransferStart(&file);
             d.OnTransferProgress(nullptr, 5);
             d.OnTransferDone(&file);
         },
         {"AddFileRow(a.txt)"}},
        {"AskSaveFile goes to the Receive dialog",
         [&](auto&, TestDoc& d, auto&) {
             std::string path = "a.txt";
             int execute = 0;
             EXPECT_EQ(d.AskSaveFile(bobUser(), 10, path, execute), 1);
         },
         {"AskSaveFile(bob|10|a.txt)"}},
        {"OnFileReceived opens only when asked",
         [&](auto&, TestDoc& d, auto&) {
             // The last argument decides whether the file is opened, so the second call leaves
             // nothing in the log.
             d.OnFileReceived(bobUser(), "/tmp/x.txt", 1, 1);
             d.OnFileReceived(bobUser(), "/tmp/y.txt", 2, 0);
         },
         {"OpenReceivedFile(/tmp/x.txt,1)"}},
        {"OnAdvertListChanged with none", [](auto&, TestDoc& d, auto&) { d.OnAdvertListChanged(); }, {}},
        {"Spare1 and Spare2", [](auto&, TestDoc& d, auto&) { d.Spare1(); d.Spare2(); }, {}},
        {"OnAdvertReceived", [](auto&, TestDoc& d, auto&) { d.OnAdvertReceived("/ads/1.gif", 1); },
         {"AddAdvert(/ads/1.gif)"}},
        {"Progress goes to the status bar",
         [](auto&, TestDoc& d, auto&) {
             // Start shows 0 and done shows 100. These values go to statusPercents and not to the
             // log, which is why the expected log is empty.
             d.OnProgressStart();
             d.OnProgress(50);
             d.OnProgressDone();
             EXPECT_EQ(ScriptedDialogs::statusPercents, (std::vector<int>{0, 50, 100}));
         },
         {}},
        {"OnUserFound", [&](auto&, TestDoc& d, auto&) { d.OnUserFound(bobUser()); d.OnUserFound(nullptr); },
         {"ShowUserInfo(bob|User is found !)"}},
        {"OnChannelEntered opens the channel's web page and offers the rest",
         [](auto&, TestDoc& d, auto&) { d.OnChannelEntered(); },
         {"OpenUrl(http://example.invalid/a)", "AddToHistory(telnet://example.invalid)"}},
        {"OnChannelEntered asks first when set to, and No opens nothing",
         [](auto&, TestDoc& d, MessageScript& m) {
             // The question lists both links, the web page and the telnet one, and No must keep
             // them from being opened as well as from being added to the history.
             d.askLaunch = true;
             m.answer = IDNO;
             d.OnChannelEntered();
         },
         {"Message(Following URLs have been associated with channel.\n\nhttp://example.invalid/a\ntelnet://"
          "example.invalid\n\nWould you like to view  them?)"}},
        {"OnChannelEnteredExtra and OnChannelLeftExtra",
         [](auto&, TestDoc& d, auto&) {
             d.OnChannelEnteredExtra();
             d.OnChannelLeftExtra();
         },
         {}},
        {"ShowMessage", [](auto&, TestDoc& d, auto&) { d.ShowMessage("plain <b>text</b>"); },
         {"Message(plain <b>text</b>)"}},
        {"ReportError shows codes 1-8 only",
         [](auto&, TestDoc& d, auto&) {
             // The codes sit on both sides of the limits: 1, 2 and 8 each give a message, while 0,
             // 9 and -1 stay silent.
             for (int code : {0, 1, 2, 8, 9, -1}) d.ReportError(code);
         },
         {"Message(Failed to create a socket.)", "Message(Failed to connect to server.)",
          "Message(Wrong packet has been received.)"}},
        {"ReportChannelNotFound", [](auto&, TestDoc& d, auto&) { d.ReportChannelNotFound("zz"); },
         {"Message(The channel zz not found!)"}},
        {"Blocking calls stop and start the advertisement timers",
         [](auto&, TestDoc& d, auto&) {
             d.OnBlockingBegin();
             d.OnBlockingEnd();
         },
         {"StopTimers", "StartTimers"}},
    };
    for (const SinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may leave its wait box open, as the first one does. It is closed before the log
        // is cleared, so that its CloseWaitBox is not counted against the next case.
        alice->doc->OnBusyEnd();
        alice->log.clear();
        // Cases change these settings and do not restore them, so each round starts by setting
        // them again.
        alice->dialogs->passwordResult = IDOK;
        alice->doc->askReceive = true;
        alice->doc->askLaunch = false;
        ScriptedDialogs::statusPercents.clear();
        // A new script for each case keeps an answer set by one from reaching the next.
        MessageScript script(alice->log);
        c.call(*this, *alice->doc, script);
        // The whole log is compared, so an extra call or a changed order fails the case just as a
        // missing call does.
        EXPECT_EQ(alice->log, c.expected);
    }
}

TEST_F(DocSinkTest, RemotePrimitiveIsDrawnIntoTheDisplayedFrame) {
    const QRgb white = Pixel(50, 50);
    gConfig::Instance().SetPaletteIndex(0);
    gPrRect rect(true);
    // The corners are 40 and 60, so (50, 50) lies well inside and changes only if the rectangle is
    // filled, not merely outlined. The point (100, 100) lies outside and must keep its colour.
    rect.AddPoint(QPoint(40, 40));
    rect.AddPoint(QPoint(60, 60));
    Doc().OnRemotePrimitive(Member("bob"), &rect, -1);
    EXPECT_NE(Pixel(50, 50), white);
    EXPECT_EQ(Pixel(100, 100), white);
    EXPECT_EQ(alice->log, (Log{"MarkActivity(0|on)"}));
    // The view shows it once it paints.
    alice->view->RepaintNow();
    // The same coordinates serve for the surface and for the image, which holds while the view is
    // neither scrolled nor zoomed.
    const QPoint client(50, 50);
    EXPECT_EQ(alice->view->GetSurface().pixel(client), Pixel(50, 50));
}

// A user who may not draw gets no say: the wipe is carried out without a question. The last two
// cases set the answer to No, so a box that wrongly appeared would keep the pixel and fail the
// test.
TEST_F(DocSinkTest, WipeAsksOnlyAUserWhoMayDraw) {
    struct Case {
        const char* name;
        bool askClear;
        bool readOnly;
        int answer;
        bool wiped;
        size_t messages;
    };
    const Case cases[] = {
        {"asked, Yes", true, false, IDYES, true, 1},
        {"asked, No", true, false, IDNO, false, 1},
        {"setting off", false, false, IDNO, true, 0},
        {"may not draw", true, true, IDNO, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drawn anew in each round, since a wipe in the round before has removed the mark.
        Scribble();
        alice->log.clear();
        MessageScript script(alice->log);
        script.answer = c.answer;
        Doc().askClear = c.askClear;
        alice->Client().SetReadOnlyMode(c.readOnly);
        Doc().OnRemoteWipe(Member("bob"), -1);
        EXPECT_EQ(Pixel(10, 10) != 0xFF000000, c.wiped);
        EXPECT_EQ(alice->log.size(), c.messages);
        // The log is empty when nothing was asked, so its first entry may be read only under this
        // check.
        if (c.messages) {
            EXPECT_EQ(alice->log[0],
                      "Message(User bob clear the whiteboard.\nAre you sure you want to clear the whiteboard?)");
        }
        alice->Client().SetReadOnlyMode(false);
    }
}

TEST_F(DocSinkTest, BoardResetLeavesOneEmptyFrameOfTheChannelsSize) {
    gPicture& picture = *Doc().GetPicture();
    // A second frame gives the reset something to remove. With one frame the count below would
    // hold even if the reset did nothing.
    picture.AddFrame(new gImage(), -1);
    Scribble();
    Doc().OnBoardReset();
    EXPECT_EQ(picture.GetFrameCount(), 1);
    EXPECT_EQ(picture.GetFrameSize(picture.GetCurrentFrame()), QSize(320, 240));
    EXPECT_NE(Pixel(10, 10), 0xFF000000);
    // A channel naming no board size leaves the board's size alone.
    alice->Client().GetCurrentChannel()->GetDesc().Width = 0;
    EXPECT_FALSE(Doc().ApplyChannelBoardSize());
    Doc().OnBoardReset();
    EXPECT_EQ(picture.GetFrameSize(picture.GetCurrentFrame()), QSize(320, 240));
}

TEST_F(DocSinkTest, ReceivedImageIsLoadedAtItsPlaceAndItsFileDeleted) {
    const std::string path = GetTempDirString() + "kt-received-test.bmp";
    gImage red;
    ASSERT_TRUE(red.Create(QSize(8, 8)));
    red.GetBitmap().fill(0xFFFF0000);
    ASSERT_TRUE(red.SaveFile(path, "DIB", nullptr));
    Doc().OnImageReceived(Member("bob"), path.c_str(), 20, 30, -1);
    // An 8 by 8 image placed at (20, 30) covers columns 20 to 27 and rows 30 to 37. These checks
    // take its first pixel, its last one and the first one diagonally beyond it.
    EXPECT_EQ(Pixel(20, 30), 0xFFFF0000u);
    EXPECT_EQ(Pixel(27, 37), 0xFFFF0000u);
    EXPECT_NE(Pixel(28, 38), 0xFFFF0000u);
    EXPECT_FALSE(IsFile(path));
    EXPECT_EQ(alice->log, (Log{"MarkActivity(0|on)"}));

    // A file that is no picture: nothing drawn, nothing shown, still deleted.
    std::ofstream(path) << "not a picture";
    // Any message box about the bad file would land in the log through this script and break the
    // comparison below.
    MessageScript script(alice->log);
    alice->log.clear();
    Doc().OnImageReceived(Member("bob"), path.c_str(), 0, 0, -1);
    EXPECT_EQ(alice->log, (Log{"MarkActivity(0|on)"}));
    EXPECT_FALSE(IsFile(path));
}

// A session reset while a request waits (the server gone, the user's
// Disconnect) ends the wait without OnBusyEnd: the box must not stay
// saying "Please wait" with nothing to wait for.
TEST_F(DocSinkTest, AResetWhileWaitingClosesTheWaitBox) {
    for (bool byServer : {false, true}) {
        SCOPED_TRACE(byServer ? "the server closes" : "the user disconnects");
        // The first round ends disconnected, so the second has to log in again before it can have
        // a request waiting.
        if (!alice->Client().CopyState().IsConnected()) {
            ASSERT_TRUE(alice->Login(server, "lobby"));
        }
        alice->log.clear();
        // The request itself opens the wait box, through the document's busy event. No pumping
        // follows, so the answer cannot close the box before the connection ends.
        ASSERT_EQ(alice->Client().RequestChannelList(nullptr), 1);
        ASSERT_TRUE(Doc().HasWaitBox());
        if (byServer) {
            for (size_t i = 0; i < server.SessionCount(); ++i) server.SessionAt(i)->Close();
            // A close by the server reaches the client as an event and has to be pumped for.
            // Disconnect takes effect within the call, so the other branch checks at once.
            ASSERT_TRUE(Peer::Pump({alice.get()}, [&] { return !alice->Client().CopyState().IsConnected(); }));
        } else {
            alice->Client().Disconnect();
        }
        EXPECT_FALSE(Doc().HasWaitBox());
        // Exactly one: closing the box twice would be wrong too.
        EXPECT_EQ(std::count(alice->log.begin(), alice->log.end(), "CloseWaitBox"), 1);
    }
}

TEST_F(DocSinkTest, ChannelListFinishesThePendingAction) {
    ASSERT_EQ(alice->Client().RequestChannelList(nullptr), 1);
    // The real list has to arrive first, because the cases below look names up in it. Whatever
    // dialogs that arrival opened are then forgotten.
    ASSERT_TRUE(Peer::Pump({alice.get()}, [&] { return alice->Client().GetChannelCount() >= 2; }));
    Doc().channelsDialogs.clear();
    struct Case {
        const char* name;
        int action;
        std::string pending;
        int dialogResult;
        Log expected;
        std::vector<std::string> dialogs;
    };
    // A cancelled list posts the command that opens the dialog it came from, 32776 for Join as in
    // the ShowJoinDialog case. Deleting "OTHER" finds the channel "other", so the name is matched
    // without regard to case, and the wait box opens only after the password question.
    const std::vector<Case> cases = {
        {"join by name of a channel missing", CKTDoc::kJoinByName, "nowhere", IDOK,
         {"Message(The channel nowhere not found!)"}, {}},
        {"join by list, cancelled, opens Join again", CKTDoc::kJoinByList, "", IDCANCEL,
         {"PostCommand(32776)"}, {"join|2"}},
        {"delete by list, cancelled, opens Delete again", CKTDoc::kDeleteByList, "", IDCANCEL,
         {"PostCommand(32785)"}, {"delete|2"}},
        {"join by list, done by the dialog", CKTDoc::kJoinByList, "", IDOK, {"UpdateInputState"}, {"join|2"}},
        {"delete by name, asks the admin password", CKTDoc::kDeleteByName, "OTHER", IDOK,
         {"AskPassword(Admin password :|Are you sure you want to remove channel ?|shown)",
          "OpenWaitBox( Please wait...)", "UpdateInputState"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alice->log.clear();
        Doc().channelsDialogs.clear();
        MessageScript script(alice->log);
        // The action and the name are set by hand and the event is called directly, so no request
        // goes to the server to start a case.
        Doc().SetChannelAction(c.action);
        Doc().SetPendingChannel(c.pending);
        Doc().channelsDialogResult = c.dialogResult;
        Doc().OnChannelListChanged();
        EXPECT_EQ(alice->log, c.expected);
        EXPECT_EQ(Doc().channelsDialogs, c.dialogs);
        // Finishing the action does not reset it, so a later list event would still see the same
        // one.
        EXPECT_EQ(Doc().GetChannelAction(), c.action);
    }
}

// The nick for a second instance carries the channel in brackets, with characters such as blank
// and "#" turned into "_". For current "a b#" the mark is "(a_b_)", so "me(a_b_)" becomes
// "me(new)". If the mark is found, each occurrence is replaced, as in the third case. If it is
// not, the new one is appended.
TEST_F(DocSinkTest, JoiningWhileJoinedStartsASecondInstance) {
    const struct {
        const char* nick;
        const char* current;
        const char* target;
        const char* expected;
    } cases[] = {
        {"me(a_b_)", "a b#", "new", "me(new)"},
        {"me", "a b#", "new", "me(new)"},
        {"x(lobby)y(lobby)", "lobby", "b c", "x(b_c)y(b_c)"},
        {"me", "", "new", "me(new)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKTDoc::SecondInstanceNick(c.nick, c.current, c.target), c.expected) << c.nick;

    // Joining another channel succeeds by launching a second instance with the nick, channel and
    // password. This client stays in the lobby.
    EXPECT_TRUE(Doc().JoinChannel("other", "secret"));
    EXPECT_EQ(Doc().launches, (std::vector<std::string>{"alice(other)|other|secret"}));
    EXPECT_EQ(alice->Client().GetCurrentChannel()->GetName(), "lobby");
}

TEST_F(DocSinkTest, ClosingAsksToSaveOnlyWhenSetAndModified) {
    struct Case {
        const char* name;
        bool askExit;
        bool modified;
        int answer;
        bool closes;
        size_t messages;
    };
    // The first two cases answer Cancel although no question is expected: if a box did appear, the
    // document would stay open and the test would fail.
    const Case cases[] = {
        {"not modified", true, false, IDCANCEL, true, 0},
        {"setting off", false, true, IDCANCEL, true, 0},
        {"Cancel keeps it open", true, true, IDCANCEL, false, 1},
        {"No closes", true, true, IDNO, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document clears the modified state left by the round before.
        Doc().OnNewDocument();
        if (c.modified) Doc().GetCurrentImage()->SetModified(true);
        alice->log.clear();
        MessageScript script(alice->log);
        script.answer = c.answer;
        Doc().askExit = c.askExit;
        EXPECT_EQ(Doc().SaveModified(), c.closes);
        EXPECT_EQ(alice->log.size(), c.messages);
    }
}

TEST(DocAdverts, AdvertisementsAreTakenFromDiskOrFetched) {
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a literal.
    char pattern[] = "/tmp/ktadvXXXXXX";
    const std::string dir = std::string(::mkdtemp(pattern)) + "/";
    // The pictures are fetched only when they read as pictures.
    gImage picture;
    ASSERT_TRUE(picture.Create(QSize(4, 4)));
    ASSERT_TRUE(picture.SaveFile(dir + "source.bmp", "DIB", nullptr));
    std::ifstream in(dir + "source.bmp", std::ios::binary);
    // The extra brackets keep the compiler from reading this line as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    LoopServer server;
    // The server holds bytes for the first advertisement only. The second is listed with a size of
    // 3 but never arrives, so it is not added until the test writes the file itself.
    server.ads = {KTAdvInfo(0x10, uint32_t(bytes.size()), 1000, 0, "http://example.invalid/"),
                  KTAdvInfo(0x11, 3, 1000, 0, nullptr)};
    server.advertBytes[0x10] = bytes;
    Peer peer("alice");
    // The directory must be set before Login, because the list arrives during it and the paths are
    // built from this directory.
    peer.doc->advertDir = dir;
    ASSERT_TRUE(peer.Login(server, nullptr));
    const pFileList& adverts = peer.Client().GetAdverts();
    ASSERT_EQ(adverts.GetCount(), 2);
    const std::string fetched = adverts.GetAt(0)->GetName();
    // A search that may match only at position 0 tests whether the path starts with the directory.
    EXPECT_EQ(fetched.rfind(dir, 0), 0u);
    ASSERT_TRUE(Peer::Pump({&peer}, [&] {
        return std::count(peer.log.begin(), peer.log.end(), "AddAdvert(" + fetched + ")") == 1;
    }));
    EXPECT_EQ(GetFileLength(fetched), int64_t(bytes.size()));

    // Listed again: the file is there at its size now, and the path stays.
    peer.log.clear();
    // Three bytes match the listed size, so the file now counts as present. Both are added within
    // the call below, with no pumping and so no transfer.
    std::ofstream(adverts.GetAt(1)->GetName(), std::ios::binary) << "abc";
    peer.doc->OnAdvertListChanged();
    EXPECT_EQ(adverts.GetAt(0)->GetName(), fetched);
    EXPECT_EQ(peer.log, (Log{"AddAdvert(" + fetched + ")", "AddAdvert(" + adverts.GetAt(1)->GetName() + ")"}));
    std::filesystem::remove_all(dir);
}

TEST_F(DocSinkTest, ASharedFileIsListedReceivedAndItsProgressShown) {
    char pattern[] = "/tmp/ktfileXXXXXX";
    const std::string dir = std::string(::mkdtemp(pattern)) + "/";
    std::ofstream(dir + "notes.txt", std::ios::binary) << std::string(5000, 'x');
    ASSERT_EQ(bob->Client().SendFile((dir + "notes.txt").c_str(), "text", "plain"), 1);
    ASSERT_TRUE(Peer::Pump({alice.get(), bob.get()}, [&] { return alice->Client().GetFiles().GetCount() == 1; }));
    // Every send is bracketed by the advertisement timers; they are not the point here.
    const auto withoutTimers = [](Log log) {
        std::erase_if(log, [](const std::string& s) { return s == "StopTimers" || s == "StartTimers"; });
        return log;
    };
    EXPECT_EQ(withoutTimers(alice->log), (Log{"AddFileRow(notes.txt)", "RecalcPanes"}));

    alice->log.clear();
    // The scripted Receive dialog saves to this path, so it must be set before the download asks
    // for one.
    alice->panes->savePath = dir + "copy.txt";
    const uint32_t id = alice->Client().GetFiles().GetAt(0)->GetId();
    ASSERT_EQ(alice->Client().DownloadFile(id, 0), 1);
    // The transfer runs in steps, and 100 percent marks its end. Steps in between are not checked,
    // as their number depends on how the data arrives.
    ASSERT_TRUE(Peer::Pump({alice.get(), bob.get()}, [&] {
        return std::count(alice->log.begin(), alice->log.end(), "SetFileProgress(0|100)") > 0;
    }));
    // The question must come before any progress, with the sender, the size and the name as they
    // were shared.
    EXPECT_EQ(withoutTimers(alice->log).front(), "AskSaveFile(bob|5000|notes.txt)");
    EXPECT_EQ(std::count(alice->log.begin(), alice->log.end(), "SetFileProgress(0|0)"), 1);
    EXPECT_EQ(GetFileLength(dir + "copy.txt"), 5000);

    // Its owner takes it away: the row goes, and the panes re-lay out.
    alice->log.clear();
    // The id alice read from her list serves bob as well, so both clients know the file by the
    // same number.
    ASSERT_EQ(bob->Client().RemoveFile(id, ""), 1);
    ASSERT_TRUE(Peer::Pump({alice.get(), bob.get()}, [&] { return alice->Client().GetFiles().GetCount() == 0; }));
    EXPECT_EQ(withoutTimers(alice->log), (Log{"RemoveFileRow(0)", "RecalcPanes"}));
    std::filesystem::remove_all(dir);
}
