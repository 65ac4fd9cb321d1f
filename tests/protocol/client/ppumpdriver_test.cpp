/*
 * Runs the driver inside a live Qt event loop and checks when it lets a client dispatch. The
 * fixture's handler notes the loop level, the blocking state and any re-entry while a packet is
 * handled; the tests send bytes from the server's side, let the loop run and compare these notes
 * with the driver's counters. The last test needs no server: its client reports work by itself,
 * which shows how soon the driver gives the loop back.
 */
#include "protocol/client/ppumpdriver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "protocol/packets/pchat.h"
#include "protocol/packets/pdraw.h"
#include "tests/protocol/client/client_fixture.h"

namespace {

class DriverTest : public LoopClientTest {
protected:
    void SetUp() override {
        LoopClientTest::SetUp();
        client->onHandle = [this](pPacket&) {
            levels.push_back(QThread::currentThread()->loopLevel());
            blockingInside = blockingInside || client->IsBlocking();
            // The handler already runs inside a pass, so a nested Pump() must come back with 0.
            // The flag stays set once raised, so one bad packet in a burst is enough to show.
            reentered = reentered || client->Pump() != 0;
        };
        driver = std::make_unique<pPumpDriver>(*client);
    }
    void TearDown() override {
        driver.reset();
        LoopClientTest::TearDown();
    }
    void SendTexts(int n) {
        std::vector<uint8_t> all;
        for (int i = 0; i < n; ++i) {
            const auto f = session->Encode(pTextPacket("line " + std::to_string(i)));
            all.insert(all.end(), f.begin(), f.end());
        }
        session->SendRaw(all);
    }
    bool WaitHandled(size_t n, int ms = 3000) {
        return RunUntil([&] { return client->handled.size() >= n; }, ms);
    }

