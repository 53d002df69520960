#pragma once
// Time that moves only when a test moves it.
//
//   ManualClock clock;  ManualSleeper sleeper(clock);
//   ... component sleeps 350 ms through `sleeper` ...
//   clock.advance(350ms);   // wakes it (it resumes from its thread's event loop)
//
// advance() wakes every sleep whose deadline has come, earliest deadline
// first, sleeps with equal deadlines in the order they began. A woken
// coroutine resumes from its own thread's event loop, so run that loop
// (test::runUntil) before looking at what it did.

#include "Async/Clock.h"
#include "Async/Sleeper.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrelo::test {

class ManualClock final : public ContinuousClock {
public:
    explicit ManualClock(std::chrono::nanoseconds start = std::chrono::hours(1)) : now_(start) {}

    std::chrono::nanoseconds now() const override;
    /// Moves time forward and wakes the sleeps that are due.
    void advance(std::chrono::nanoseconds by);
    /// Sleeps begun on this clock that have not been woken or stopped.
    std::size_t sleeping() const;

private:
    friend class ManualSleeper;
    struct Sleep {
        std::chrono::nanoseconds deadline;
        std::uint64_t order;
        std::shared_ptr<Wakeup> wakeup;
    };
    /// Null when the sleep is due already.
    std::shared_ptr<Wakeup> beginSleep(std::chrono::nanoseconds duration);

    mutable std::mutex mutex_;
    std::chrono::nanoseconds now_;
    std::uint64_t nextOrder_ = 0;
    std::vector<Sleep> sleeps_;
};

class ManualSleeper final : public Sleeper {
public:
    explicit ManualSleeper(ManualClock& clock) : clock_(clock) {}
    QCoro::Task<bool> sleep(std::chrono::nanoseconds duration, std::stop_token stop = {}) override;

private:
    ManualClock& clock_;
};

} // namespace tavrelo::test
