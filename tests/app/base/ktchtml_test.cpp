/*
 * Tests the browser pane against a fake browser, which logs the loads and commands it is asked for
 * and raises the page and progress events on demand. Key events go straight to the address box or
 * its line edit, so the pane's own handling of typing, Enter and completion runs. Results are read
 * from the fake's logs, from the pane's history and field, and from the addresses the derived pane
 * records instead of sending. The progress test also sets the status bar target, which outlives a
 * single test and has to be reset.
 */
#include "app/base/ktchtml.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <string>
#include <vector>

#include "app/base/progressbox.h"
#include "tests/support/widget_environment.h"

namespace {

// Records what the pane asks of its browser.
class FakeBrowser : public plat::WebBrowser {
public:
    explicit FakeBrowser(QWidget* parent) : widget_(new QWidget(parent)) {}
    QWidget* GetWidget() const override { return widget_; }
    void Navigate(const std::string& address) override { loads.push_back(address); }
    std::string GetLocation() const override { return location; }
    void GoBack() override { calls.push_back("back"); }
    void GoForward() override { calls.push_back("forward"); }
    void Refresh() override { calls.push_back("refresh"); }
    void Stop() override {
        calls.push_back("stop");
        busy = false;
    }
    bool IsBusy() const override { return busy; }
    void Print() override { calls.push_back("print"); }
    // The page at `address` has loaded.
    void Complete(const std::string& address) {
        // The location changes before the event is raised, so a handler that calls GetLocation
        // already sees the new page.
        location = address;
        if (events_.documentComplete) events_.documentComplete(address);
    }
    void Progress(int progress, int maximum) { events_.progress(progress, maximum); }

    std::vector<std::string> loads, calls;
    std::string location;
    bool busy = false;

private:
    QWidget* widget_;
};

// Makes the pane concrete without a document or a client: both getters return null, and the two
// send hooks only record that they were called.
class TestHtml : public KTCHtml {
public:
    explicit TestHtml(FakeBrowser*& browser) : KTCHtml(Make(browser), nullptr) {}
    KTCDocument* GetDocument() const override { return nullptr; }
    void OnUrlSent() override { ++sentNotices; }
    void SendUrl(const std::string& address) override { sent.push_back(address); }

    std::vector<std::string> sent;
    int sentNotices = 0;

protected:
    pClient* GetClient() const override { return nullptr; }

private:
    // Keeps a raw pointer to the fake before ownership passes to the pane. The pointer is good
    // only while the pane holds its browser.
    static std::unique_ptr<plat::WebBrowser> Make(FakeBrowser*& browser) {
        auto b = std::make_unique<FakeBrowser>(nullptr);
        browser = b.get();
        return b;
    }
};

class HtmlTest : public ::testing::Test {
protected:
    HtmlTest() : html_(browser_) {}
    void SetUp() override {
        // The text before the last change is one for the whole program.
        Edit()->setText("-");
        // Clearing an already empty field would signal no change. Going from "-" to empty forces
        // one, so each test starts with the empty text as the last one seen.
        Edit()->clear();
        Edit()->setFocus();
    }
    QLineEdit* Edit() const { return html_.GetAddressBox()->lineEdit(); }
    // sendEvent delivers the key before it returns, so the field can be checked on the next line
    // without running an event loop.
    void Key(int key, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(Edit(), &press);
    }
    void Type(const QString& text) {
        // For 'h' the key is Key_A + 7, which is Key_H. Characters that are not letters go out as
        // Key_Period, but the event's text still carries the real character, and that is what the
        // field inserts.
        for (QChar c : text) Key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Period, QString(c));
    }

    // Must stay declared before html_. Members are initialised in this order, so after a swap the
    // null here would overwrite the pointer that Make had stored.
    FakeBrowser* browser_ = nullptr;
    TestHtml html_;
};

TEST_F(HtmlTest, AddressBoxIsHiddenUntilTheFrameTakesIt) {
    QComboBox* box = html_.GetAddressBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "45004");
    EXPECT_TRUE(box->isEditable());
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(box->size(), QSize(200, 120));
}