    std::unique_ptr<pPumpDriver> driver;
    std::vector<int> levels;
    bool blockingInside = false;
    bool reentered = false;
};

TEST_F(DriverTest, DispatchesABurstOnePacketPerPassThenGoesIdle) {
    SendTexts(5);
    ASSERT_TRUE(WaitHandled(5));
    // Handling the fifth packet does not yet mean the driver has stopped; a pass count taken now
    // could still grow by a pass that finds nothing.
    ASSERT_TRUE(RunUntil([&] { return !driver->IsActive(); }));
    EXPECT_EQ(driver->GetWorkCount(), 5);
    const long passes = driver->GetPassCount();
    RunFor(50);
    EXPECT_EQ(driver->GetPassCount(), passes) << "an idle client must not be polled";
    EXPECT_FALSE(reentered);
    EXPECT_EQ(levels, std::vector<int>(5, 1));
}

TEST_F(DriverTest, ReceivedBytesAndNewEntriesWakeAnIdleDriver) {
    ASSERT_TRUE(RunUntil([&] { return !driver->IsActive(); }));
    SendTexts(1);
    ASSERT_TRUE(WaitHandled(1));
    ASSERT_TRUE(RunUntil([&] { return !driver->IsActive(); }));
    client->QueuePacket(std::make_unique<pMovePacket>(1, 2));
    EXPECT_TRUE(server.WaitForFrames(*session, 1));
}

TEST_F(DriverTest, NothingIsDispatchedInsideANestedLoopUntilItEnds) {
    // A modal dialog stands in for every nested loop of the application.
    bool modalDone = false;
    size_t handledInModal = 0;
    QTimer::singleShot(10, [&] {
        QEventLoop modal;
        QTimer::singleShot(0, [&] { SendTexts(2); });
        QTimer::singleShot(150, &modal, &QEventLoop::quit);
        // The timer callback runs at level 1 and this loop at level 2, so a packet dispatched in
        // here would leave a 2 in levels.
        modal.exec();
        handledInModal = client->handled.size();
        modalDone = true;
    });
    ASSERT_TRUE(RunUntil([&] { return modalDone; }));
    EXPECT_EQ(handledInModal, 0u);
    EXPECT_TRUE(WaitHandled(2));
    EXPECT_EQ(levels, std::vector<int>(2, 1));
}

TEST_F(DriverTest, NothingIsDispatchedDuringABlockingCallAndItsEndResumesTheWork) {
    // With reading paused the send cannot finish. The texts go out at 10 ms, while it waits, and
    // reading resumes at 80 ms; both timers need Send to process events meanwhile.
    session->PauseReading(true);
    QTimer::singleShot(10, [&] { SendTexts(3); });
    QTimer::singleShot(80, [&] { session->PauseReading(false); });
    // Enough whole frames that the send must wait for the server to read.
    std::vector<uint8_t> text(kMaxPacketSize - kPacketHeaderSize - 1, 'p');
    // The zero takes the byte left free above, which makes the payload exactly kMaxPacketSize -
    // kPacketHeaderSize bytes long.
    text.push_back(0);
    const auto frame = RawFrame(FAMILY_CHAT, TEXT, text, 6);
    std::vector<uint8_t> big;
    while (big.size() < (32u << 20)) big.insert(big.end(), frame.begin(), frame.end());
    EXPECT_EQ(client->Send(big.data(), big.size()), 1);
    EXPECT_TRUE(client->handled.empty());
    EXPECT_TRUE(WaitHandled(3));
    EXPECT_FALSE(blockingInside);
}

// During a flood the interface keeps its turn: a timer and a posted event
// started at the first packet both run long before the last one is handled.
TEST_F(DriverTest, TimersAndPostedEventsRunDuringAFlood) {
    constexpr size_t kFlood = 100000;
    std::vector<uint8_t> all;
    for (size_t i = 0; i < kFlood; ++i) {
        const auto f = session->Encode(pMovePacket(static_cast<int>(i % 1000), 3));
        all.insert(all.end(), f.begin(), f.end());
    }
    QObject context;
    size_t atTimer = 0, atPosted = 0;
    client->onHandle = [&](pPacket&) {
        if (client->handled.size() != 1) return;
        QTimer::singleShot(0, &context, [&] { atTimer = client->handled.size(); });
        QMetaObject::invokeMethod(&context, [&] { atPosted = client->handled.size(); }, Qt::QueuedConnection);
    };
    session->SendRaw(all);
    ASSERT_TRUE(WaitHandled(kFlood, 30000));
    // Both callbacks are started at a count of 1, so a 0 here means that the callback did not run.
    EXPECT_GT(atTimer, 0u);
    EXPECT_LT(atTimer, kFlood);
    EXPECT_GT(atPosted, 0u);
    EXPECT_LT(atPosted, kFlood);
}

// A client that always has work: passes alone must not hold the event loop
// for longer than a turn's budget.
class EndlessClient : public pClient {
public:
    using pClient::pClient;
    int Pump() override {
        // The work ends after 100000 passes of at least 2 microseconds, about 0.2 s in all, so a
        // driver that does not yield fails the limits below instead of hanging the test.
        if (passes == kPasses) return 0;
        if (++passes == 1 && onFirstPass) onFirstPass();
        // A pass that costs about what a handler that paints does.
        QElapsedTimer spent;
        spent.start();
        while (spent.nsecsElapsed() < 2000) {
        }
        return 1;
    }
    static constexpr long kPasses = 100000;
    long passes = 0;
    std::function<void()> onFirstPass;
};

TEST(DriverBudget, BusyPassesYieldToTimersAndPostedEvents) {
    RecordingSink sink;
    EndlessClient client(&sink);
    QObject context;
    long atTimer = -1, atPosted = -1;
    client.onFirstPass = [&] {
        QTimer::singleShot(0, &context, [&] { atTimer = client.passes; });
        QMetaObject::invokeMethod(&context, [&] { atPosted = client.passes; }, Qt::QueuedConnection);
    };
    // Built after onFirstPass is set, so the first pass cannot be missed, and destroyed before the
    // client it refers to.
    pPumpDriver driver(client);
    RunUntil([&] { return atTimer >= 0 && atPosted >= 0; }, 10000);
    EXPECT_GE(atTimer, 0);
    EXPECT_LT(atTimer, EndlessClient::kPasses / 2);
    EXPECT_GE(atPosted, 0);
    EXPECT_LT(atPosted, EndlessClient::kPasses / 2);
}

}  // namespace
