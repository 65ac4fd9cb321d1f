/*
 * Drives a chat pane with synthetic key events and command ids, then reads the outcome back from
 * its history, its input box, the client's send queue and its log file. A typed line is echoed to
 * the history, queued as a packet and cleared from the input. Menus are built into a fresh QMenu
 * and searched by the id that an action carries. Steps inside one test build on each other, so
 * line and packet counts run on. The clipboard and the chat colours outlive a single test, so
 * tests that depend on them set them first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/base/chatcolors.h"
#include "app/base/ktcchatitem.h"
#include "app/cktchatdialogs.h"
#include "protocol/client/ppackethandle.h"
#include "protocol/packets/pchat.h"
#include "tests/app/chat_fixture.h"

namespace {

// sendEvent delivers synchronously and takes no ownership, so the event can live on the stack and
// its effects can be checked as soon as this returns. The event carries no text, only the key
// code.
void Key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
    QKeyEvent event(type, key, mods, QString(), repeat);
    QApplication::sendEvent(w, &event);
}

// A full keystroke is a press and a release, so the tests don't depend on which half the pane acts
// on.
void Enter(QWidget* w) {
    Key(w, QEvent::KeyPress, Qt::Key_Return);
    Key(w, QEvent::KeyRelease, Qt::Key_Return);
}

// Separators are left out, and the texts keep their '&' mnemonics, so expected lists must spell
// them.
std::vector<QString> ActionTexts(const QMenu& menu) {
    std::vector<QString> out;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) out.push_back(a->text());
    return out;
}

// Searches the top level only, not submenus, so finding a member's id here proves it was listed
// inline. An action without data reads as 0, so 0 can't be used as an id. A null result is how the
// tests check that an entry is absent.
QAction* ActionById(const QMenu& menu, int id) {
    for (QAction* a : menu.actions())
        if (a->data().toInt() == id) return a;
    return nullptr;
}

TEST_F(ChatPaneTest, EnterEchoesSendsAndEmptiesTheInput) {
    chat.GetInput()->setText(QStringLiteral("hello"));
    Enter(chat.GetInput());
    ASSERT_EQ(chat.GetHistory()->GetCount(), 1);
    EXPECT_EQ(chat.GetHistory()->GetItemText(0), QStringLiteral("me : hello"));
    // The sender's own line has type 1; the lines added as received in the other tests use 0 for
    // public and 2 for private.
    EXPECT_EQ(chat.GetHistory()->GetLine(0)->GetType(), 1);
    EXPECT_EQ(Queued(), 1);
    EXPECT_TRUE(chat.GetInput()->text().isEmpty());

    // A line break pasted into the one-line box cuts the line; a repeated
    // key or an empty input sends nothing.
    chat.GetInput()->setText(QStringLiteral("a\r\nb"));
    // A release marked as auto-repeat must not send although the box holds text, so the queue
    // stays at 1.
    Key(chat.GetInput(), QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, true);
    EXPECT_EQ(Queued(), 1);
    Enter(chat.GetInput());
    EXPECT_EQ(chat.GetHistory()->GetItemText(1), QStringLiteral("me : a"));
    EXPECT_EQ(Queued(), 2);
    // The Enter before this one emptied the box, so this one meets an empty input and the queue
    // stays at 2.
    Enter(chat.GetInput());
    EXPECT_EQ(Queued(), 2);
}

TEST_F(ChatPaneTest, InputFollowsTheRightToChat) {
    EXPECT_TRUE(chat.GetInput()->isEnabled());
    // The state is set directly on the client, so the pane has to be told to look at it again.
    // Connected alone gives no right to chat.
    client.SetState(pClientState::kConnected);
    chat.UpdateInputState();
    EXPECT_FALSE(chat.GetInput()->isEnabled());
    EXPECT_FALSE(chat.GetHistory()->isEnabled());
    chat.GetInput()->setText(QStringLiteral("x"));
    // Called directly, past the disabled box, to show that sending checks the right to chat by
    // itself and doesn't rely on the widget being disabled.
    chat.SendChatLine();
    EXPECT_EQ(chat.GetHistory()->GetCount(), 0);
}

TEST_F(ChatPaneTest, PasteKeyEchoesAndSendsTheClipboard) {
    // Two clipboard lines must become two chat lines and two packets, while the text already in
    // the box stays, because the paste goes to the channel and not into the input.
    QApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
    chat.GetInput()->setText(QStringLiteral("kept"));
    Key(chat.GetInput(), QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(chat.GetInput()->text(), QStringLiteral("kept"));
    ASSERT_EQ(chat.GetHistory()->GetCount(), 2);
    EXPECT_EQ(chat.GetHistory()->GetItemText(1), QStringLiteral("me : two"));
    EXPECT_EQ(Queued(), 2);
    QApplication::clipboard()->clear();
    // The command pastes just as the key does. With the clipboard empty it adds nothing, so the
    // count stays at 2.
    chat.OnCommand(CKTChat::kPaste);
    EXPECT_EQ(chat.GetHistory()->GetCount(), 2);
}

TEST_F(ChatPaneTest, ReplyPutsTheMessageSelectedIntoTheInput) {
    // With no message selected there is nothing to reply to, and the input must stay empty.
    chat.OnCommand(CKTChat::kReply);
    EXPECT_TRUE(chat.GetInput()->text().isEmpty());
    chat.AddChatLine(std::string("alice"), std::string("see you"), 0);
    chat.GetHistory()->SetCurrentRow(0);
    chat.OnCommand(CKTChat::kReply);
    EXPECT_EQ(chat.GetInput()->text(), QStringLiteral("see you"));
    // The text arrives selected, so the user's first keystroke replaces it.
    EXPECT_EQ(chat.GetInput()->selectedText(), QStringLiteral("see you"));
}

TEST_F(ChatPaneTest, WireTextIsConvertedFromTheCodePage) {
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this tells
    // the two apart; 0xf6 and 0xe9 are the same in both. Name and message are both converted.
    chat.AddChatLine(std::string("b\xf6rje"), std::string("caf\xe9 \x80"), 0);
    EXPECT_EQ(chat.GetHistory()->GetItemText(0), QString::fromUtf8("börje : café €"));
}

TEST_F(ChatPaneTest, EditMenuListsMembersInlineOrInASubmenu) {
    QMenu none;
    chat.BuildEditMenu(none);
    // With no members the entry is still there but disabled, so the menu keeps its place for it.
    ASSERT_TRUE(ActionById(none, CKTChat::kMessageTo));
    EXPECT_FALSE(ActionById(none, CKTChat::kMessageTo)->isEnabled());

    const char* nicks[] = {"ann", "bob", "cy", "dee", "eve", "fay"};
    for (int i = 0; i < 3; ++i) AddMember(nicks[i]);
    QMenu three;
    chat.BuildEditMenu(three);
    // Three members are few enough to be listed inline, so the submenu entry is gone. Ids count up
    // from kFirstMember in the order the members were added: offset 2 is "cy".
    EXPECT_FALSE(ActionById(three, CKTChat::kMessageTo));
    ASSERT_TRUE(ActionById(three, CKTChat::kFirstMember + 2));
    EXPECT_EQ(ActionById(three, CKTChat::kFirstMember + 2)->text(), QStringLiteral("cy"));

    for (int i = 3; i < 6; ++i) AddMember(nicks[i]);
    QMenu six;
    chat.BuildEditMenu(six);
    QAction* sub = ActionById(six, CKTChat::kMessageTo);
    // With six members the inline list gives way to a submenu holding all of them.
    ASSERT_TRUE(sub && sub->menu());
    EXPECT_EQ(sub->text(), QStringLiteral("&Message to..."));
    EXPECT_EQ(ActionTexts(*sub->menu()).size(), 6u);

    QAction* faces = ActionById(six, CKTChat::kFace);
    ASSERT_TRUE(faces && faces->menu());
    EXPECT_EQ(ActionTexts(*faces->menu()).front(), QStringLiteral(":-]"));
    EXPECT_EQ(ActionTexts(*faces->menu()).size(), 15u);

    // Member and emoticon commands replace the selection.
    chat.GetInput()->setText(QStringLiteral("xx"));
    chat.GetInput()->selectAll();
    // The member command replaces the selected "xx" and leaves the cursor behind its text, so the
    // emoticon lands there and gives "bob ::-)".
    chat.OnCommand(CKTChat::kFirstMember + 1);
    chat.OnCommand(CKTChat::kFirstFace + 2);
    EXPECT_EQ(chat.GetInput()->text(), QStringLiteral("bob ::-)"));
    // Six members take offsets 0 to 5, so 6 names nobody and must leave the text alone.
    chat.OnCommand(CKTChat::kFirstMember + 6);
    EXPECT_EQ(chat.GetInput()->text(), QStringLiteral("bob ::-)"));
}

TEST_F(ChatPaneTest, EditMenuEnablesByInputState) {
    QApplication::clipboard()->clear();
    QMenu empty;
    chat.BuildEditMenu(empty);
    for (int id : {CKTChat::kUndo, CKTChat::kCut, CKTChat::kCopy, CKTChat::kDelete, CKTChat::kPaste,
                   CKTChat::kSelectAll})
        EXPECT_FALSE(ActionById(empty, id)->isEnabled()) << id;
    QApplication::clipboard()->setText(QStringLiteral("p"));
    chat.GetInput()->setText(QStringLiteral("abc"));
    // setText clears the undo history of a QLineEdit, so an edit through insert is needed before
    // Undo can be enabled. The text is now "abcd"; selecting the first two characters and deleting
    // them leaves "cd".
    chat.GetInput()->insert(QStringLiteral("d"));
    chat.GetInput()->setSelection(0, 2);
    QMenu full;
    chat.BuildEditMenu(full);
    for (int id : {CKTChat::kUndo, CKTChat::kCut, CKTChat::kCopy, CKTChat::kDelete, CKTChat::kPaste,
                   CKTChat::kSelectAll})
        EXPECT_TRUE(ActionById(full, id)->isEnabled()) << id;
    chat.OnCommand(CKTChat::kDelete);
    EXPECT_EQ(chat.GetInput()->text(), QStringLiteral("cd"));
}

TEST_F(ChatPaneTest, ChatMenuAndForwardingFollowModeration) {
    chat.AddChatLine(std::string("bob"), std::string("hi"), 0);
    QMenu plain;
    chat.GetHistory()->BuildChatMenu(plain);
    EXPECT_EQ(ActionTexts(plain), (std::vector<QString>{"&Copy", "&Reply"}));
    // Copy is offered but disabled until a line is selected.
    EXPECT_FALSE(ActionById(plain, CKTChatBox::kCopy)->isEnabled());

    chat.GetHistory()->SetSel(0, true);
    // The forwarded line is sent as the user's own and keeps the original author in its text: "bob
    // : hi" becomes "me : bob : hi".
    chat.GetHistory()->OnCommand(CKTChatBox::kForwardAll);
    ASSERT_EQ(chat.GetHistory()->GetCount(), 2);
    EXPECT_EQ(chat.GetHistory()->GetItemText(1), QStringLiteral("me : bob : hi"));
    EXPECT_EQ(Queued(), 1);

    // Moderation and privilege together change the menu: Reply goes and the two forward commands
    // come in its place.
    client.GetCurrentChannel()->GetDesc().Moderated = 1;
    client.SetPrivileged(true);
    AddMember("pres");
    AddMember("viewer", false, true);
    AddMember("op", true, false);
    QMenu moderated;
    chat.GetHistory()->BuildChatMenu(moderated);
    EXPECT_EQ(ActionTexts(moderated),
              (std::vector<QString>{"&Copy", "Forward to &presenter", "Forward to &everyone"}));
    EXPECT_TRUE(ActionById(moderated, CKTChatBox::kForwardPresenter)->isEnabled());
    chat.GetHistory()->OnCommand(CKTChatBox::kForwardPresenter);
    ASSERT_EQ(chat.GetHistory()->GetCount(), 3);
    EXPECT_EQ(chat.GetHistory()->GetItemText(2), QStringLiteral("Msg to pres : bob : hi"));
}

// Characters the code page lacks reach the others as '?'; the sender's own
// line and the log show the same, not what was typed.
TEST_F(ChatPaneTest, TheOwnLineShowsWhatTheOthersReceive) {
    AddMember("bob");
    // The e acute and the euro sign exist in the code page and survive; the two last characters
    // don't, and each becomes one '?'.
    const QString typed = QString::fromUtf8("caf\u00e9 \u20ac \u65e5\u672c");
    const QString sent = QString::fromUtf8("caf\u00e9 \u20ac ??");
    chat.GetInput()->setText(typed);
    Enter(chat.GetInput());
    // The second route, a private message, needs "bob" as a member and starts with the typed text
    // already in the dialog, so a click on Send is enough.
    users.OpenPrivateMessage(QStringLiteral("bob"), &typed);
    users.GetPrivateMessage()->GetSendButton()->click();
    ASSERT_EQ(chat.GetHistory()->GetCount(), 2);
    EXPECT_EQ(chat.GetHistory()->GetItemText(0), QStringLiteral("me : ") + sent);
    EXPECT_EQ(chat.GetHistory()->GetLine(1)->GetMessageText(), sent);
    const pPacketQueue& queue = client.GetSendQueue();
    ASSERT_EQ(queue.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto* packet = dynamic_cast<const pSendPacketHandle*>(queue.GetAt(i));
        ASSERT_NE(packet, nullptr);
        // The cast to a reference throws if the packet isn't a text packet, which fails the test
        // instead of reading a wrong type. The queued bytes are in the code page: 0xe9, 0x80, then
        // two question marks.
        EXPECT_EQ(dynamic_cast<const pTextPacket&>(packet->GetPacket()).Text, "caf\xe9 \x80 ??");
    }
}

TEST_F(ChatPaneTest, ReplyOnAPrivateLineOpensThePrivateDialog) {
    AddMember("bob");
    chat.AddChatLine(std::string("bob"), std::string("hi"), 2);
    // Type 2 marks a private line, so the reply opens the private dialog with the sender as
    // recipient and the message as its text.
    chat.GetHistory()->OnReply(QStringLiteral("bob"), QStringLiteral("hi"), 2);
    ASSERT_FALSE(users.HasNoPrivateMessage());
    EXPECT_EQ(users.GetPrivateMessage()->GetRecipient(), QStringLiteral("bob"));
    EXPECT_EQ(users.GetPrivateMessage()->GetMessageBox()->toPlainText(), QStringLiteral("hi"));
}

class ChatLogTest : public ChatPaneTest {
protected:
    ktest::TempDir dir;
};

TEST_F(ChatLogTest, LinesAreAppendedAsTheyComeAndReadBackEqual) {
    const std::string path = dir / "chat.log";
    chat.StartChatLog(path);
    EXPECT_TRUE(chat.IsLogging());
    // A message with a line break is logged as two lines, each with its author in front.
    chat.AddChatLine(std::string("bob"), std::string("one\r\ntwo"), 0);
    chat.AddChatLine(std::string("bob"), std::string("caf\xe9"), 2);
    // Read while logging is still on, so each line must have reached the file by the time
    // AddChatLine returns.
    std::string log = ktest::ReadFile(path);
    ASSERT_EQ(log.rfind("\nLog started at ", 0), 0u) << log;
    // The header starts with a newline, so the search begins at 1 to find the end of the header
    // line; what follows is the body. The time itself isn't compared.
    const size_t body = log.find('\n', 1) + 1;
    EXPECT_EQ(log.substr(body), "bob : one\nbob : two\nMsg from bob : caf\xe9\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. Only the owner may read or write the log.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An empty path stops logging; the line added after it must leave the file as it was.
    chat.StartChatLog("");
    EXPECT_FALSE(chat.IsLogging());
    chat.AddChatLine(std::string("bob"), std::string("unlogged"), 0);
    EXPECT_EQ(ktest::ReadFile(path), log);
}

TEST_F(ChatLogTest, SavingTwiceAppendsTwoBlocks) {
    chat.AddChatLine(std::string("bob"), std::string("x"), 0);
    const std::string path = dir / "saved.log";
    chat.SaveChatLog(path);
    chat.SaveChatLog(path);
    const std::string text = ktest::ReadFile(path);
    size_t blocks = 0;
    // Stepping one past each match keeps the search from finding the same header again.
    for (size_t at = 0; (at = text.find("Log started at ", at)) != std::string::npos; ++at) ++blocks;
    EXPECT_EQ(blocks, 2u);
    EXPECT_NE(text.find("  "), std::string::npos);  // the two blanks before the time
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(ChatLogTest, ALinkOrAnUnwritableLogIsReportedOnceAndStopsLogging) {
    const std::string target = dir / "target";
    ktest::WriteFile(target, "secret");
    const std::string link = dir / "link.log";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // The log path is a symbolic link, which must be refused rather than followed: logging stays
    // off and the target keeps its content.
    chat.StartChatLog(link);
    EXPECT_FALSE(chat.IsLogging());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Unable to open file " + link + ".");
    // Since logging never started, a further line neither reaches the target nor brings up a
    // second message.
    chat.AddChatLine(std::string("bob"), std::string("x"), 0);
    EXPECT_EQ(ktest::ReadFile(target), "secret");
    EXPECT_EQ(messages.texts.size(), 1u);

    chat.SaveChatLog(dir / "no/such/dir.log");
    EXPECT_EQ(messages.texts.size(), 2u);
}

TEST_F(ChatPaneTest, LayoutKeepsFourPixelMargins) {
    chat.resize(300, 200);
    chat.show();
    // Lets the pending show and resize events run, so that the geometry read below is the laid-out
    // one.
    QApplication::processEvents();
    const QRect input = chat.GetInput()->geometry();
    // QRect's bottom and right are the last pixel inside, hence the + 1: 200 - 4 = 196 and 300 - 4
    // = 296.
    EXPECT_EQ(input.bottom() + 1, 196);
    EXPECT_EQ(input.right() + 1, 296);
    EXPECT_EQ(input.left(), 4 + chat.GetLabel()->width() + 4);
    // The height loses three gaps of 4: above the history, between it and the input, and below the
    // input. The width loses two, so 300 - 8 = 292.
    EXPECT_EQ(chat.GetHistory()->geometry(), QRect(4, 4, 292, 200 - 12 - input.height()));
}

TEST_F(ChatPaneTest, ColoursDialogChangesAndRestoresTheStyles) {
    GetChatColors() = ChatColors();
    chat.AddChatLine(std::string("bob"), std::string("psst http://x.example/"), 2);
    {
        CKTColorsDlg dialog(chat.GetHistory(), &chat);
        // Stands in for the colour picker; returning true means that a colour was chosen.
        dialog.SetChooser([](COLORREF& c) {
            c = 0x00FF00;
            return true;
        });
        // DoModal blocks in its own event loop, so the steps are queued beforehand and run once
        // that loop has started.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.OnChoose(CKTColorsDlg::kPrivateIn);
            static_cast<QCheckBox*>(dialog.GetDlgItem(CKTColorsDlg::kBold))->setChecked(true);
            dialog.accept();
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    EXPECT_EQ(GetChatColors().othersPrivate, 0x00FF00u);
    // The style is a set of bits: the default is 4, as the reset below shows, and ticking bold
    // adds 1.
    EXPECT_EQ(GetChatColors().urlStyle, 5);
    EXPECT_EQ(GetStyleMap()->GetStyle(1)->GetTextColor(), 0x00FF00u);
    EXPECT_EQ(GetStyleMap()->GetStyle(2)->LogFont().lfWeight, 700);
    {
        CKTColorsDlg dialog(chat.GetHistory(), &chat);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.OnDefault();
            dialog.accept();
        });
        dialog.DoModal();
    }
    // A COLORREF keeps red in its lowest byte, so this default is a dark red.
    EXPECT_EQ(GetChatColors().othersPrivate, 0x0000A4u);
    EXPECT_EQ(GetChatColors().urlStyle, 4);
    EXPECT_EQ(GetStyleMap()->GetStyle(1)->GetTextColor(), 0x0000A4u);
    {
        // Cancel keeps what is stored.
        CKTColorsDlg dialog(chat.GetHistory(), &chat);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.OnDefault();
            static_cast<QCheckBox*>(dialog.GetDlgItem(CKTColorsDlg::kItalic))->setChecked(true);
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(GetChatColors().urlStyle, 4);
}

}  // namespace
