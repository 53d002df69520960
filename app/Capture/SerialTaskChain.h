#pragma once
// Main-thread helpers for tasks that outlive the call that started them.
//
// PendingTasks counts such tasks, so an owner can wait until none is left
// (at shutdown: a coroutine still suspended when the event loop ends is never
// freed). SerialTaskChain runs operations one after another in the order they
// were queued: each starts only after the previous one finished, and none is
// cancelled. The first operation of an idle chain starts from the event loop,
// not inside enqueue(), so several requests made in one turn queue up first.

#include "Async/Sleeper.h"

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tavrelo::app {

class PendingTasks {
public:
    void begin() { ++count_; }
    void end();
    bool isIdle() const { return count_ == 0; }
    /// Finishes when no task is counted any more (at once when none is).
    QCoro::Task<void> whenIdle();

private:
    int count_ = 0;
    std::vector<std::shared_ptr<Wakeup>> waiters_;
};

class SerialTaskChain {
public:
    using Operation = std::function<QCoro::Task<void>()>;

    void enqueue(Operation operation);
    bool isIdle() const { return state_->pending.isIdle(); }
    /// Finishes when every queued operation has finished.
    QCoro::Task<void> whenIdle();

private:
    struct State {
        std::deque<Operation> queue;
        bool running = false;
        PendingTasks pending;
    };
    static QCoro::Task<void> run(std::shared_ptr<State> state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tavrelo::app