TEST_F(HtmlTest, HistoryKeepsTwentyNewestWithoutCaseDuplicates) {
    html_.NavigateTo("http://a.invalid/");
    html_.NavigateTo("http://b.invalid/");
    // Differs from the first address only in letter case, so the old entry goes and the new
    // spelling takes the front. The page is still loaded, which makes three loads for two entries.
    html_.NavigateTo("HTTP://A.invalid/");
    EXPECT_EQ(html_.GetHistory(), (std::vector<std::string>{"HTTP://A.invalid/", "http://b.invalid/"}));
    EXPECT_EQ(browser_->loads.size(), 3u);

    // Twenty new addresses push out both older ones, leaving n19 at the front and n0 at the back.
    for (int i = 0; i < 20; ++i) html_.NavigateTo("http://n" + std::to_string(i) + ".invalid/");
    const std::vector<std::string> history = html_.GetHistory();
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "http://n19.invalid/");
    EXPECT_EQ(history.back(), "http://n0.invalid/");

    // What the user typed stays in the field while the list changes.
    Edit()->setText("typed");
    html_.AddToHistory("http://later.invalid/");
    EXPECT_EQ(Edit()->text(), "typed");
    // The list now runs from "later" through n19 down to n1, as n0 fell off the end. The prefix
    // fits n19 to n10 and n1, and the newest match wins.
    EXPECT_EQ(html_.FindInHistory("http://n1"), "http://n19.invalid/");
    // The search minds letter case although the duplicate check does not. An empty string means no
    // match.
    EXPECT_EQ(html_.FindInHistory("HTTP://n1"), "");
}

TEST_F(HtmlTest, ChoosingFromTheListLoadsWithoutMovingAndEnterLoadsWithHistory) {
    html_.AddToHistory("http://one.invalid/");
    html_.AddToHistory("http://two.invalid/");
    QComboBox* box = html_.GetAddressBox();
    // Index 1 is the older address, because the newest stands at 0. Loading it from the list must
    // leave the order as it was.
    emit box->activated(1);
    EXPECT_EQ(browser_->loads, std::vector<std::string>{"http://one.invalid/"});
    EXPECT_EQ(html_.GetHistory().front(), "http://two.invalid/");

    Edit()->setText("http://three.invalid/");
    Key(Qt::Key_Return);
    EXPECT_EQ(browser_->loads.back(), "http://three.invalid/");
    EXPECT_EQ(html_.GetHistory().front(), "http://three.invalid/");

    // From the keyboard the key reaches the box, not its field.
    Edit()->setText("http://four.invalid/");
    // Sent to the box itself instead of its line edit; the result has to be the same as for Enter
    // in the field.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
    EXPECT_EQ(browser_->loads.back(), "http://four.invalid/");
    EXPECT_EQ(html_.GetHistory().front(), "http://four.invalid/");
}

TEST_F(HtmlTest, TypingCompletesFromHistoryAndDeletingNeverDoes) {
    html_.AddToHistory("http://example.invalid/page");
    Type("h");
    EXPECT_EQ(Edit()->text(), "http://example.invalid/page");
    // Only the "h" counts as typed. The completed rest is selected with the cursor at the end, so
    // the next key replaces it.
    EXPECT_EQ(Edit()->selectionStart(), 1);
    EXPECT_EQ(Edit()->selectedText(), "ttp://example.invalid/page");
    EXPECT_EQ(Edit()->cursorPosition(), Edit()->text().size());

    Type("t");  // replaces the selection, completes again
    EXPECT_EQ(Edit()->text(), "http://example.invalid/page");
    EXPECT_EQ(Edit()->selectionStart(), 2);

    // The selection starts at 2, so deleting it leaves "ht". That is still a prefix of the stored
    // address, and completing it again here would make deleting impossible.
    Key(Qt::Key_Backspace);  // removes the completed part only
    EXPECT_EQ(Edit()->text(), "ht");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Edit()->text(), "h");
    Type("x");
    EXPECT_EQ(Edit()->text(), "hx");

    // Letter case counts.
    Edit()->clear();
    Type("H");
    EXPECT_EQ(Edit()->text(), "H");
}

