/*
 * Counts running coroutines and drives repeated steps between sleeps. repeatEvery() hands a loop
 * to track(), and the loop alternates sleepFor() with the step until either one ends it. Loops and
 * the pending count live in shared objects rather than in CaptureTasks, so a coroutine resuming
 * after its destruction still finds them. close() clears the open flag before it stops the sleeps,
 * so a woken loop sees the flag and ends.
 */
#include "Capture/CaptureTasks.h"

namespace tavrelo::app {

CaptureTasks::CaptureTasks(const ContinuousClock& clock, Sleeper& sleeper)
    : state_(std::make_shared<State>(State{clock, sleeper, std::stop_source(), true})) {}

CaptureTasks::~CaptureTasks() {
    close();
}

void CaptureTasks::close() {
    state_->open = false;
    state_->wake.request_stop();
}

void CaptureTasks::track(QCoro::Task<void> task) {
    pending_->begin();
    finishTracked(pending_, std::move(task));
}

QCoro::Task<void> CaptureTasks::finishTracked(std::shared_ptr<PendingTasks> pending, QCoro::Task<void> task) {
    co_await std::move(task);
    pending->end();
}

QCoro::Task<void> CaptureTasks::whenIdle() {
    const std::shared_ptr<PendingTasks> pending = pending_;
    co_await pending->whenIdle();
}

void CaptureTasks::interruptSleeps() {
    state_->wake.request_stop();
    // A stop source stays stopped once requested, so without a new one every later sleep would be
    // cut short at once.
    state_->wake = std::stop_source();
}

void CaptureTasks::repeatEvery(std::chrono::nanoseconds interval, std::stop_token stop, std::function<bool()> step) {
    track(repeat(state_, interval, std::move(stop), std::move(step)));
}

QCoro::Task<void> CaptureTasks::repeat(std::shared_ptr<State> state, std::chrono::nanoseconds interval,
                                       std::stop_token stop, std::function<bool()> step) {
    while (state->open && !stop.stop_requested()) {
        const bool slept = co_await sleepFor(state, interval, stop);
        if (!slept || !state->open || stop.stop_requested()) co_return;
        if (!step()) co_return;
    }
}

QCoro::Task<bool> CaptureTasks::sleepFor(std::shared_ptr<State> state, std::chrono::nanoseconds interval,
                                         std::stop_token stop) {
    if (!state->open) co_return false;
    // Fixed once, so interruptions do not add up: woken 12 s into a 30 s interval, the loop sleeps
    // the remaining 18 s; if the clock has moved 40 s, it returns true at once and the step runs.
    const std::chrono::nanoseconds deadline = state->clock.now() + interval;
    while (true) {
        if (!state->open || stop.stop_requested()) co_return false;
        const std::chrono::nanoseconds left = deadline - state->clock.now();
        if (left <= std::chrono::nanoseconds(0)) co_return true;
        // Cut short by a cancel or a wake: after a wake the deadline may have passed.
        std::stop_source interrupt;
        std::stop_callback onCancel(stop, [&interrupt] { interrupt.request_stop(); });
        std::stop_callback onWake(state->wake.get_token(), [&interrupt] { interrupt.request_stop(); });
        // The result is not needed, because the loop head tells a cancel, a passed deadline and an
        // early wake apart.
        const bool slept = co_await state->sleeper.sleep(left, interrupt.get_token());
        (void)slept;
    }
}

} // namespace tavrelo::app
