#pragma once
// Sleeping, cut short by a stop token. Components take a Sleeper& so tests can
// hand them a ManualSleeper and run timing behaviour in milliseconds.

#include "Async/ThreadInbox.h"

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>
#include <mutex>
#include <stop_token>

namespace tavrelo {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    /// Suspends the calling coroutine for `duration` and resumes it on its own
    /// thread: true when the full time passed, false when `stop` was requested
    /// first (at once when it already was). A duration of zero or less passes
    /// at once.
    virtual QCoro::Task<bool> sleep(std::chrono::nanoseconds duration, std::stop_token stop = {}) = 0;
};

/// Sleeps on a Qt timer of the calling thread. (Qt's timers count monotonic
/// time, which stands still while the computer is suspended: a sleep spanning
/// a suspension ends that much later.)
class TimerSleeper final : public Sleeper {
public:
    QCoro::Task<bool> sleep(std::chrono::nanoseconds duration, std::stop_token stop = {}) override;
};

/// One sleep's alarm, the building block of sleepers: rung once, with true
/// when the time has come or false when the sleep was stopped. Thread-safe.
class Wakeup {
public:
    /// The first ring counts; later ones are ignored.
    void ring(bool slept);
    bool hasRung() const;
    /// Waits, on the calling thread, until the alarm rings (at once when it
    /// has); a stop request rings it with false. Gives what it was rung with.
    QCoro::Task<bool> wait(std::stop_token stop);

private:
    class Awaiter;
    struct RingOnStop {
        Wakeup* wakeup;
        void operator()() const { wakeup->ring(false); }
    };
    bool arm(std::coroutine_handle<> waiter);

    mutable std::mutex mutex_;
    bool rung_ = false;
    bool slept_ = false;
    std::coroutine_handle<> waiter_;
    std::shared_ptr<ThreadInbox> home_;
    std::unique_ptr<std::stop_callback<RingOnStop>> onStop_; ///< touched only by the waiting coroutine
};

} // namespace tavrelo
