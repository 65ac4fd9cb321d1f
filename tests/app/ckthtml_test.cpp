/*
 * Tests the shared browser pane first with a stub that records what it is told to load, then on
 * X11 with the real engine. There, two members sit in one channel, and a page opened by one
 * travels through the server to the other's document and pane. Pages come from a small web server
 * inside the test process. Server, members and browsers all advance while events are pumped, so
 * the tests wait on conditions rather than check straight after a call.
 */
#include "app/ckthtml.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QStackedLayout>
#include <QWindow>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/base/urlview.h"
#include "platform/browser/webbrowser.h"
#include "platform/screen/screenaccess.h"
#include "protocol/client/pclient.h"
#include "tests/app/app_environment.h"
#include "app/ktdoc.h"
#include "tests/support/app/docfixture.h"

namespace {

// The engine's process-wide settings go in before the application object.
const std::string kBrowserNotice = plat::PrepareWebBrowser();

// Stands in for the engine: it keeps the addresses it is given and reports no location and no load
// in progress, so a test sees exactly what the pane asked for.
class StubBrowser : public plat::WebBrowser {
public:
    QWidget* GetWidget() const override { return widget_.get(); }
    void Navigate(const std::string& address) override { loads.push_back(address); }
    std::string GetLocation() const override { return {}; }
    void GoBack() override {}
    void GoForward() override {}
    void Refresh() override {}
    void Stop() override {}
    bool IsBusy() const override { return false; }
    void Print() override {}
    std::vector<std::string> loads;

private:
    // GetWidget hands out a plain pointer to this widget, which the stub goes on owning.
    std::unique_ptr<QWidget> widget_ = std::make_unique<QWidget>();
};

TEST(CollaborationPane, MadeOnlyWithABrowser) {
    std::unique_ptr<CKTHtml> pane = CKTHtml::Create(nullptr, nullptr, std::make_unique<StubBrowser>());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetDocument(), nullptr);
    // This branch needs a build or system without the embedded browser; elsewhere it is passed
    // over.
    if (!plat::HasWebBrowser()) {
        // Without the embedded browser the frame opens addresses outside.
        EXPECT_EQ(CKTHtml::Create(nullptr, nullptr), nullptr);
        AppHooks hooks;
        hooks.hasMainWindow = [] { return true; };
        std::vector<std::vector<std::string>> spawned;
        // Takes the place of starting a process: it records the argument list and reports success,
        // so no outside browser opens during the test.
        hooks.spawn = [&](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            return true;
        };
        InstallAppHooks(std::move(hooks));
        EXPECT_TRUE(urlView().Open("http://example.invalid/"));
        // The spawn hook holds a reference to the local list, so it has to be gone before this
        // block ends.
        RemoveAppHooks();
        EXPECT_EQ(spawned, (std::vector<std::vector<std::string>>{{"xdg-open", "http://example.invalid/"}}));
    }
}

TEST(CollaborationPane, TheDocumentLoadsOnlyWebPagesFromMembers) {
    CKTDoc doc;
    auto browser = std::make_unique<StubBrowser>();
    // Taken before ownership moves into the pane, and used only inside the block where the pane is
    // alive.
    StubBrowser* b = browser.get();
    {
        std::unique_ptr<CKTHtml> pane = CKTHtml::Create(&doc, nullptr, std::move(browser));
        ASSERT_EQ(doc.GetHtmlView(), pane.get());
        // The scheme decides what is loaded, whatever its case: "HTTPS" passes as "http" does,
        // while script, file and mail addresses do not reach the browser.
        for (const char* address : {"http://example.invalid/a", "javascript:alert(1)", "file:///etc/passwd",
                                    "HTTPS://example.invalid/b", "mailto:someone@example.invalid"})
            doc.OnRemoteUrl(nullptr, address);
        EXPECT_EQ(b->loads, (std::vector<std::string>{"http://example.invalid/a", "HTTPS://example.invalid/b"}));
        // All five addresses are kept, newest first, including the three that were not loaded.
        EXPECT_EQ(pane->GetHistory(),
                  (std::vector<std::string>{"mailto:someone@example.invalid", "HTTPS://example.invalid/b",
                                            "file:///etc/passwd", "javascript:alert(1)", "http://example.invalid/a"}));
    }
    // The pane must take itself out of the document when it is destroyed, or the document would
    // keep a dangling pointer.
    EXPECT_EQ(doc.GetHtmlView(), nullptr);
}

