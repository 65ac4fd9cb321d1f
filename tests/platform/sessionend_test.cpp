#include "platform/session/sessionend.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <csignal>

#include "tests/support/gui_environment.h"

namespace {

bool DefaultAction(int signal) {
    struct sigaction now = {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

// Each signal reaches the event loop once, and the last call's callback
// is the one that runs.
TEST(SessionEnd, EachSignalRunsTheCallbackInTheLoopOnce) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        int ended = 0, replaced = 0;
        plat::WatchSessionEnd([&replaced] { ++replaced; });
        plat::WatchSessionEnd([&ended] { ++ended; });
        ASSERT_FALSE(DefaultAction(signal));
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_EQ(ended, 0) << "only in the loop";
        // The first signal gives the signals their own action back.
        EXPECT_TRUE(DefaultAction(signal));
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        while (ended == 0 && clock.elapsed() < 2000) loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
        loop.processEvents();
        EXPECT_EQ(ended, 1) << signal;
        EXPECT_EQ(replaced, 0);
        plat::StopWatchingSessionEnd();
    }
    EXPECT_TRUE(DefaultAction(SIGTERM));
}

}  // namespace
