#pragma once
// Work for the capture front end that must not hold up the main thread
// (decoding a 5K screenshot for its thumbnail takes half a second): each job
// runs on a thread pool, and its result is handed to its continuation back on
// the queuing thread in the order the jobs were queued, whatever order they
// finish in. By default the pool has one thread of its own, so the jobs also
// run one after another and at most one screenshot is decoded at a time.
//
// Once the queue is gone, results still arriving are dropped: no continuation
// runs after the destructor.

#include "Async/ThreadPool.h"

#include <QThreadPool>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace tavrelo::app {

template <class R> class OrderedPoolWork {
public:
    /// On `pool`, or on a one-thread pool of its own when it is null.
    explicit OrderedPoolWork(QThreadPool* pool = nullptr) : pool_(pool) {
        if (!pool_) {
            ownPool_ = std::make_unique<QThreadPool>();
            ownPool_->setMaxThreadCount(1);
            pool_ = ownPool_.get();
        }
    }
    ~OrderedPoolWork() {
        state_->closed = true;
        // The own pool waits for its running and queued jobs here; their
        // coroutines then resume from the event loop and end at once.
    }
    OrderedPoolWork(const OrderedPoolWork&) = delete;
    OrderedPoolWork& operator=(const OrderedPoolWork&) = delete;

    /// `job` runs on the pool; `then` runs on this thread with its result. A
    /// job that throws is skipped: its continuation never runs.
    void run(std::function<R()> job, std::function<void(R)> then) {
        (void)runOne(state_, state_->issued++, std::move(job), std::move(then), pool_);
    }

    /// Jobs queued whose continuations have not run yet.
    std::size_t pending() const { return state_->issued - state_->next; }

private:
    struct Finished {
        std::optional<R> result; ///< none when the job threw
        std::function<void(R)> then;
    };
    struct State {
        std::uint64_t issued = 0;
        std::uint64_t next = 0;
        std::map<std::uint64_t, Finished> finished;
        bool closed = false;
    };

    static QCoro::Task<void> runOne(std::shared_ptr<State> state, std::uint64_t order, std::function<R()> job,
                                    std::function<void(R)> then, QThreadPool* pool) {
        std::optional<R> result;
        try {
            result.emplace(co_await runInThreadPool(job, pool));
        } catch (...) {
            result.reset();
        }
        if (state->closed) co_return;
        state->finished.emplace(order, Finished{std::move(result), std::move(then)});
        // Hand over every result whose predecessors have all been handed over.
        for (auto it = state->finished.find(state->next); it != state->finished.end() && !state->closed;
             it = state->finished.find(state->next)) {
            Finished done = std::move(it->second);
            state->finished.erase(it);
            ++state->next;
            if (done.result) done.then(std::move(*done.result));
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::unique_ptr<QThreadPool> ownPool_;
    QThreadPool* pool_;
};

} // namespace tavrelo::app
