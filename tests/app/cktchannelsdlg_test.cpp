// The connection and channel dialogs, alone and driven against the loopback
// server (and the proxy stand-in): the range checks with the system's
// texts, the channel list's filter, order and columns, and what joining,
// deleting and creating send.
#include "app/cktchannelsdlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/base/connectlink.h"
#include "app/cktconnectdlg.h"
#include "protocol/packets/pchannel.h"
#include "tests/app/app_environment.h"
#include "tests/protocol/client/login_fixture.h"
#include "tests/support/client/proxystandin.h"

namespace {

// These three helpers cast without a check, so the id must belong to a control of exactly that
// kind in the given dialog.
QLineEdit* Edit(IdDialog& d, int id) { return static_cast<QLineEdit*>(d.GetDlgItem(id)); }
QCheckBox* Check(IdDialog& d, int id) { return static_cast<QCheckBox*>(d.GetDlgItem(id)); }
QPushButton* Button(IdDialog& d, int id) { return static_cast<QPushButton*>(d.GetDlgItem(id)); }

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAppHooks(AppHooks());
        ktest::AnswerMessages(messages);
    }
    void TearDown() override {
        RemoveAppHooks();
        // No event loop runs between tests, so objects handed to deleteLater would linger; this
        // deletes them now, for every receiver.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens the dialog without its modal loop, as DoModal would fill it.
    template <class D>
    void Open(D& d) {
        // Shown before it is filled, because the tests ask isVisible, which is true only for a
        // window that has been shown.
        d.show();
        // OnInitDialog is protected. Naming it through a derived class is allowed, and the
        // resulting member pointer can be applied to a plain D, so no Init object is ever made.
        // The call is still virtual and reaches an override in a test's subclass.
        struct Init : D {
            static void Run(D& dialog) { (dialog.*(&Init::OnInitDialog))(); }
        };
        Init::Run(d);
    }
    ktest::MessageLog messages;
};

// ---- Range checks

struct RangeCase {
    // Becomes the end of the test's name, so it must be unique in the list and made of letters and
    // digits.
    const char* name;
    int dialog;  // 0 connect, 1 proxy, 2 create
    int field;
    const char* text;
    const char* message;  // empty: accepted
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeTest : public DialogTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, RefusesWithTheSystemsTextAndKeepsTheFocus) {
    const RangeCase& c = GetParam();
    CKTConnectDlg connect;
    CKTProxyDlg proxy;
    CKTCreateDlg create;
    IdDialog* dialog = nullptr;
    // Only the dialog under test is opened. Its other fields get acceptable values first, so a
    // refusal can come only from the field the case changes.
    if (c.dialog == 0) {
        connect.server = "host";
        connect.login = "me";
        connect.port = 3010;
        connect.timeout = 20;
        Open(connect);
        dialog = &connect;
    } else if (c.dialog == 1) {
        proxy.proxyPort = 8080;
        Open(proxy);
        dialog = &proxy;
    } else {
        create.channelName = "room";
        Open(create);
        Check(create, CKTCreateDlg::kIdleOn)->click();
        // setChecked does not emit clicked, so the handler is called by hand. Using click could
        // switch the box off if it were already on.
        Check(create, CKTCreateDlg::kGraphics)->setChecked(true);
        create.OnGraphics();
        dialog = &create;
    }
    Edit(*dialog, c.field)->setText(c.text);
    Button(*dialog, IDOK)->click();
    if (*c.message) {
        // Stops here when nothing was reported, since the next line reads the first text.
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], c.message);
        EXPECT_TRUE(dialog->isVisible());
        // A refused field gets the focus with its whole text selected, so that typing replaces the
        // wrong value.
        EXPECT_EQ(dialog->focusWidget(), Edit(*dialog, c.field));
        EXPECT_EQ(Edit(*dialog, c.field)->selectedText(), QString(c.text));
    } else {
        // The streamed text is evaluated only when the check fails, so an empty list is never
        // indexed.
        EXPECT_TRUE(messages.texts.empty()) << messages.texts[0];
        EXPECT_EQ(dialog->result(), IDOK);
    }
}

