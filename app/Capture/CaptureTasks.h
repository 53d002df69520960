#pragma once
// The capture controller's background work, shared by its parts: every task
// is counted until it ends, so shutdown can wait for all of them, and every
// repeated sleep (retry, heartbeat, test timeout) runs to a deadline on the
// continuous clock and is cut short at each wake, so a suspend does not
// stretch it. Main thread only.

#include "Capture/SerialTaskChain.h"

#include "Async/Clock.h"
#include "Async/Sleeper.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tavrelo::app {

class CaptureTasks {
public:
    /// A task that can be cancelled; renewing it cancels the one before.
    struct Handle {
        std::optional<std::stop_source> stop;
        void cancel() {
            if (stop) stop->request_stop();
            stop.reset();
        }
        std::stop_token renew() {
            cancel();
            stop.emplace();
            return stop->get_token();
        }
    };

    CaptureTasks(const ContinuousClock& clock, Sleeper& sleeper);
    ~CaptureTasks();
    CaptureTasks(const CaptureTasks&) = delete;
    CaptureTasks& operator=(const CaptureTasks&) = delete;

    /// Counts a started task until it ends, for whenIdle().
    void track(QCoro::Task<void> task);
    /// Sleeps `interval` at a time and runs `step` after each sleep, until
    /// `step` says to stop, `stop` is requested or close() was called.
    void repeatEvery(std::chrono::nanoseconds interval, std::stop_token stop, std::function<bool()> step);
    /// Cuts every sleep short (after a wake); each goes on to its deadline.
    void interruptSleeps();
    /// No step runs any more and every sleep ends; for the owner's destructor.
    void close();
    /// Finishes when no tracked task is left.
    QCoro::Task<void> whenIdle();

private:
    struct State {
        const ContinuousClock& clock;
        Sleeper& sleeper;
        std::stop_source wake; ///< renewed at each wake, interrupting every sleep
        bool open = true;
    };
    static QCoro::Task<void> repeat(std::shared_ptr<State> state, std::chrono::nanoseconds interval,
                                    std::stop_token stop, std::function<bool()> step);
    /// False when `stop` was requested or the tasks were closed.
    static QCoro::Task<bool> sleepFor(std::shared_ptr<State> state, std::chrono::nanoseconds interval,
                                      std::stop_token stop);
    static QCoro::Task<void> finishTracked(std::shared_ptr<PendingTasks> pending, QCoro::Task<void> task);

    std::shared_ptr<State> state_;
    std::shared_ptr<PendingTasks> pending_ = std::make_shared<PendingTasks>();
};

} // namespace tavrelo::app
