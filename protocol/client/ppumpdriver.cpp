#include "protocol/client/ppumpdriver.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "protocol/client/pclient.h"

pPumpDriver::pPumpDriver(pClient& client, int outerLoopLevel) : pPumpDriver(client, nullptr, outerLoopLevel) {}

pPumpDriver::pPumpDriver(pClient& client, std::function<bool()> pass, int outerLoopLevel)
    : client_(client), pass_(std::move(pass)), outerLevel_(outerLoopLevel), timer_(std::make_unique<QTimer>()) {
    timer_->setInterval(0);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { OnTimer(); });
    client_.SetPumpWake([this] { Wake(); });
    Wake();
}

pPumpDriver::~pPumpDriver() { client_.SetPumpWake(nullptr); }

bool pPumpDriver::IsActive() const { return timer_->isActive(); }

void pPumpDriver::Wake() {
    woken_ = true;
    if (timer_->isActive() && timer_->interval() == 0) return;
    timer_->setInterval(0);
    timer_->start();
}

void pPumpDriver::OnTimer() {
    if (client_.IsPumping() || client_.IsBlocking() || QThread::currentThread()->loopLevel() != outerLevel_) {
        // The end of a blocking call wakes us again; a nested loop does not.
        timer_->setInterval(kRetryPeriod);
        return;
    }
    // Setting the interval restarts the timer, so only when it changes.
    if (timer_->interval() != 0) timer_->setInterval(0);
    QElapsedTimer clock;
    clock.start();
    for (int n = 1;; ++n) {
        woken_ = false;
        ++passes_;
        if (!(pass_ ? pass_() : client_.Pump() != 0)) {
            if (!woken_) timer_->stop();
            return;
        }
        ++worked_;
        // What the test above looks at holds only while a call further down
        // the stack runs, so it cannot change between passes. The clock is
        // read after passes 1, 2, 4, ... so that slow passes overrun the
        // budget by at most as much again, then every so many.
        const bool look = (n & (n - 1)) == 0 || n % kPassesPerClockRead == 0;
        if (look && clock.nsecsElapsed() >= kTurnBudgetUs * 1000) return;
    }
}