// A tiny web server: every path is a page naming itself; "/slow" is never
// answered, so its load stays busy.
class PageServer {
public:
    PageServer() {
        // No port is given, so the system picks a free one and parallel test runs do not collide;
        // Url() reads it back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // The socket is also the context object, so the connection goes away with it and
                // Answer is not called for a deleted socket.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Answer(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    // Counts complete requests, those for "/slow" and "/favicon.ico" included, so tests compare it
    // with an earlier value or with zero, not with an exact number of pages.
    int requests = 0;

private:
    void Answer(QTcpSocket* s) {
        // A request may arrive in several pieces, so the bytes are gathered per socket until the
        // blank line that ends the headers.
        QByteArray& in = pending_[s];
        in += s->readAll();
        if (!in.contains("\r\n\r\n")) return;
        // The request line reads like "GET /first HTTP/1.1"; split at the spaces, its element 1 is
        // "/first".
        const QByteArray path = in.split(' ').value(1);
        ++requests;
        // Counted first, so a test can tell that the request arrived, then left open without a
        // reply.
        if (path == "/slow") return;
        const QByteArray body = path == "/favicon.ico" ? QByteArray()
                                                       : "<html><head><title>" + path + "</title></head><body>" + path +
                                                             "</body></html>";
        const QByteArray status = body.isEmpty() ? "404 Not Found" : "200 OK";
        s->write("HTTP/1.0 " + status + "\r\nContent-Type: text/html\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

// alice and bob, each a document with its pane, in the loopback server's
// "lobby".
class X11Browser : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here also skips the test body. TearDown still runs and finds empty pointers,
        // which reset() accepts.
        if (!ktest::OnX11() || !plat::HasWebBrowser()) GTEST_SKIP() << "needs X11 and the embedded browser";
        server_.channels.push_back(doctest::Channel("lobby"));
        alice_ = std::make_unique<doctest::Peer>("alice", false);
        bob_ = std::make_unique<doctest::Peer>("bob", false);
        ASSERT_TRUE(alice_->Login(server_, "lobby"));
        ASSERT_TRUE(bob_->Login(server_, "lobby"));
        // Each side points at the fixture's own pointer, so the pane made in the loop outlives it.
        for (auto [peer, side] : {std::pair{alice_.get(), &alicePane_}, std::pair{bob_.get(), &bobPane_}}) {
            *side = CKTHtml::Create(peer->doc.get(), nullptr);
            ASSERT_NE(*side, nullptr);
            (*side)->resize(320, 240);
            (*side)->show();
        }
    }
    void TearDown() override {
        // The panes go first: each was made with a pointer to its member's document, which the
        // peer holds, and clears itself from that document on the way out.
        alicePane_.reset();
        bobPane_.reset();
        alice_.reset();
        bob_.reset();
    }
    // Both documents work while the browsers load, until `done` or 20 s.
    bool Pump(const std::function<bool()>& done, int ms = 20000) {
        return doctest::Peer::Pump({alice_.get(), bob_.get()}, done, ms);
    }
    // Addresses a member's document was told of.
    static int UrlsHeard(const doctest::Peer& peer) {
        // Finding the prefix at position 0 makes this a "starts with" test on the peer's log.
        return static_cast<int>(std::count_if(peer.log.begin(), peer.log.end(),
                                               [](const std::string& line) { return line.rfind("MarkActivity(1", 0) == 0; }));
    }

    LoopServer server_;
    PageServer pages_;
    std::unique_ptr<doctest::Peer> alice_, bob_;
    std::unique_ptr<CKTHtml> alicePane_, bobPane_;
};

TEST_F(X11Browser, APageOneMemberOpensIsFollowedByTheOther) {
    if (!kBrowserNotice.empty()) std::printf("%s\n", kBrowserNotice.c_str());
    const std::string page = pages_.Url("/first");
    alicePane_->NavigateTo(page);
    // Waits for the address bob has sent on, not just the one he shows, because the echo checked
    // below starts there.
    ASSERT_TRUE(Pump([&] { return bobPane_->GetLastSentUrl() == page; })) << bobPane_->GetUrl();
    EXPECT_EQ(bobPane_->GetUrl(), page);
    EXPECT_EQ(bobPane_->GetHistory(), std::vector<std::string>{page});
    EXPECT_EQ(bobPane_->GetAddressBox()->lineEdit()->text().toStdString(), page);

    // Each sends the page on once; the echo ends at the member who began.
    ASSERT_TRUE(Pump([&] { return UrlsHeard(*alice_) == 1; }));
    // The condition is never true, so this simply runs events for 1.5 s, time enough for a page
    // sent round in circles to show up as a second count.
    Pump([] { return false; }, 1500);
    EXPECT_EQ(UrlsHeard(*alice_), 1);
    EXPECT_EQ(UrlsHeard(*bob_), 1);

    // Completion from the history in the real address box.
    QLineEdit* edit = bobPane_->GetAddressBox()->lineEdit();
    edit->clear();
    edit->insert("h");
    EXPECT_EQ(edit->text().toStdString(), page);
    // The typed "h" stays unselected and the completed rest is selected, so further typing
    // replaces the suggestion.
    EXPECT_EQ(edit->selectedText().toStdString(), page.substr(1));
}

TEST_F(X11Browser, AnAddressThatIsNoWebPageIsOfferedNotLoaded) {
    const std::string page = pages_.Url("/start");
    bobPane_->Navigate(page);
    // alice follows, and her echo comes back once.
    ASSERT_TRUE(Pump([&] { return UrlsHeard(*bob_) == 1 && alicePane_->GetLastSentUrl() == page; }));
    Pump([] { return false; }, 500);
    // Taken after the pause, so that late requests belonging to the start page are not blamed on
    // the addresses sent next.
    const int before = pages_.requests;
    // Sent through alice's client rather than her pane, so that bob's side has to do the
    // filtering.
    for (const char* address : {"javascript:alert(1)", "file:///etc/passwd"}) alice_->Client().SendUrl(address);
    // One echo of the start page plus these two makes three.
    ASSERT_TRUE(Pump([&] { return UrlsHeard(*bob_) == 3; }));
    Pump([] { return false; }, 1000);
    EXPECT_EQ(bobPane_->GetUrl(), page);
    EXPECT_EQ(pages_.requests, before);
    EXPECT_EQ(bobPane_->GetHistory(), (std::vector<std::string>{"file:///etc/passwd", "javascript:alert(1)", page}));
}

TEST_F(X11Browser, StopEndsALoadInProgress) {
    EXPECT_FALSE(bobPane_->IsCommandEnabled(KTCHtml::ID_BROWSER_STOP));
    bobPane_->Navigate(pages_.Url("/slow"));
    // Busy alone could be true before anything was sent; the request count shows that the load
    // really reached the server and hangs there.
    ASSERT_TRUE(Pump([&] { return bobPane_->GetBrowser().IsBusy() && pages_.requests > 0; }));
    EXPECT_TRUE(bobPane_->IsCommandEnabled(KTCHtml::ID_BROWSER_STOP));
    bobPane_->OnCommand(KTCHtml::ID_BROWSER_STOP);
    EXPECT_TRUE(Pump([&] { return !bobPane_->GetBrowser().IsBusy(); }));
    EXPECT_FALSE(bobPane_->IsCommandEnabled(KTCHtml::ID_BROWSER_STOP));
}

// The engine is made only once its pane is shown or loads a page, so a
// start-up without the collaboration pane does not pay for it; until then
// the browser answers as a fresh engine does.
TEST_F(X11Browser, TheEngineStartsOnlyWhenShownOrLoading) {
    // Looks through all descendants and compares the class name as text, so the test needs no
    // header of the web engine.
    auto engines = [](const QWidget& pane) {
        int n = 0;
        for (const QWidget* w : pane.findChildren<QWidget*>())
            if (!std::strcmp(w->metaObject()->className(), "QWebEngineView")) ++n;
        return n;
    };
    // SetUp has shown this pane, which proves that the count can find an engine at all.
    EXPECT_EQ(engines(*alicePane_), 1);
    std::unique_ptr<CKTHtml> shown = CKTHtml::Create(nullptr, nullptr);
    std::unique_ptr<CKTHtml> loading = CKTHtml::Create(nullptr, nullptr);
    ASSERT_TRUE(shown && loading);
    // None of these calls may bring the engine to life, and the answers must be those of a browser
    // with no page.
    for (CKTHtml* pane : {shown.get(), loading.get()}) {
        plat::WebBrowser& browser = pane->GetBrowser();
        browser.GoBack();
        browser.GoForward();
        browser.Refresh();
        browser.Stop();
        EXPECT_EQ(browser.GetLocation(), "");
        EXPECT_FALSE(browser.IsBusy());
        EXPECT_EQ(engines(*pane), 0);
    }
    shown->resize(320, 240);
    shown->show();
    // Checked without pumping: showing the pane has to make the engine at once.
    EXPECT_EQ(engines(*shown), 1);
    EXPECT_EQ(shown->GetBrowser().GetLocation(), "");

    const std::string page = pages_.Url("/hidden");
    const int before = pages_.requests;
    loading->GetBrowser().Navigate(page);
    EXPECT_EQ(engines(*loading), 1);
    // Not being busy also holds before the load begins, so the new request is asked for as well.
    EXPECT_TRUE(Pump([&] { return pages_.requests > before && !loading->GetBrowser().IsBusy(); }));
    EXPECT_EQ(loading->GetBrowser().GetLocation(), page);
    EXPECT_FALSE(loading->isVisible());
}

}  // namespace

// The first page view makes Qt build the window again; one the user moved
// must not jump back to where new windows go.
TEST_F(X11Browser, AMovedWindowStaysWhereItIsWhenTheFirstPageShows) {
    QWidget window;
    auto* pages = new QStackedLayout(&window);
    // An empty page takes index 0, which keeps the browser pane hidden until the index changes
    // below.
    pages->addWidget(new QWidget);
    std::unique_ptr<CKTHtml> made = CKTHtml::Create(nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    // The window owns it from here.
    CKTHtml* pane = made.release();
    pages->addWidget(pane);
    window.resize(300, 200);
    window.show();
    // The window must be on screen first, or the move would count as its initial placement.
    ASSERT_TRUE(Pump([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5000));
    // As a user drags it: the window system's move, not the program's.
    const QPoint place(150, 70);
    window.windowHandle()->setFramePosition(place);
    // Waits until Qt has heard of the move; otherwise a rebuilt window could take an older
    // position.
    ASSERT_TRUE(Pump([&] { return window.pos() == place; }, 5000));
    const WId first = window.winId();
    pages->setCurrentIndex(1);
    pane->NavigateTo(pages_.Url("/first"));
    // A new window id shows that the window was built again. The result is not asserted, since
    // keeping the old window is just as good; the position must hold either way.
    Pump([&] { return window.winId() != first; }, 10000);
    Pump([] { return false; }, 500);
    std::unique_ptr<ScreenAccess> screen = CreateScreenAccess();
    // Asks the window system where the window is, since Qt's own record could still hold the
    // wanted place after a jump.
    const QRect now = screen->WindowRect(static_cast<ScreenAccess::WindowId>(window.winId()));
    EXPECT_EQ(now.x(), place.x());
    EXPECT_EQ(now.y(), place.y());
}