// The cases sit on the edges: 60000 passes as a port while 60001 and 0 do not. The width has no
// upper limit but must still be a number, so 99999 passes and an empty field fails. The idle limit
// applies to the minutes as typed: 501 minutes would be 30060 seconds, above 30000, and is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Fields, RangeTest,
    ::testing::Values(
        RangeCase{"PortZero", 0, CKTConnectDlg::kPort, "0", "Please enter an integer between 1 and 60000."},
        RangeCase{"PortAbove", 0, CKTConnectDlg::kPort, "60001", "Please enter an integer between 1 and 60000."},
        RangeCase{"PortEmpty", 0, CKTConnectDlg::kPort, "", "Please enter an integer."},
        RangeCase{"PortTop", 0, CKTConnectDlg::kPort, "60000", ""},
        RangeCase{"TimeoutZero", 0, CKTConnectDlg::kTimeout, "0", "Please enter an integer between 1 and 30000."},
        RangeCase{"TimeoutTop", 0, CKTConnectDlg::kTimeout, "30000", ""},
        RangeCase{"ProxyPort", 1, CKTProxyDlg::kPort, "60001", "Please enter an integer between 1 and 60000."},
        RangeCase{"CreateHeight", 2, CKTCreateDlg::kHeight, "30001", "Please enter an integer between 0 and 30000."},
        RangeCase{"CreateWidthUnchecked", 2, CKTCreateDlg::kWidth, "99999", ""},
        RangeCase{"CreateIdleAbove", 2, CKTCreateDlg::kIdle, "30001", "Please enter an integer between 0 and 30000."},
        RangeCase{"CreateIdleMinutesNotSeconds", 2, CKTCreateDlg::kIdle, "501", ""},
        RangeCase{"CreateWidthEmpty", 2, CKTCreateDlg::kWidth, "", "Please enter an integer."}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Connect, Proxy and Join

TEST_F(DialogTest, ConnectNeedsServerAndLoginAndStoresThemTrimmed) {
    CKTConnectDlg d;
    d.server = "  host  ";
    d.port = 3010;
    d.timeout = 5;
    Open(d);
    // The server is given but the login is still empty. Text of blanks alone counts as empty too,
    // as the next steps show for both fields.
    EXPECT_FALSE(Button(d, IDOK)->isEnabled());
    Edit(d, CKTConnectDlg::kLogin)->setText("   ");
    EXPECT_FALSE(Button(d, IDOK)->isEnabled());
    Edit(d, CKTConnectDlg::kLogin)->setText(" me");
    EXPECT_TRUE(Button(d, IDOK)->isEnabled());
    Edit(d, CKTConnectDlg::kServer)->setText(" ");
    EXPECT_FALSE(Button(d, IDOK)->isEnabled());
    Edit(d, CKTConnectDlg::kServer)->setText(" server.example ");
    Button(d, IDOK)->click();
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(d.server, "server.example");
    EXPECT_EQ(d.login, "me");
    // The trimmed text is written back into the field as well, not just into the member.
    EXPECT_EQ(Edit(d, CKTConnectDlg::kServer)->text(), "server.example");
    EXPECT_TRUE(messages.texts.empty());
}

class AnsweredConnectDlg : public CKTConnectDlg {
public:
    // Stands in for the user in the proxy dialog. It must be set before the dialog is asked for,
    // because calling an empty std::function throws.
    std::function<int(CKTProxyDlg&)> answer;
    std::vector<std::string> seen;

protected:
    // Replaces the modal run of the proxy dialog. It notes the values the connect dialog passed in
    // before the answer can change them, as in "old:80 off", and returns the answer's result as
    // the dialog's own.
    int RunProxyDialog(CKTProxyDlg& proxy) override {
        proxy.show();
        proxy.UpdateData(false);
        seen.push_back(proxy.proxyHost.toStdString() + ":" + std::to_string(proxy.proxyPort) +
                       (proxy.useProxy ? " on" : " off"));
        return answer(proxy);
    }
};

TEST_F(DialogTest, ProxyValuesComeBackOnlyOnOk) {
    AnsweredConnectDlg d;
    d.proxyHost = "old";
    d.proxyPort = 80;
    d.answer = [](CKTProxyDlg& p) {
        Edit(p, CKTProxyDlg::kHost)->setText("new");
        Edit(p, CKTProxyDlg::kPort)->setText("81");
        Check(p, CKTProxyDlg::kUseProxy)->setChecked(true);
        // The fields were edited but OK was not clicked, so the caller must see a cancel and keep
        // its old host.
        return IDCANCEL;
    };
    d.OnProxy();
    EXPECT_EQ(d.proxyHost, "old");
    d.answer = [](CKTProxyDlg& p) {
        Edit(p, CKTProxyDlg::kHost)->setText("new");
        Edit(p, CKTProxyDlg::kPort)->setText("81");
        Check(p, CKTProxyDlg::kUseProxy)->setChecked(true);
        // Clicking OK moves the field texts into the proxy's values, and its result then tells the
        // caller to take them over.
        Button(p, IDOK)->click();
        return p.result();
    };
    d.OnProxy();
    EXPECT_EQ(d.proxyHost, "new");
    EXPECT_EQ(d.proxyPort, 81);
    EXPECT_TRUE(d.useProxy);
    // The second run started from the old values again, so nothing typed in the cancelled one had
    // leaked into the connect dialog.
    EXPECT_EQ(d.seen, (std::vector<std::string>{"old:80 off", "old:80 off"}));
}

TEST_F(DialogTest, ProxyFieldsFollowTheBoxOnlyWhenClicked) {
    CKTProxyDlg p;
    p.proxyPort = 8080;
    Open(p);
    // Opening leaves them enabled whatever the box says.
    EXPECT_TRUE(Edit(p, CKTProxyDlg::kHost)->isEnabled());
    // The box starts off, so this click turns it on and leaves the fields enabled; the second
    // click turns it off and disables both.
    Check(p, CKTProxyDlg::kUseProxy)->click();
    EXPECT_TRUE(Edit(p, CKTProxyDlg::kPort)->isEnabled());
    Check(p, CKTProxyDlg::kUseProxy)->click();
    EXPECT_FALSE(Edit(p, CKTProxyDlg::kHost)->isEnabled());
    EXPECT_FALSE(Edit(p, CKTProxyDlg::kPort)->isEnabled());
}

TEST_F(DialogTest, JoinReturnsTheNameAsTypedAndItsOtherAnswers) {
    CKTJoinDlg d;
    d.captionText = "Delete";
    d.okText = "Delete";
    Open(d);
    EXPECT_EQ(d.windowTitle(), "Delete");
    EXPECT_EQ(Button(d, IDOK)->text(), "Delete");
    EXPECT_FALSE(Button(d, IDOK)->isEnabled());
    Edit(d, CKTJoinDlg::kName)->setText("  ");
    EXPECT_FALSE(Button(d, IDOK)->isEnabled());
    Edit(d, CKTJoinDlg::kName)->setText("  lobby ");
    Button(d, IDOK)->click();
    EXPECT_EQ(d.result(), IDOK);
    // Blanks are kept here, unlike in the connect dialog. They matter only for enabling OK, which
    // a name of blanks alone does not do.
    EXPECT_EQ(d.channelName, "  lobby ");

    CKTJoinDlg list;
    Open(list);
    EXPECT_EQ(list.windowTitle(), "Join");
    Button(list, CKTJoinDlg::kListButton)->click();
    // The list button ends the dialog with its own id as the result, which lets the caller tell it
    // from OK and Cancel.
    EXPECT_EQ(list.result(), CKTJoinDlg::kListButton);
}

// The whole connect path: dialog values into the link and the client,
// then a login through the proxy stand-in.
TEST_F(DialogTest, ConnectDialogValuesLogInThroughTheProxy) {
    LoopServer server;
    ProxyStandIn proxy(server.Port());
    RecordingSink sink;
    pClient client(&sink);
    ConnectLink link;
    link.serverHost = "127.0.0.1";
    link.serverPort = server.Port();
    // The link keeps milliseconds and the dialog shows seconds: LoadFrom turns 3000 into 3, and
    // StoreTo turns it back into 3000.
    link.timeout = 3000;
    client.SetNick("old");
    AnsweredConnectDlg d;
    d.LoadFrom(link, client);
    EXPECT_EQ(d.timeout, 3);
    EXPECT_EQ(d.login, "old");
    Open(d);
    Edit(d, CKTConnectDlg::kLogin)->setText("carol");
    Edit(d, CKTConnectDlg::kRealName)->setText("Carol C");
    Check(d, CKTConnectDlg::kReceiveText)->setChecked(true);
    static_cast<QRadioButton*>(d.GetDlgItem(CKTConnectDlg::kReadOnly))->setChecked(true);
    d.answer = [&](CKTProxyDlg& p) {
        Edit(p, CKTProxyDlg::kHost)->setText("127.0.0.1");
        Edit(p, CKTProxyDlg::kPort)->setText(QString::number(proxy.Port()));
        Check(p, CKTProxyDlg::kUseProxy)->setChecked(true);
        Button(p, IDOK)->click();
        return p.result();
    };
    Button(d, CKTConnectDlg::kProxyButton)->click();
    Button(d, IDOK)->click();
    ASSERT_EQ(d.result(), IDOK);
    // The link and the client take the dialog's values only in this step, so it belongs after OK
    // and before Connect.
    d.StoreTo(link, client);
    EXPECT_EQ(link.user, "carol");
    EXPECT_EQ(link.timeout, 3000);
    EXPECT_TRUE(client.IsReadOnly());
    EXPECT_TRUE(client.GetReceiveText());
    ASSERT_TRUE(client.GetUseProxy());

    ASSERT_TRUE(client.Connect(pServerAttr(link.serverHost, link.serverPort, link.timeout), nullptr, nullptr, nullptr));
    // Connect only starts the login; the events have to be pumped until the client reports that it
    // is connected.
    ASSERT_TRUE(PumpUntil({&client}, [&] { return client.CopyState().IsConnected(); }));
    EXPECT_EQ(proxy.ConnectionCount(), 1u);
    ASSERT_NE(server.SessionAt(0), nullptr);
    EXPECT_EQ(server.SessionAt(0)->Nick(), "carol");
    EXPECT_EQ(server.SessionAt(0)->User().GetRealName(), "Carol C");
}

// ---- Channels list

TEST(ChannelOrder, LettersBeforeDigitsBeforeOthersWithTheEndAsOther) {
    std::vector<std::string> names{"b", "A", "a1", "_x", "ab", "abc", "a", "9z", "B2"};
    // The sort must be stable because names differing only in case compare equal: "A" stays before
    // "a" as in the input. The end of a name ranks after letters and digits, so "abc" comes before
    // "ab" and "a1" before "A".
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CKTChannelsDlg::CompareNames(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"abc", "ab", "a1", "A", "a", "B2", "b", "9z", "_x"}));
    EXPECT_EQ(CKTChannelsDlg::CompareNames("Room", "room"), 0);
}

