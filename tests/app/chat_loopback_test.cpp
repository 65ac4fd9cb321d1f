// Two members talking through the loopback server, each with a chat pane
// and a user list fed from its client's events as the document feeds them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "app/base/ktcchatitem.h"
#include "app/base/ktcstringparser.h"
#include "app/cktchat.h"
#include "app/cktchatdialogs.h"
#include "app/cktuser.h"
#include "tests/app/app_environment.h"
#include "tests/protocol/client/channel_fixture.h"

namespace {

struct Member {
    CKTChat chat;
    CKTUser users;

    // Links the two panes to each other and to the client, then routes the sink's events into the
    // chat pane. The callback captures this object, so the object must stay where it is and the
    // callback must be cleared before it goes.
    void Wire(pClient* client, RecordingSink& sink) {
        chat.SetClient(client);
        chat.SetUserList(&users);
        users.SetClient(client);
        users.SetChat(&chat);
        chat.resize(400, 300);
        chat.UpdateInputState();
        sink.onCall = [this](const RecordingSink::Call& call) {
            // The arguments are the sender's name and the text. Public text is added as type 0 and
            // private text as type 2, the types the checks below expect.
            if (call.name == "OnChatText") chat.AddChatLine(call.args.at(0), call.args.at(1), 0);
            if (call.name == "OnPrivateText") chat.AddChatLine(call.args.at(0), call.args.at(1), 2);
        };
    }
};

class ChatLoopbackTest : public ChannelTest {
protected:
    void SetUp() override {
        // The base class goes first, because the clients that the panes are wired to must already
        // exist.
        ChannelTest::SetUp();
        a.Wire(alice.get(), aliceSink);
        b.Wire(bob.get(), bobSink);
    }
    void TearDown() override {
        // Both callbacks are dropped before the base class tears down the connection, so a late
        // event cannot reach a pane.
        aliceSink.onCall = nullptr;
        bobSink.onCall = nullptr;
        a.users.ClosePrivateMessage();
        b.users.ClosePrivateMessage();
        ChannelTest::TearDown();
    }
    Member a, b;
};

TEST_F(ChatLoopbackTest, PublicAndPrivateLinesArriveInTheirStyles) {
    ASSERT_TRUE(b.chat.GetInput()->isEnabled());
    b.chat.GetInput()->setText(QStringLiteral("hello :-) see http://x.example/"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(b.chat.GetInput(), &press);
    QApplication::sendEvent(b.chat.GetInput(), &release);
    ASSERT_TRUE(PumpBoth([&] { return a.chat.GetHistory()->GetCount() == 1; }));

    KTCChatItem* sent = b.chat.GetHistory()->GetLine(0);
    KTCChatItem* got = a.chat.GetHistory()->GetLine(0);
    EXPECT_EQ(sent->GetType(), 1);
    EXPECT_EQ(got->GetType(), 0);
    EXPECT_EQ(got->GetText(), QStringLiteral("bob : hello :-) see http://x.example/"));
    std::vector<int> kinds;
    // Item 0 is the sender's part, so counting starts at 1. The rest splits into "hello ", the
    // emoticon, " see " and the address, which gives the four kinds below.
    for (int i = 1; i < got->GetItemCount(); ++i) kinds.push_back(got->GetTokenKind(i));
    EXPECT_EQ(kinds, (std::vector<int>{kTokenPlain, kTokenEmoticon, kTokenPlain, kTokenAddress}));

    // bob writes privately; alice's line shows the sender, bob's the recipient.
    b.users.OpenPrivateMessage(QStringLiteral("alice"), nullptr);
    CKTPrivateMsgDlg* dialog = b.users.GetPrivateMessage();
    ASSERT_TRUE(dialog && dialog->GetMessageBox()->isEnabled());
    dialog->GetMessageBox()->setPlainText(QStringLiteral("psst"));
    dialog->GetSendButton()->click();
    ASSERT_TRUE(PumpBoth([&] { return a.chat.GetHistory()->GetCount() == 2; }));
    EXPECT_EQ(a.chat.GetHistory()->GetItemText(1), QStringLiteral("Msg from bob : psst"));
    EXPECT_EQ(b.chat.GetHistory()->GetItemText(1), QStringLiteral("Msg to alice : psst"));
    // Item 1 is styled by direction: 1 in the line received, 0 in the line sent.
    EXPECT_EQ(static_cast<wgItemText*>(a.chat.GetHistory()->GetLine(1)->GetItem(1))->GetStyleId(), 1);
    EXPECT_EQ(static_cast<wgItemText*>(b.chat.GetHistory()->GetLine(1)->GetItem(1))->GetStyleId(), 0);
    // Sending leaves the same dialog open for the next message.
    EXPECT_EQ(b.users.GetPrivateMessage(), dialog);

    // alice answers the private line with the dialog it opens.
    a.chat.GetHistory()->OnReply(QStringLiteral("bob"), QStringLiteral("psst"), 2);
    CKTPrivateMsgDlg* answer = a.users.GetPrivateMessage();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetMessageBox()->toPlainText(), QStringLiteral("psst"));
    answer->GetMessageBox()->setPlainText(QStringLiteral("ok"));
    answer->GetSendButton()->click();
    // Bob's pane already holds his public line and his own private one, so the answer is the
    // third.
    ASSERT_TRUE(PumpBoth([&] { return b.chat.GetHistory()->GetCount() == 3; }));
    EXPECT_EQ(b.chat.GetHistory()->GetItemText(2), QStringLiteral("Msg from alice : ok"));
}

TEST_F(ChatLoopbackTest, ForwardedLinesReachTheOtherMember) {
    // Carol is not in the channel; her line exists only in alice's pane until it is forwarded.
    a.chat.AddChatLine(std::string("carol"), std::string("news"), 0);
    a.chat.GetHistory()->SetSel(0, true);
    a.chat.GetHistory()->OnCommand(CKTChatBox::kForwardAll);
    // The forwarded line becomes alice's own, with the original sender kept inside its text. It
    // shows in her pane at once, before the server has passed it on.
    EXPECT_EQ(a.chat.GetHistory()->GetItemText(1), QStringLiteral("alice : carol : news"));
    ASSERT_TRUE(PumpBoth([&] { return b.chat.GetHistory()->GetCount() == 1; }));
    EXPECT_EQ(b.chat.GetHistory()->GetItemText(0), QStringLiteral("alice : carol : news"));
}

// A pasted line longer than one packet holds reaches the other member whole,
// in lines of the most a packet carries; so does one that fills a packet
// only until the server adds the sender's name.
TEST_F(ChatLoopbackTest, AVeryLongLineArrivesWholeInPieces) {
    const struct {
        int length, lines;
    } cases[] = {{70000, 3}, {int(kMaxPacketSize) - 11, 2}};
    // Both cases write to the same pane, so the lines already there are counted: the first case
    // waits for 3 lines, the second for 3 + 2 = 5.
    int shown = 0;
    for (const auto& c : cases) {
        QString line;
        // The letters run from a to z and start over, so index 27 is 'b'. A line of one repeated
        // letter would hide pieces that arrive in the wrong order.
        for (int i = 0; i < c.length; ++i) line += QChar(u'a' + i % 26);
        QApplication::clipboard()->setText(line);
        b.chat.OnCommand(CKTChat::kPaste);
        ASSERT_TRUE(PumpBoth([&] { return a.chat.GetHistory()->GetCount() == shown + c.lines; })) << c.length;
        QString joined;
        for (int i = shown; i < shown + c.lines; ++i) {
            const QString text = a.chat.GetHistory()->GetItemText(i);
            ASSERT_TRUE(text.startsWith(QStringLiteral("bob : ")));
            // Each piece carries the sender's prefix "bob : ", six characters, which must go
            // before the pieces are joined.
            joined += text.mid(6);
        }
        EXPECT_EQ(joined, line) << c.length;
        // Matching text is not enough: the sender must also still be connected after an overlong
        // line.
        EXPECT_TRUE(alice->CopyState().IsConnected()) << c.length;
        shown += c.lines;
    }
    // The clipboard belongs to the whole application, so the long text is not left behind for
    // other tests.
    QApplication::clipboard()->clear();
}

}  // namespace
