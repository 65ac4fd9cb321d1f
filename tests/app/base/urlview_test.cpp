/*
 * Tests the list of external browsers that opens web addresses. The installed hooks record each
 * command line instead of starting a program, so the tests can check which browser was tried and
 * with which arguments. Entries are tried from the front until one starts.
 */
#include "app/base/urlview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/apphooks.h"

namespace {

// A browser whose name is also the program it starts, so the name turns up as the first recorded
// argument.
class NamedDefault : public urlBrowser {
public:
    NamedDefault(std::string name, bool isDefault) : urlBrowser(std::move(name)), default_(isDefault) {}
    bool IsDefault() const override { return default_; }

private:
    bool default_;
};

class ExternalBrowsers : public ::testing::Test {
protected:
    void Install(bool mainWindow) {
        AppHooks hooks;
        hooks.applicationName = "Kestrova";
        hooks.hasMainWindow = [mainWindow] { return mainWindow; };
        hooks.spawn = [this](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            // Only the program "broken" fails to start.
            return argv[0] != "broken";
        };
        InstallAppHooks(std::move(hooks));
    }
    // The spawn hook captures the fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { RemoveAppHooks(); }

    std::vector<std::vector<std::string>> spawned;
};

TEST_F(ExternalBrowsers, TheDesktopBrowserGetsTheAddressAsOneArgument) {
    Install(true);
    urlView view;
    ASSERT_EQ(view.GetCount(), 1);
    EXPECT_STREQ(view.GetAt(0)->GetRuntimeClassName(), "urlDesktop");
    EXPECT_TRUE(view.Open("http://example.invalid/a b?c=1&d"));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", "http://example.invalid/a b?c=1&d"}));
    // Never an option to the opener.
    EXPECT_FALSE(view.Open("--help"));
}

TEST_F(ExternalBrowsers, WithoutAMainWindowNothingStarts) {
    Install(false);
    urlView view;
    EXPECT_FALSE(view.Open("http://example.invalid/"));
    EXPECT_TRUE(spawned.empty());
    EXPECT_FALSE(urlBrowser("").Open("http://example.invalid/"));
}

TEST_F(ExternalBrowsers, TheDefaultGoesFirstAndTheNextIsTriedOnFailure) {
    Install(true);
    urlView view;
    std::unique_ptr<urlBrowser> desktop = view.RemoveAt(0);
    EXPECT_EQ(view.RemoveAt(0), nullptr);
    view.Add(std::make_unique<NamedDefault>("broken", false));
    view.Add(std::make_unique<NamedDefault>("firstchoice", true));
    view.Add(std::make_unique<NamedDefault>("later", true));
    // The order goes from broken, firstchoice, later to firstchoice, broken, later. Of two
    // defaults the first one found moves, and the others keep their order.
    view.MoveDefaultFirst();
    EXPECT_EQ(view.GetAt(0)->GetName(), "firstchoice");
    EXPECT_EQ(view.GetAt(2)->GetName(), "later");

    view.Remove(view.GetAt(0));
    ASSERT_EQ(view.GetCount(), 2);
    // The list holds broken, later at this point, so Open itself must move the default forward
    // before it tries anything.
    EXPECT_TRUE(view.Open("http://example.invalid/"));
    // "later" is the default now; "broken" is never reached.
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0][0], "later");

    // Opening left "later" in front; removing it leaves only the browser that fails.
    view.Remove(view.GetAt(0));
    EXPECT_FALSE(view.Open("http://example.invalid/"));
    EXPECT_EQ(spawned.back()[0], "broken");
}

}  // namespace