TEST(ChannelAttributes, TextOfEachAttributeInOrder) {
    // Each case alters a fresh description and gives the expected text. With nothing set there are
    // no brackets at all, a password is shown only as a word, and moderation hides the read-only
    // mark: both set give just "[Moderation]".
    struct Case {
        std::function<void(pChannelDesc&)> set;
        const char* text;
    } cases[] = {
        {[](pChannelDesc&) {}, ""},
        {[](pChannelDesc& d) { d.Graph = 1, d.Width = 640, d.Height = 480, d.Export2IRC = 1, d.AccessPassword = "***"; },
         "[640x480,IRC,Password]"},
        {[](pChannelDesc& d) { d.Demo = 1, d.ReadOnly = 1, d.SaveStatus = 1; }, "[Presentation,Read Only,Save Status]"},
        {[](pChannelDesc& d) { d.ReadOnly = 1, d.Moderated = 1; }, "[Moderation]"},
    };
    for (const Case& c : cases) {
        pChannelDesc desc;
        desc.Name = StringItem("x");
        c.set(desc);
        EXPECT_EQ(CKTChannelsDlg::AttributeText(pChannel(desc)), c.text);
    }
}

// Answers the password question and the Properties view.
class AnsweredChannelsDlg : public CKTChannelsDlg {
public:
    using CKTChannelsDlg::CKTChannelsDlg;
    // Returned for every password question until a test changes it; the typed text is handed over
    // only with IDOK.
    int answer = IDOK;
    QString typed;
    std::vector<std::string> asked;
    std::vector<std::string> properties;

protected:
    // Records the question as label, prompt and whether the field is shown, joined by bars, so a
    // test can compare the whole question as one string.
    int AskPassword(const QString& label, const QString& prompt, bool showField, QString& password) override {
        asked.push_back((label + "|" + prompt + (showField ? "|shown" : "|hidden")).toStdString());
        if (answer == IDOK) password = typed;
        return answer;
    }
    // Shows and fills the properties dialog without its modal loop, then records title, name,
    // whether the name can be edited and whether the OK button is visible. It returns IDCANCEL, so
    // the view ends without an accepted result.
    int RunProperties(CKTCreateDlg& d) override {
        d.show();
        struct Init : CKTCreateDlg {
            static void Run(CKTCreateDlg& x) { (x.*(&Init::OnInitDialog))(); }
        };
        Init::Run(d);
        properties.push_back(d.windowTitle().toStdString() + "|" + d.channelName.toStdString() + "|" +
                             (Edit(d, CKTCreateDlg::kName)->isEnabled() ? "editable" : "read-only") + "|" +
                             (Button(d, IDOK)->isVisible() ? "create" : "no-create"));
        return IDCANCEL;
    }
};

class ChannelsTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The four channels differ in what the tests look at: lobby has a size and one member,
        // secret an access password, the IRC export and two members but no size, ab and abc no
        // graphics, and abc an admin password.
        pChannelDesc lobby = ChannelNamed("lobby");
        lobby.Width = 640;
        lobby.Height = 480;
        lobby.Members.push_back(pChannelMember{StringItem("zed"), 0});
        pChannelDesc secret = ChannelNamed("secret", "pw");
        secret.Export2IRC = 1;
        for (const char* nick : {"yan", "xia"}) secret.Members.push_back(pChannelMember{StringItem(nick), 0});
        pChannelDesc ab = ChannelNamed("ab");
        ab.Graph = 0;
        pChannelDesc abc = ChannelNamed("abc");
        abc.Graph = 0;
        abc.AdminPassword = "adm";
        // The server gets copies, in an order that is not the sorted one, so a correct list proves
        // that the dialog sorts.
        for (auto* d : {&lobby, &secret, &ab, &abc}) server.channels.push_back(*d);
        client = std::make_unique<MemberClient>(&sink);
        client->SetNick("alice");
    }
    void TearDown() override {
        // The client goes first, while the server and the sink it was given still exist.
        client.reset();
        DialogTest::TearDown();
    }
    // Logged in (and joined when a channel is named), with the list fetched.
    void Enter(const char* channel) {
        ASSERT_TRUE(client->Connect(pServerAttr("127.0.0.1", server.Port(), 2000), nullptr, channel, nullptr));
        ASSERT_TRUE(Pump([&] { return channel ? client->CopyState().IsJoined() : client->CopyState().IsConnected(); }));
        // Earlier notifications are forgotten, so the wait below ends only on a list change that
        // arrives after this point.
        sink.Clear();
        client->RequestChannelList(nullptr);
        ASSERT_TRUE(Pump([&] { return sink.Count("OnChannelListChanged") > 0; }));
    }
    bool Pump(const std::function<bool()>& done) { return PumpUntil({client.get()}, done, 5000); }
    // Gives each row as the list stores it: name, user count and attributes, with a tab after
    // each.
    static QStringList Rows(const QListWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
        return rows;
    }
    void Select(CKTChannelsDlg& d, int row) { d.GetList()->setCurrentRow(row); }

    LoopServer server;
    RecordingSink sink;
    std::unique_ptr<MemberClient> client;
};

