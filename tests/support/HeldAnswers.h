#pragma once
// Calls of a test double that wait until the test answers them, oldest first.
// An answer is returned as given, even to a call whose stop was requested
// meanwhile, so the caller's own check of its stop is what drops it.

#include "Async/Sleeper.h"

#include <QCoroTask>

#include <deque>
#include <memory>
#include <optional>

namespace tavrelo::test {

template <class R> class HeldAnswers {
public:
    /// Waits for the answer to this call.
    QCoro::Task<R> wait() {
        auto pending = std::make_shared<Pending>();
        queue_.push_back(pending);
        const bool rang = co_await pending->gate.wait(std::stop_token());
        (void)rang;
        co_return std::move(*pending->result);
    }
    /// Answers the oldest call still waiting; nothing when none waits.
    void answer(R result) {
        if (queue_.empty()) return;
        auto pending = queue_.front();
        queue_.pop_front();
        pending->result = std::move(result);
        pending->gate.ring(true);
    }
    std::size_t waiting() const { return queue_.size(); }

private:
    struct Pending {
        Wakeup gate;
        std::optional<R> result;
    };
    std::deque<std::shared_ptr<Pending>> queue_;
};

} // namespace tavrelo::test
