/*
 * Wakes sleeping coroutines when a test moves the clock. A sleep registers its deadline and a
 * Wakeup with the clock and then waits on that Wakeup, which advance() rings once it is due. One
 * mutex guards the time and the list together.
 */
#include "support/ManualTime.h"

#include <algorithm>

namespace tavrelo::test {

std::chrono::nanoseconds ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void ManualClock::advance(std::chrono::nanoseconds by) {
    std::vector<Sleep> due;
    {
        std::lock_guard lock(mutex_);
        now_ += by;
        auto notDue =
            std::stable_partition(sleeps_.begin(), sleeps_.end(), [&](const Sleep& s) { return s.deadline <= now_; });
        due.assign(sleeps_.begin(), notDue);
        sleeps_.erase(sleeps_.begin(), notDue);
    }
    std::sort(due.begin(), due.end(), [](const Sleep& a, const Sleep& b) {
        return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
    });
    // Rung after the lock is released, so whatever a ring sets off can use the clock without
    // deadlock.
    for (const Sleep& s : due) s.wakeup->ring(true);
}

std::size_t ManualClock::sleeping() const {
    std::lock_guard lock(mutex_);
    // A sleep stopped early stays listed until its deadline passes, so the list's size would count
    // too many.
    return std::count_if(sleeps_.begin(), sleeps_.end(), [](const Sleep& s) { return !s.wakeup->hasRung(); });
}

std::shared_ptr<Wakeup> ManualClock::beginSleep(std::chrono::nanoseconds duration) {
    if (duration <= std::chrono::nanoseconds::zero()) return nullptr;
    std::lock_guard lock(mutex_);
    auto wakeup = std::make_shared<Wakeup>();
    sleeps_.push_back({now_ + duration, nextOrder_++, wakeup});
    return wakeup;
}

QCoro::Task<bool> ManualSleeper::sleep(std::chrono::nanoseconds duration, std::stop_token stop) {
    // A stop requested beforehand wins even over a zero duration, which otherwise returns true at
    // once.
    if (stop.stop_requested()) co_return false;
    auto wakeup = clock_.beginSleep(duration);
    if (!wakeup) co_return true;
    co_return co_await wakeup->wait(std::move(stop));
}

} // namespace tavrelo::test
