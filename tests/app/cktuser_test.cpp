/*
 * Drives the user list pane and the dialogs opened from it through real Qt events, then checks the
 * visible result. The fixture adds a shown pane to the chat fixture, so a test can put members in,
 * double-click a cell or build the popup menu, and read back rows, styles, recorded command ids
 * and queued packets. Modal dialogs block their caller, so their tests queue a zero-delay timer
 * first and act from inside the dialog's own loop. The modeless private message dialog is driven
 * directly while the pane keeps hold of it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "app/base/ktcchatitem.h"
#include "app/cktchatdialogs.h"
#include "app/cktuserdialogs.h"
#include "tests/app/chat_fixture.h"
#include "widgets/wgstylemap.h"

namespace {

class UserPaneTest : public ChatPaneTest {
protected:
    // The base fixture is set up first. Showing the pane and letting pending events run gives the
    // list its layout before a test asks for row rectangles.
    void SetUp() override {
        ChatPaneTest::SetUp();
        users.show();
        QApplication::processEvents();
    }
    // Gives null when the row is not a combined item, so a test that goes on to use the pointer
    // has to check it.
    wgItemCombine* Row(int row) { return dynamic_cast<wgItemCombine*>(users.GetList()->GetItem(row)); }
    // Sends a double click to cell `sub` of a row. sendEvent delivers at once, so the handlers
    // have run when this returns. The position is in viewport coordinates, as the list expects
    // from a real mouse.
    void DoubleClick(int row, int sub) {
        wgRect r;
        users.GetList()->GetItemRect(row, r);
        wgItemContext ctx(users.GetList(), nullptr, nullptr, TA_LEFT);
        int x = r.left;
        // Adds the widths of the cells to the left: for sub 2 the click lands at the row's left
        // edge plus the widths of cells 0 and 1, plus 2 pixels to be inside the cell rather than
        // on its border.
        for (int i = 0; i < sub; ++i) x += Row(row)->GetItem(i)->Measure(ctx).cx;
        const QPoint p(x + 2, r.top + 2);
        QMouseEvent event(QEvent::MouseButtonDblClick, p, users.GetList()->viewport()->mapToGlobal(p),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(users.GetList()->viewport(), &event);
    }
    // Selects the row first, because the menu is built for the list's current selection. The
    // result is empty when BuildUserMenu declines; separators are left out so that tests compare
    // only the entries' texts.
    std::vector<QString> MenuFor(int row) {
        users.GetList()->SetCurSel(row);
        QMenu menu;
        std::vector<QString> out;
        if (!users.BuildUserMenu(menu)) return out;
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) out.push_back(a->text());
        return out;
    }
};

TEST_F(UserPaneTest, RowsShowMarksAndTheNickInThePointerColour) {
    pUser* bob = AddMember("bob", true, false);
    bob->SetColor(gColor(10, 20, 30));
    users.AddUserRow(*bob);
    ASSERT_EQ(users.GetList()->GetCount(), 1);
    wgItemCombine* row = Row(0);
    // The casts and checks below dereference these cells, so a missing row or cell has to stop the
    // test here.
    ASSERT_TRUE(row && row->GetItemCount() == 3);
    auto* privileged = dynamic_cast<wgItemCheck*>(row->GetItem(0));
    auto* readOnly = dynamic_cast<wgItemCheck*>(row->GetItem(1));
    ASSERT_TRUE(privileged && readOnly);
    EXPECT_EQ(privileged->GetCheck(), 1);
    EXPECT_EQ(readOnly->GetCheck(), 0);
    EXPECT_EQ(users.GetRowText(0), QStringLiteral("bob"));
    const wgTextStyle* style = users.GetUserStyle(QStringLiteral("bob"));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->GetTextColor(), gColor(10, 20, 30).GetColorRef());
    EXPECT_EQ(style->GetId(), CKTUser::NickStyleId(QStringLiteral("bob")));
    // Nicks are matched by case: "Bob" finds nothing although "bob" has a style.
    EXPECT_FALSE(users.GetUserStyle(QStringLiteral("Bob")));

    // The chat colours the member's public lines with it. (Storing a style
    // replaces the map's copy, so the pointer is not kept across.)
    const int styleId = style->GetId();
    // The line's first item must carry the same style id as the list row, which is what ties the
    // two colours together.
    chat.AddChatLine(std::string("bob"), std::string("hi"), 0);
    EXPECT_EQ(static_cast<wgItemText*>(chat.GetHistory()->GetLine(0)->GetItem(0))->GetStyleId(), styleId);
    EXPECT_EQ(GetStyleMap()->GetStyle(styleId)->GetTextColor(), gColor(10, 20, 30).GetColorRef());

    bob->SetPrivileged(false);
    bob->SetReadOnly(true);
    bob->SetColor(gColor(1, 2, 3));
    // The row is changed in place. The cell pointers taken above are read again below, so an
    // update that rebuilt the row would leave them dangling.
    users.UpdateUserRow(*bob);
    EXPECT_EQ(privileged->GetCheck(), 0);
    EXPECT_EQ(readOnly->GetCheck(), 1);
    EXPECT_EQ(users.GetUserStyle(QStringLiteral("bob"))->GetTextColor(), gColor(1, 2, 3).GetColorRef());
}

TEST_F(UserPaneTest, NickStyleIdsNeverTakeTheChatsOwn) {
    for (const char* nick : {"", "a", "bob", "alice", "x y"}) {
        // Only the low 16 bits are looked at; values 0 to 15 there must stay free of nick styles,
        // even for an empty nick. The second check asks that the same nick gives the same id on
        // each call.
        const int id = CKTUser::NickStyleId(QString::fromLatin1(nick)) & 0xFFFF;
        EXPECT_GE(id, 16) << nick;
        EXPECT_EQ(CKTUser::NickStyleId(QString::fromLatin1(nick)), CKTUser::NickStyleId(QString::fromLatin1(nick)));
    }
}

TEST_F(UserPaneTest, RenameRemoveAndClearFindRowsExactly) {
    pUser* bob = AddMember("bob");
    pUser* ann = AddMember("ann");
    users.AddUserRow(*bob);
    users.AddUserRow(*ann);
    EXPECT_EQ(users.FindUserRow(QStringLiteral("ann")), 1);
    // A nick that differs only in case is another nick, and -1 means no such row.
    EXPECT_EQ(users.FindUserRow(QStringLiteral("ANN")), -1);
    // Two rows exist, so -1 and 2 lie just outside the valid range 0 to 1; both give an empty text
    // instead of failing.
    EXPECT_EQ(users.GetRowText(-1), QString());
    EXPECT_EQ(users.GetRowText(2), QString());

    bob->SetNick("robert");
    // The member already has its new nick here, so the old one is passed along to find the row
    // that still shows it.
    users.RenameUserRow("bob", *bob);
    EXPECT_EQ(users.GetRowText(0), QStringLiteral("robert"));
    users.RenameUserRow("robert", *bob);  // the same nick again changes nothing
    EXPECT_EQ(users.GetList()->GetCount(), 2);

    pUser stranger("zed", "", "", false, false);
    // No row was added for this user, and removing it must leave the two others alone.
    users.RemoveUserRow(stranger);
    EXPECT_EQ(users.GetList()->GetCount(), 2);
    users.RemoveUserRow(*ann);
    EXPECT_EQ(users.GetList()->GetCount(), 1);

    bool barHidden = false;
    // The hook is told whether the bar is shown. Clearing the list has to call it with false,
    // which turns barHidden true.
    users.SetRecorderBarHook([&](bool shown) { barHidden = !shown; });
    users.ClearUserList();
    EXPECT_EQ(users.GetList()->GetCount(), 0);
    EXPECT_TRUE(barHidden);
}

TEST_F(UserPaneTest, DoubleClicksSendTheCellsCommands) {
    users.AddUserRow(*AddMember("bob"));
    // Cells 0, 1 and 2 are the privilege mark, the read-only mark and the nick; the order of the
    // recorded commands below follows these clicks.
    DoubleClick(0, 0);
    DoubleClick(0, 1);
    DoubleClick(0, 2);
    EXPECT_EQ(commands, (std::vector<int>{CKTUser::kPrivileges, CKTUser::kAccessMode, CKTUser::kInformation}));
}

TEST_F(UserPaneTest, PopupFollowsStateAndDropsOwnRowEntries) {
    // With no row selected there is nobody to act on, so no menu is built.
    EXPECT_TRUE(MenuFor(-1).empty());
    auto own = client.GetOwnUser();
    users.AddUserRow(*own);
    users.AddUserRow(*AddMember("bob", true, true));
    client.SetReadOnlyMode(true);
    // The own row lacks the message, mail and kick entries. It says "Grant" since the own user
    // holds no privileges, while bob, added with them, gets "Take away". Both are read-only, so
    // both are offered the read and write mode.
    EXPECT_EQ(MenuFor(0), (std::vector<QString>{"Show &information...", "Choose &color...", "Grant &privileges...",
                                                "Read and write &mode..."}));
    EXPECT_EQ(MenuFor(1),
              (std::vector<QString>{"&Send private message...", "Send &mail to...", "Show &information...",
                                    "Choose &color...", "Take away &privileges...", "Read and write &mode...",
                                    "&Kick off..."}));

    // Each item is enabled as the main frame enables its command.
    users.SetCommandQuery([](int id) { return id != CKTUser::kMailTo && id != CKTUser::kKick; });
    users.GetList()->SetCurSel(1);
    QMenu menu;
    ASSERT_TRUE(users.BuildUserMenu(menu));
    // Each action carries its command id as data, which lets the check name the disabled commands
    // without relying on their texts.
    std::vector<int> disabled;
    for (QAction* a : menu.actions())
        if (!a->isSeparator() && !a->isEnabled()) disabled.push_back(a->data().toInt());
    EXPECT_EQ(disabled, (std::vector<int>{CKTUser::kMailTo, CKTUser::kKick}));
}

TEST_F(UserPaneTest, PrivateDialogIsOneAtATimeAndSendKeepsItOpen) {
    AddMember("bob");
    const QString draft = QStringLiteral("line one\nline two");
    users.OpenPrivateMessage(QStringLiteral("bob"), &draft);
    CKTPrivateMsgDlg* dialog = users.GetPrivateMessage();
    ASSERT_TRUE(dialog);
    // While a dialog is open, a second request changes neither the dialog nor its recipient; ann
    // is ignored.
    users.OpenPrivateMessage(QStringLiteral("ann"), nullptr);
    EXPECT_EQ(users.GetPrivateMessage(), dialog);
    EXPECT_EQ(dialog->GetRecipient(), QStringLiteral("bob"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->GetDlgItem(CKTPrivateMsgDlg::kReceived)->isVisible());
    EXPECT_EQ(static_cast<QLabel*>(dialog->GetDlgItem(CKTPrivateMsgDlg::kToLabel))->text(),
              QStringLiteral("Private message to user bob"));
    EXPECT_TRUE(dialog->GetMessageBox()->isEnabled());
    // The draft arrives fully selected, so typing replaces it. The sizes agree across the line
    // break because Qt's selected text holds one separator character for it: 8 + 1 + 8 = 17.
    EXPECT_EQ(dialog->GetMessageBox()->textCursor().selectedText().size(), draft.size());

    dialog->GetSendButton()->click();
    EXPECT_EQ(Queued(), 2);  // one packet per line
    EXPECT_EQ(chat.GetHistory()->GetItemText(0), QStringLiteral("Msg to bob : line one"));
    EXPECT_EQ(chat.GetHistory()->GetItemText(1), QStringLiteral("Msg to bob : line two"));
    EXPECT_TRUE(dialog->GetMessageBox()->toPlainText().isEmpty());
    EXPECT_FALSE(dialog->GetSendButton()->isEnabled());
    EXPECT_EQ(users.GetPrivateMessage(), dialog);

    // Blanks and a final line break alone do not enable Send.
    dialog->GetMessageBox()->setPlainText(QStringLiteral("  \n"));
    EXPECT_FALSE(dialog->GetSendButton()->isEnabled());
    // Blanks around a real character do not count against it; the x is enough.
    dialog->GetMessageBox()->setPlainText(QStringLiteral(" x "));
    EXPECT_TRUE(dialog->GetSendButton()->isEnabled());

    // Cancel, unlike Send, ends the dialog, and the pane must then no longer hold it.
    static_cast<QPushButton*>(dialog->GetDlgItem(IDCANCEL))->click();
    EXPECT_TRUE(users.HasNoPrivateMessage());
}

TEST_F(UserPaneTest, PrivateDialogToANonMemberDisablesTheMessage) {
    // Nobody called ghost was added. The dialog still opens, but neither the text box nor Send can
    // be used.
    users.OpenPrivateMessage(QStringLiteral("ghost"), nullptr);
    ASSERT_TRUE(users.GetPrivateMessage());
    EXPECT_FALSE(users.GetPrivateMessage()->GetMessageBox()->isEnabled());
    EXPECT_FALSE(users.GetPrivateMessage()->GetSendButton()->isEnabled());
}

TEST_F(UserPaneTest, UserInfoShowsTheMembersRecord) {
    // Pairs the client type number with the software name the dialog has to show for it.
    struct Case {
        int type;
        const char* software;
    } cases[] = {{0, "Kestrova Java client"}, {1, "Kestrova Windows client"}, {2, "Kestrova XWindow client"},
                 {3, "IRC client"}};
    for (const Case& c : cases) {
        pUser user("bob", "Bob B", "bob@example.org", false, false);
        user.GetAttrs().SetClientType(c.type);
        user.GetAttrs().SetReceiveText(true);
        user.GetAttrs().SetReceiveGraphics(false);
        CKTUserInfoDlg dialog(&users);
        dialog.SetUser(&user);
        dialog.SetCaption(QStringLiteral("User is found !"));
        // Queued before DoModal, which does not return until the dialog ends; the timer fires in
        // the modal loop and closes it.
        QTimer::singleShot(0, &dialog, [&] { dialog.EndDialog(IDOK); });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("User is found !"));
        EXPECT_EQ(static_cast<QLabel*>(dialog.GetDlgItem(CKTUserInfoDlg::kSoftware))->text(),
                  QString::fromLatin1(c.software));
        EXPECT_EQ(static_cast<QLabel*>(dialog.GetDlgItem(CKTUserInfoDlg::kEmail))->text(),
                  QStringLiteral("bob@example.org"));
        auto* text = static_cast<QCheckBox*>(dialog.GetDlgItem(CKTUserInfoDlg::kText));
        EXPECT_TRUE(text->isChecked());
        // The box reports what the member's client can receive and is not for changing, hence
        // checked yet disabled.
        EXPECT_FALSE(text->isEnabled());
        EXPECT_FALSE(static_cast<QCheckBox*>(dialog.GetDlgItem(CKTUserInfoDlg::kGraphics))->isChecked());
    }
}

TEST_F(UserPaneTest, PersonalInfoTrimsTheLoginAndLocksDetailsInAChannel) {
    CKTPersonalInfoDlg dialog(&users);
    dialog.login = QStringLiteral("  me  ");
    dialog.realName = QStringLiteral("Me Myself");
    // Locks the real name and the cursor choice, while the login stays editable.
    dialog.editableDetails = false;
    QTimer::singleShot(0, &dialog, [&] {
        auto* login = static_cast<QLineEdit*>(dialog.GetDlgItem(CKTPersonalInfoDlg::kLogin));
        // The blanks given with the login are gone as soon as the dialog shows it.
        EXPECT_EQ(login->text(), QStringLiteral("me"));
        EXPECT_FALSE(dialog.GetDlgItem(CKTPersonalInfoDlg::kRealName)->isEnabled());
        EXPECT_FALSE(dialog.GetDlgItem(CKTPersonalInfoDlg::kCursor)->isEnabled());
        login->setFocus();
        login->selectAll();
        // Removes the selection as a user's key press would, leaving an empty login, with which OK
        // must not be available.
        login->del();
        EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled());
        // Typed blanks are dropped too, so the field holds "new" and OK comes back.
        login->insert(QStringLiteral(" new "));
        EXPECT_EQ(login->text(), QStringLiteral("new"));
        EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
        static_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.login, QStringLiteral("new"));
    // A locked field hands back the value it was given.
    EXPECT_EQ(dialog.realName, QStringLiteral("Me Myself"));
}

TEST_F(UserPaneTest, WatchDialogHandsBackItsMasks) {
    CKTWatchDlg dialog(&users);
    QTimer::singleShot(0, &dialog, [&] {
        static_cast<QLineEdit*>(dialog.GetDlgItem(CKTWatchDlg::kLogin))->setText(QStringLiteral("bo*"));
        static_cast<QLineEdit*>(dialog.GetDlgItem(CKTWatchDlg::kEmail))->setText(QStringLiteral("*@x"));
        static_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetLogin(), QStringLiteral("bo*"));
    // This mask was not filled in, and it comes back empty rather than as a wildcard.
    EXPECT_TRUE(dialog.GetRealName().isEmpty());
    EXPECT_EQ(dialog.GetEmail(), QStringLiteral("*@x"));
}

TEST_F(UserPaneTest, ColourChooserConvertsColourWords) {
    // Colour words keep red in the lowest byte: 0x00332211 is red 0x11, green 0x22, blue 0x33.
    // Reading the colour back must give the same word.
    CKTColor dialog(0x00332211, 0, &users);
    EXPECT_EQ(dialog.currentColor(), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(dialog.GetColor(), 0x00332211u);
}

}  // namespace