TEST_F(ChannelsTest, ListsByKindInTheirOrderWithCountsAndAttributes) {
    Enter("ab");
    // Kind 2 lists all four channels, kind 0 only secret and kind 1 the other three. A channel
    // without members has an empty count, one member reads "1 user", and secret shows 0x0 because
    // its size was never set.
    struct Case {
        int kind;
        QStringList rows;
    } cases[] = {
        {2, {"abc\t\t\t", "ab\t\t\t", "lobby\t1 user\t[640x480]\t", "secret\t2 users\t[0x0,IRC,Password]\t"}},
        {0, {"secret\t2 users\t[0x0,IRC,Password]\t"}},
        {1, {"abc\t\t\t", "ab\t\t\t", "lobby\t1 user\t[640x480]\t"}},
    };
    for (const Case& c : cases) {
        AnsweredChannelsDlg d(client.get(), false, c.kind);
        Open(d);
        EXPECT_EQ(Rows(d.GetList()), c.rows) << c.kind;
        ASSERT_EQ(d.GetTabStops().size(), 3u);
        EXPECT_LT(d.GetTabStops()[0], d.GetTabStops()[1]);
    }
    // The current channel "ab" is chosen, not "abc" that begins with it.
    AnsweredChannelsDlg d(client.get(), false, 2);
    Open(d);
    EXPECT_EQ(d.GetList()->currentRow(), 1);
    EXPECT_TRUE(Button(d, IDOK)->isEnabled());
    EXPECT_EQ(Button(d, IDOK)->text(), "&Join");
}

