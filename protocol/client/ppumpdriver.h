// `pPumpDriver`: gives the client its idle time. A zero-interval timer runs
// `pClient::Pump` passes while they do work and stops after a pass that did
// nothing; the client wakes it when bytes arrive, when an entry is queued
// and when a blocking call ends. One timer turn runs passes for at most
// kTurnBudgetUs, then hands the event loop back, so input and painting keep
// their turn during a flood while a turn's own cost is shared by many
// packets.
//
// Passes run only from the outer event loop: never inside a blocking call's
// wait, a modal dialog or a message box (all of which run a nested loop),
// and never inside another pass. Work that arrives during a nested loop is
// picked up by a slow retry once the loop has ended.
#pragma once

#include <functional>
#include <memory>

#include "foundation/sysobj.h"

class QTimer;
class pClient;

class pPumpDriver : public sysObj {
    SYS_DECLARE_DYNAMIC(pPumpDriver, sysObj)

    static constexpr int kRetryPeriod = 250;
    static constexpr long kTurnBudgetUs = 1000;
    // A clock read costs as much as a small pass.
    static constexpr int kPassesPerClockRead = 64;
    // The level QThread::loopLevel() reports inside the application's main
    // event loop.
    static constexpr int kMainLoopLevel = 1;

    // Hooks itself into the client, which must outlive it.
    explicit pPumpDriver(pClient& client, int outerLoopLevel = kMainLoopLevel);
    // Each pass runs `pass` instead of the client's own pump (the
    // application's idle step, which pumps the client itself); true: work done.
    pPumpDriver(pClient& client, std::function<bool()> pass, int outerLoopLevel = kMainLoopLevel);
    ~pPumpDriver() override;
    pPumpDriver(const pPumpDriver&) = delete;
    pPumpDriver& operator=(const pPumpDriver&) = delete;

    void Wake();
    bool IsActive() const;
    // Passes that ran, and those that did work.
    long GetPassCount() const { return passes_; }
    long GetWorkCount() const { return worked_; }

private:
    void OnTimer();

    pClient& client_;
    std::function<bool()> pass_;
    int outerLevel_;
    std::unique_ptr<QTimer> timer_;
    bool woken_ = false;
    long passes_ = 0;
    long worked_ = 0;
};
