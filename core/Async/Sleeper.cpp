/*
 * Suspends a coroutine until a timer or a stop request rings its Wakeup. wait() goes through
 * Awaiter, where arm() records the coroutine and its thread's inbox, and ring() posts the
 * resumption there. Both hold mutex_, so a ring either finds the waiter or is found by arm().
 */
#include "Async/Sleeper.h"

#include <QTimer>

#include <climits>

namespace tavrelo {

void Wakeup::ring(bool slept) {
    std::lock_guard lock(mutex_);
    if (rung_) return;
    rung_ = true;
    slept_ = slept;
    if (waiter_) home_->resume(waiter_);
}

bool Wakeup::hasRung() const {
    std::lock_guard lock(mutex_);
    return rung_;
}

bool Wakeup::arm(std::coroutine_handle<> waiter) {
    std::lock_guard lock(mutex_);
    if (rung_) return false;
    waiter_ = waiter;
    home_ = ThreadInbox::current();
    return true;
}

class Wakeup::Awaiter {
public:
    Awaiter(Wakeup& wakeup, std::stop_token stop) : wakeup_(&wakeup), stop_(std::move(stop)) {}

    bool await_ready() const { return wakeup_->hasRung(); }
    bool await_suspend(std::coroutine_handle<> waiter) {
        // A ring may arrive after await_ready() looked; returning false then continues the
        // coroutine at once, as no resumption was posted.
        if (!wakeup_->arm(waiter)) return false;
        // Runs at once when the stop was already requested; the ring then
        // posts the resumption, which cannot run before this returns.
        wakeup_->onStop_ = std::make_unique<std::stop_callback<RingOnStop>>(stop_, RingOnStop{wakeup_});
        return true;
    }
    bool await_resume() {
        // Must precede the lock: destroying the callback waits for one running on another thread,
        // and that one needs mutex_ inside ring().
        wakeup_->onStop_.reset();
        std::lock_guard lock(wakeup_->mutex_);
        return wakeup_->slept_;
    }

private:
    Wakeup* wakeup_;
    std::stop_token stop_;
};

QCoro::Task<bool> Wakeup::wait(std::stop_token stop) {
    Awaiter awaiter(*this, std::move(stop));
    co_return co_await awaiter;
}

QCoro::Task<bool> TimerSleeper::sleep(std::chrono::nanoseconds duration, std::stop_token stop) {
    using std::chrono::milliseconds;
    if (stop.stop_requested()) co_return false;
    // Never wake early: round up, and split what one Qt timer cannot hold.
    constexpr milliseconds longestTimer(INT_MAX);
    // 1.2 ms becomes 2 ms; 30 days (2,592,000,000 ms) takes two timers, of 2,147,483,647 and
    // 444,516,353 ms.
    for (auto left = std::chrono::ceil<milliseconds>(duration); left > milliseconds::zero();) {
        const auto step = std::min(left, longestTimer);
        left -= step;
        // A new one each round, because a Wakeup stays rung.
        auto wakeup = std::make_shared<Wakeup>();
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [wakeup] { wakeup->ring(true); });
        timer.start(step);
        const bool slept = co_await wakeup->wait(stop);
        if (!slept) co_return false;
    }
    co_return true;
}

} // namespace tavrelo