// Each column is drawn once, at its stop: a long name pushes the others right,
// and nothing of them may show in the gap before their stops.
TEST_F(ChannelsTest, RowsDrawEachColumnOnceAtItsStop) {
    // The long name pushes the first stop far to the right, leaving a wide gap after "lobby" in
    // which stray drawing would show.
    pChannelDesc wide = ChannelNamed("averyveryveryverylongchannelname");
    wide.Graph = 0;
    server.channels.push_back(wide);
    Enter("ab");
    AnsweredChannelsDlg d(client.get(), false, 2);
    Open(d);
    // Without a selection or current row, no highlight colours the image that is compared pixel by
    // pixel below.
    d.GetList()->clearSelection();
    d.GetList()->setCurrentRow(-1);
    const QStringList rows = Rows(d.GetList());
    // The row is looked up by its text because the added channel shifts the positions.
    const int lobby = static_cast<int>(rows.indexOf("lobby\t1 user\t[640x480]\t"));
    ASSERT_GE(lobby, 0) << rows.join('|').toStdString();
    QListWidget* list = d.GetList();
    const QImage image = list->viewport()->grab().toImage();
    const QRect row = list->visualItemRect(list->item(lobby));
    const QFontMetrics metrics(list->font());
    // The two pixels on each side of the measured width keep the name's own drawing out of the
    // gap.
    const int nameEnd = row.left() + 2 + metrics.horizontalAdvance("lobby") + 2;
    const int stop0 = row.left() + d.GetTabStops()[0];
    ASSERT_GT(stop0 - nameEnd, 40);
    // Sampled just before the first stop, inside the gap, and used as the reference colour for
    // both counts.
    const QRgb background = image.pixel(stop0 - 1, row.top() + 1);
    int ink = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = nameEnd; x < stop0; ++x) ink += image.pixel(x, y) != background;
    EXPECT_EQ(ink, 0);
    // And the count column is there, after its stop.
    int counted = 0;
    // Without this second count, a row that drew nothing beyond the name would pass as well.
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = stop0; x < row.left() + d.GetTabStops()[1]; ++x) counted += image.pixel(x, y) != background;
    EXPECT_GT(counted, 0);
}

TEST_F(ChannelsTest, OkWithoutSelectionDoesNothingAndPropertiesAreReadOnly) {
    Enter(nullptr);
    AnsweredChannelsDlg d(client.get(), false, 2);
    Open(d);
    // The client is logged in but in no channel, so there is nothing for the dialog to choose by
    // itself.
    ASSERT_EQ(d.GetList()->currentRow(), -1);
    EXPECT_FALSE(Button(d, IDOK)->isEnabled());
    EXPECT_FALSE(Button(d, CKTChannelsDlg::kProperties)->isEnabled());
    // Calls accept directly, since the disabled button would swallow a click. The call goes
    // through QDialog, where accept is public, and still reaches the dialog's own version.
    static_cast<QDialog&>(d).accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.asked.empty());
    Select(d, 2);
    Button(d, CKTChannelsDlg::kProperties)->click();
    EXPECT_EQ(d.properties, (std::vector<std::string>{"Properties|lobby|read-only|no-create"}));
}

TEST_F(ChannelsTest, JoinsWithAndWithoutTheChannelPassword) {
    Enter(nullptr);
    {
        AnsweredChannelsDlg d(client.get(), false, 2);
        Open(d);
        Select(d, 3);  // secret
        EXPECT_TRUE(d.SelectedHasPassword());
        // Cancelling the password question must leave the list open, so that the user can choose
        // again.
        d.answer = IDCANCEL;
        Button(d, IDOK)->click();
        EXPECT_TRUE(d.isVisible());
        d.answer = IDOK;
        d.typed = "pw";
        Button(d, IDOK)->click();
        EXPECT_EQ(d.result(), IDOK);
        // Both tries asked the same question, the cancelled one and the answered one.
        EXPECT_EQ(d.asked, (std::vector<std::string>(2, "Access password :|This channel has password.|shown")));
        ASSERT_TRUE(Pump([&] { return client->CopyState().IsJoined(); }));
        EXPECT_EQ(client->GetCurrentChannel()->GetName(), "secret");
    }
    // Leaves secret and waits until that is done, so that the join below starts from the same
    // state as the first.
    client->LeaveChannel();
    ASSERT_TRUE(Pump([&] { return !client->CopyState().IsJoined(); }));
    AnsweredChannelsDlg d(client.get(), false, 2);
    std::vector<std::string> joined;
    // With this callback set, the dialog hands over the name and password and leaves the joining
    // to it; in the first part, where it was not set, the dialog joined through the client itself.
    d.joinChannel = [&](const std::string& name, const std::string& password) {
        joined.push_back(name + "/" + password);
        return client->JoinChannel(name.c_str(), password.c_str()) != 0;
    };
    Open(d);
    Select(d, 2);  // lobby
    EXPECT_FALSE(d.SelectedHasPassword());
    Button(d, IDOK)->click();
    EXPECT_TRUE(d.asked.empty());
    // Nothing follows the slash: a channel without a password is joined with an empty one, and no
    // question is asked.
    EXPECT_EQ(joined, (std::vector<std::string>{"lobby/"}));
    ASSERT_TRUE(Pump([&] { return client->CopyState().IsJoined(); }));
    EXPECT_EQ(client->GetCurrentChannel()->GetName(), "lobby");
}

