#include "protocol/client/ppumpdriver.h"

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
    session->PauseReading(true);
    QTimer::singleShot(10, [&] { SendTexts(3); });
    QTimer::singleShot(80, [&] { session->PauseReading(false); });
    // Enough whole frames that the send must wait for the server to read.
    std::vector<uint8_t> text(kMaxPacketSize - kPacketHeaderSize - 1, 'p');
    text.push_back(0);
    const auto frame = RawFrame(FAMILY_CHAT, TEXT, text, 6);
    std::vector<uint8_t> big;
    while (big.size() < (32u << 20)) big.insert(big.end(), frame.begin(), frame.end());
    EXPECT_EQ(client->Send(big.data(), big.size()), 1);
    EXPECT_TRUE(client->handled.empty());
    EXPECT_TRUE(WaitHandled(3));
    EXPECT_FALSE(blockingInside);
}

}  // namespace
