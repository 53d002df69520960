/*
 * Runs a one-shot timer on its own thread, which waits on a condition variable until the limit
 * passes or the destructor sets the shared disarmed flag.
 */
#include "App/QuitDeadline.h"

#include "Logging/Log.h"

#include <unistd.h>

namespace tavrelo::app {

QuitDeadline::QuitDeadline(std::function<void()> end) : end_(std::move(end)) {}

QuitDeadline::~QuitDeadline() {
    {
        // The lock must be dropped before the join: the waiting thread needs it to wake and see
        // the flag.
        const std::lock_guard hold(lock_);
        disarmed_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void QuitDeadline::arm(std::chrono::milliseconds limit) {
    const std::lock_guard hold(lock_);
    if (thread_.joinable() || disarmed_) return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    thread_ = std::thread([this, deadline] {
        std::unique_lock wait(lock_);
        if (changed_.wait_until(wait, deadline, [this] { return disarmed_; })) return;
        wait.unlock();
        end_();
    });
}

void QuitDeadline::endProcess() {
    qCWarning(Log::app(), "Work still running at the quit's deadline; ending now");
    ::_exit(0);
}

} // namespace tavrelo::app