TEST_F(ChannelsTest, DeletesWithTheAdminPassword) {
    Enter(nullptr);
    // The second argument turns the list into the delete dialog, with its own title, button text
    // and password question.
    AnsweredChannelsDlg d(client.get(), true, 2);
    Open(d);
    EXPECT_EQ(d.windowTitle(), "Delete");
    EXPECT_EQ(Button(d, IDOK)->text(), "Delete");
    Select(d, 0);  // abc
    d.typed = "adm";
    Button(d, IDOK)->click();
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(d.asked, (std::vector<std::string>{"Admin password :|Are you sure you want to remove channel ?|shown"}));
    LoopServer::Session* session = server.SessionAt(0);
    ASSERT_TRUE(Pump([&] { return !session->ReceivedOf(0, DCHANNEL).empty(); }));
    // The decoded packet owns what the cast pointer refers to, so it has to stay alive until the
    // last check on it.
    auto packet = Decode(session->ReceivedOf(0, DCHANNEL).front());
    auto* del = dynamic_cast<pDelChannelPacket*>(packet.get());
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->GetChannel(), "abc");
    EXPECT_EQ(del->GetAdminPassword(), "adm");
    // The deletion shows in the client only after more events have been handled, hence another
    // wait.
    ASSERT_TRUE(Pump([&] { return client->FindChannel("abc") == nullptr; }));
}

TEST_F(ChannelsTest, DeletingTheOwnChannelWhilePrivilegedHidesThePassword) {
    Enter("ab");
    // A privileged user in the current channel is asked only to confirm. The question and label
    // stay the same, but the password field is hidden.
    client->SetPrivileged(true);
    AnsweredChannelsDlg d(client.get(), true, 2);
    Open(d);
    ASSERT_EQ(d.GetList()->currentRow(), 1);
    d.answer = IDCANCEL;
    Button(d, IDOK)->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.asked, (std::vector<std::string>{"Admin password :|Are you sure you want to remove channel ?|hidden"}));
}

// ---- Create

