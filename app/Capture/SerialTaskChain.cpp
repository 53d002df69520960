/*
 * Runs queued coroutines one at a time from the event loop and lets an owner wait for the end. One
 * run() drains the whole queue and counts as a single pending task, however many operations it
 * executes. The state is shared with run(), so it outlives the chain object while work remains.
 */
#include "Capture/SerialTaskChain.h"

#include "Logging/Log.h"

#include <QCoreApplication>
#include <QTimer>

#include <exception>

namespace tavrelo::app {

void PendingTasks::end() {
    if (--count_ > 0) return;
    count_ = 0;
    // The list is emptied first, so a waiter that registers again while these ring joins a new
    // list.
    for (const auto& waiter : std::exchange(waiters_, {})) waiter->ring(true);
}

QCoro::Task<void> PendingTasks::whenIdle() {
    // Checked again after each wake-up, since a new task may have begun before this coroutine
    // resumed.
    while (count_ > 0) {
        auto waiter = std::make_shared<Wakeup>();
        waiters_.push_back(waiter);
        const bool rung = co_await waiter->wait(std::stop_token{});
        (void)rung;
    }
}

void SerialTaskChain::enqueue(Operation operation) {
    state_->queue.push_back(std::move(operation));
    if (state_->running) return;
    state_->running = true;
    state_->pending.begin();
    QTimer::singleShot(0, QCoreApplication::instance(), [state = state_] { run(state); });
}

QCoro::Task<void> SerialTaskChain::whenIdle() {
    // Holds the state, so the chain may go while this waits.
    const std::shared_ptr<State> state = state_;
    co_await state->pending.whenIdle();
}

QCoro::Task<void> SerialTaskChain::run(std::shared_ptr<State> state) {
    while (!state->queue.empty()) {
        // Moved into the coroutine's frame, because enqueue() may change the queue while the
        // operation is suspended.
        Operation operation = std::move(state->queue.front());
        state->queue.pop_front();
        // An exception ends only its own operation; the next one still runs.
        try {
            co_await operation();
        } catch (const std::exception& e) {
            qCCritical(Log::app(), "Queued operation failed: %s", e.what());
        }
    }
    state->running = false;
    state->pending.end();
}

} // namespace tavrelo::app
