#pragma once
// Driving the main thread's event loop from a test.
//
//   int n = test::runUntilDone(actor->count());
//   ASSERT_TRUE(test::runUntil([&] { return clock.sleeping() == 1; }));
//
// Both give up after a generous limit (a hung coroutine fails the test
// instead of hanging the suite); the limit is a safety net, never a timing
// expectation.

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace tavrelo::test {

inline constexpr std::chrono::milliseconds hangLimit{120000};

/// Runs the event loop until `done` holds or the limit passes; true when it held.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = hangLimit);

/// Runs the event loop until a timer started now for `span` has fired. Qt
/// fires timers in the order they fall due, so every timer started before for
/// a clearly shorter span (coarse timers may be 5 % late) has fired by then,
/// however late a busy machine runs them: for checking that something such a
/// timer would do did not happen. True unless the hang limit passed first.
bool runPast(std::chrono::milliseconds span);

namespace detail {
template <class T> struct Finished {
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
};

template <class T> QCoro::Task<void> complete(QCoro::Task<T> task, std::shared_ptr<Finished<T>> out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = true;
        } else {
            out->value.emplace(co_await task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
} // namespace detail

/// Runs the event loop until `task` has finished; gives its result (or
/// rethrows its exception). Throws when it does not finish within the limit.
template <class T> T runUntilDone(QCoro::Task<T> task, std::chrono::milliseconds limit = hangLimit) {
    auto out = std::make_shared<detail::Finished<T>>();
    detail::complete(std::move(task), out);
    if (!runUntil([&] { return out->done; }, limit)) throw std::runtime_error("the task did not finish");
    if (out->error) std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>) return std::move(*out->value);
}

} // namespace tavrelo::test