TEST_F(ChannelsTest, CreateSendsEveryOptionInTheRequest) {
    Enter(nullptr);
    CKTCreateDlg d;
    d.FillForCreate(*client, QSize(800, 600));
    Open(d);
    EXPECT_FALSE(Button(d, IDOK)->isEnabled());
    Edit(d, CKTCreateDlg::kName)->setText("  newroom ");
    Check(d, CKTCreateDlg::kText)->setChecked(true);
    // Whether the box starts on depends on how the dialog was filled. A click on a checked box
    // would switch graphics off, so it is clicked only when needed.
    if (!Check(d, CKTCreateDlg::kGraphics)->isChecked()) Check(d, CKTCreateDlg::kGraphics)->click();
    Edit(d, CKTCreateDlg::kWidth)->setText("320");
    Edit(d, CKTCreateDlg::kHeight)->setText("200");
    Check(d, CKTCreateDlg::kCursor)->setChecked(true);
    static_cast<QRadioButton*>(d.GetDlgItem(CKTCreateDlg::kReadOnly))->setChecked(true);
    // These are clicked, not just set, so that their handlers run; the access box, for instance,
    // enables the password field checked below.
    for (int id : {int(CKTCreateDlg::kExportIrc), int(CKTCreateDlg::kSaveStatus), int(CKTCreateDlg::kPresentation),
                   int(CKTCreateDlg::kIdleOn), int(CKTCreateDlg::kAccessOn), int(CKTCreateDlg::kAdminOn),
                   int(CKTCreateDlg::kUrlOn), int(CKTCreateDlg::kDescriptionOn)})
        Check(d, id)->click();
    EXPECT_TRUE(Edit(d, CKTCreateDlg::kAccess)->isEnabled());
    EXPECT_EQ(Edit(d, CKTCreateDlg::kAccess)->echoMode(), QLineEdit::Password);
    Edit(d, CKTCreateDlg::kIdle)->setText("15");
    Edit(d, CKTCreateDlg::kAccess)->setText("in");
    Edit(d, CKTCreateDlg::kAdmin)->setText("boss");
    Edit(d, CKTCreateDlg::kUrl)->setText("http://x.example/");
    static_cast<QPlainTextEdit*>(d.GetDlgItem(CKTCreateDlg::kDescription))->setPlainText("about");
    Button(d, IDOK)->click();
    ASSERT_EQ(d.result(), IDOK);
    EXPECT_EQ(d.CreateChannel(*client), 1);

    LoopServer::Session* session = server.SessionAt(0);
    ASSERT_TRUE(Pump([&] { return !session->ReceivedOf(0, NCHANNEL).empty(); }));
    auto packet = Decode(session->ReceivedOf(0, NCHANNEL).front());
    auto* created = dynamic_cast<pNewChannelPacket*>(packet.get());
    ASSERT_NE(created, nullptr);
    const ChannelAttributes& a = created->GetAttributes();
    // The blanks typed around the name are gone in the request, unlike in the join dialog.
    EXPECT_EQ(created->GetChannel(), "newroom");
    EXPECT_EQ(a.Width, 320);
    EXPECT_EQ(a.Height, 200);
    EXPECT_EQ(std::vector<int>({a.Graph, a.Txt, a.Cursors, a.ReadOnly, a.SaveStatus, a.Demo, a.Export2IRC, a.Moderated}),
              std::vector<int>({1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(a.AccessPassword, "in");
    EXPECT_EQ(a.AdminPassword, "boss");
    // The field takes minutes and the request carries seconds: 15 becomes 900.
    EXPECT_EQ(a.MaxIdle, 15 * 60);
    EXPECT_EQ(a.URL, "http://x.example/");
    EXPECT_EQ(a.PlainText, "about");
}

TEST_F(DialogTest, CreateGraphicsAndModerationRules) {
    CKTCreateDlg d;
    d.channelName = "r";
    // Turning graphics on again takes the size from here, since turning it off overwrites the
    // width field with 0.
    d.savedSize = QSize(640, 480);
    d.width = 640;
    d.height = 480;
    d.graphics = true;
    d.cursor = true;
    d.accessMode = 0;
    Open(d);
    Check(d, CKTCreateDlg::kGraphics)->click();  // off
    EXPECT_EQ(Edit(d, CKTCreateDlg::kWidth)->text(), "0");
    EXPECT_FALSE(Check(d, CKTCreateDlg::kCursor)->isChecked());
    EXPECT_FALSE(Edit(d, CKTCreateDlg::kHeight)->isEnabled());
    Check(d, CKTCreateDlg::kGraphics)->click();  // on again
    EXPECT_EQ(Edit(d, CKTCreateDlg::kWidth)->text(), "640");
    EXPECT_EQ(Edit(d, CKTCreateDlg::kHeight)->text(), "480");
    // The cursor box was cleared along with graphics and comes back with it, in the state it had
    // before.
    EXPECT_TRUE(Check(d, CKTCreateDlg::kCursor)->isChecked());
    Check(d, CKTCreateDlg::kGraphics)->click();  // off for good
    Check(d, CKTCreateDlg::kModeration)->click();
    auto* readWrite = static_cast<QRadioButton*>(d.GetDlgItem(CKTCreateDlg::kReadWrite));
    // Moderation rules out read-write access. The dialog started with mode 0, and after OK the
    // mode is 1.
    EXPECT_FALSE(readWrite->isEnabled());
    // Off boxes empty their texts.
    Edit(d, CKTCreateDlg::kAccess)->setText("left");
    Button(d, IDOK)->click();
    ASSERT_EQ(d.result(), IDOK);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.height, 0);
    EXPECT_FALSE(d.cursor);
    EXPECT_EQ(d.accessMode, 1);
    EXPECT_TRUE(d.accessPassword.isEmpty());
    EXPECT_EQ(d.idleTime, 0);
}

}  // namespace
