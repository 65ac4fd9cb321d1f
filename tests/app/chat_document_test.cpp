// Two documents joined to one channel of the loopback server, each with
// the chat pane and the user list as its views: the document hands them
// the members and the lines, the panes send through its client.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/base/ktcchatitem.h"
#include "app/cktchat.h"
#include "app/cktchatdialogs.h"
#include "app/cktuser.h"
#include "tests/support/app/docfixture.h"

using namespace doctest;

namespace {

// One member with its document and two panes. The peer is declared first, so the document and its
// client exist before the panes are wired to them and are destroyed after the panes.
struct ChatPeer {
    Peer peer;
    CKTChat chat;
    CKTUser users;

    explicit ChatPeer(const char* nick) : peer(nick, false) {
        chat.SetClient(peer.doc->GetClient());
        chat.SetUserList(&users);
        users.SetClient(peer.doc->GetClient());
        users.SetChat(&chat);
        chat.resize(400, 300);
        peer.doc->AddView(&chat);
        peer.doc->AddView(&users);
    }
    // The document holds plain pointers to the views, so they are taken out while both panes are
    // still alive.
    ~ChatPeer() {
        users.ClosePrivateMessage();
        peer.doc->RemoveView(&chat);
        peer.doc->RemoveView(&users);
    }
    CKTChatBox* History() { return chat.GetHistory(); }
};

class ChatDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        server.channels = {Channel("lobby")};
        alice = std::make_unique<ChatPeer>("alice");
        bob = std::make_unique<ChatPeer>("bob");
        ASSERT_TRUE(alice->peer.Login(server, "lobby"));
        ASSERT_TRUE(bob->peer.Login(server, "lobby"));
        // Joining is complete only once each side lists the other. Without this wait bob could
        // send a line before alice's document knows him.
        ASSERT_TRUE(Pump([&] { return alice->users.FindUserRow("bob") >= 0 && bob->users.FindUserRow("alice") >= 0; }));
    }
    // Both peers must be served in the same loop: what one sends becomes visible only when the
    // other handles its incoming data.
    bool Pump(const std::function<bool()>& done) { return Peer::Pump({&alice->peer, &bob->peer}, done); }

    // Declared before the peers, so it is destroyed after them.
    LoopServer server;
    std::unique_ptr<ChatPeer> alice, bob;
};

TEST_F(ChatDocumentTest, LinesAndMembersReachThePanesThroughTheDocument) {
    EXPECT_GE(alice->users.FindUserRow("alice"), 0);
    ASSERT_TRUE(bob->chat.GetInput()->isEnabled());
    bob->chat.GetInput()->setText(QStringLiteral("hello :-)"));
    // The line is sent by the release of Return; no key press is needed.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(bob->chat.GetInput(), &release);
    ASSERT_TRUE(Pump([&] { return alice->History()->GetCount() == 1; }));
    EXPECT_EQ(alice->History()->GetItemText(0), QStringLiteral("bob : hello :-)"));
    // The type tells where a line came from: 0 for another member's public line, 1 for one's own,
    // and 2 for a private line received, as checked further down.
    EXPECT_EQ(alice->History()->GetLine(0)->GetType(), 0);
    EXPECT_EQ(bob->History()->GetLine(0)->GetType(), 1);
    // alice colours bob's line with his row's style.
    EXPECT_EQ(static_cast<wgItemText*>(alice->History()->GetLine(0)->GetItem(0))->GetStyleId(),
              CKTUser::NickStyleId(QStringLiteral("bob")));

    bob->users.OpenPrivateMessage(QStringLiteral("alice"), nullptr);
    CKTPrivateMsgDlg* dialog = bob->users.GetPrivateMessage();
    ASSERT_TRUE(dialog);
    dialog->GetMessageBox()->setPlainText(QStringLiteral("psst"));
    dialog->GetSendButton()->click();
    ASSERT_TRUE(Pump([&] { return alice->History()->GetCount() == 2; }));
    EXPECT_EQ(alice->History()->GetItemText(1), QStringLiteral("Msg from bob : psst"));
    EXPECT_EQ(alice->History()->GetLine(1)->GetType(), 2);
    EXPECT_EQ(bob->History()->GetItemText(1), QStringLiteral("Msg to alice : psst"));

    // bob leaves: his row goes from alice's list.
    bob->peer.Client().LeaveChannel();
    // A negative row means that the name is not in the list.
    ASSERT_TRUE(Pump([&] { return alice->users.FindUserRow("bob") < 0; }));
}

}  // namespace