TEST_F(HtmlTest, AFinishedPageIsSentOnceUntilTheAddressChanges) {
    // This longer address begins with the one that finishes next, so the field would grow to it if
    // setting the page's address were treated like typing.
    html_.AddToHistory("http://site.invalid/page/more");
    browser_->Complete("http://site.invalid/page");
    EXPECT_EQ(html_.sent, std::vector<std::string>{"http://site.invalid/page"});
    EXPECT_EQ(html_.sentNotices, 1);
    // The field shows the page, not a completion of it.
    EXPECT_EQ(Edit()->text(), "http://site.invalid/page");
    EXPECT_EQ(html_.GetLastSentUrl(), "http://site.invalid/page");

    // The same address as the last one sent, so neither the address nor a second notice goes out.
    browser_->Complete("http://site.invalid/page");  // reloaded
    EXPECT_EQ(html_.sent.size(), 1u);
    browser_->Complete("http://site.invalid/other");
    EXPECT_EQ(html_.sent.back(), "http://site.invalid/other");
    EXPECT_EQ(html_.sentNotices, 2);
}

TEST_F(HtmlTest, BrowserCommandsAndTheirEnabling) {
    using H = KTCHtml;
    EXPECT_FALSE(html_.IsCommandEnabled(H::ID_BROWSER_STOP));
    for (int id : {H::ID_BROWSER_BACK, H::ID_BROWSER_FORWARD, H::ID_BROWSER_REFRESH, H::ID_BROWSER_PRINT})
        EXPECT_TRUE(html_.IsCommandEnabled(id)) << id;
    // A disabled command must not reach the browser, even when it is invoked directly.
    html_.OnCommand(H::ID_BROWSER_STOP);
    EXPECT_TRUE(browser_->calls.empty());

    browser_->busy = true;
    EXPECT_TRUE(html_.IsCommandEnabled(H::ID_BROWSER_STOP));
    for (int id : {H::ID_BROWSER_BACK, H::ID_BROWSER_FORWARD, H::ID_BROWSER_REFRESH, H::ID_BROWSER_STOP,
                   H::ID_BROWSER_PRINT})
        EXPECT_TRUE(html_.OnCommand(id));
    EXPECT_EQ(browser_->calls, (std::vector<std::string>{"back", "forward", "refresh", "stop", "print"}));

    html_.setEnabled(false);
    // The fake's Stop cleared this flag. It is set again so that the refusal of Stop below comes
    // from the disabled pane and not from an idle browser.
    browser_->busy = true;
    for (int id : {H::ID_BROWSER_BACK, H::ID_BROWSER_FORWARD, H::ID_BROWSER_REFRESH, H::ID_BROWSER_STOP})
        EXPECT_FALSE(html_.IsCommandEnabled(id)) << id;
    EXPECT_TRUE(html_.IsCommandEnabled(H::ID_BROWSER_PRINT));
    EXPECT_FALSE(html_.OnCommand(1));
}

TEST_F(HtmlTest, ProgressGoesToTheStatusGauge) {
    std::vector<int> gauge;
    SetStatusBarTarget([&](int percent) { gauge.push_back(percent); }, nullptr);
    // A maximum of 0 gives 0 percent, with no division by it. A progress of -1 gives 100, and 13
    // of 40 is 32.5, cut to 32.
    browser_->Progress(5, 0);
    browser_->Progress(-1, 40);
    browser_->Progress(13, 40);
    // The target refers to the local vector, so it has to be taken back before the test returns.
    SetStatusBarTarget(nullptr, nullptr);
    EXPECT_EQ(gauge, (std::vector<int>{0, 100, 32}));
}

}  // namespace
