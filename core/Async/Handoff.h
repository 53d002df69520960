#pragma once
// Running a function on another thread and taking its result back to the
// awaiting coroutine's own thread: the machinery under Actor::call and
// runInThreadPool. Not used directly by components.
//
// The awaiting coroutine's frame never leaves its thread: QCoro's Task keeps
// its awaiting coroutines and completion state without synchronisation, so a
// coroutine resumed on another thread would race with whoever awaits it.
// Instead the function runs in a coroutine of its own on the target thread,
// and only its result crosses over.
//
// Awaiters here are always co_awaited as named objects: GCC 12 destroys a
// temporary awaiter made with braces or by class template argument deduction
// twice when it appears directly in a co_await expression.

#include "Async/ThreadInbox.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrelo::detail {

template <class T> struct TaskValue {
    using type = T;
    static constexpr bool isTask = false;
};
template <class T> struct TaskValue<QCoro::Task<T>> {
    using type = T;
    static constexpr bool isTask = true;
};

/// What awaiting a call of `F` gives: its return value, or the value of the
/// task it returns.
template <class F> using CallResult = typename TaskValue<std::invoke_result_t<F&>>::type;

/// A value or an exception, set once on one thread and taken on another.
template <class R> class Outcome {
public:
    template <class... A> void set(A&&... value) { state_.template emplace<1>(std::forward<A>(value)...); }
    void fail(std::exception_ptr error) { state_.template emplace<2>(std::move(error)); }
    R take() {
        if (state_.index() == 2) std::rethrow_exception(std::get<2>(state_));
        if constexpr (!std::is_void_v<R>) return std::move(std::get<1>(state_));
    }

private:
    using Stored = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    std::variant<std::monostate, Stored, std::exception_ptr> state_;
};

template <class F> struct Job {
    explicit Job(F f) : fn(std::move(f)) {}
    F fn; ///< kept until the job's own coroutine ends: a capturing lambda coroutine needs its captures
    Outcome<CallResult<F>> outcome;
    std::shared_ptr<ThreadInbox> home;
    std::coroutine_handle<> waiter;
};

/// Runs on the target thread; resumes the waiter on its home thread.
template <class F> QCoro::Task<void> runJob(std::shared_ptr<Job<F>> job) {
    using Value = TaskValue<std::invoke_result_t<F&>>;
    try {
        if constexpr (Value::isTask && std::is_void_v<typename Value::type>) {
            co_await job->fn();
            job->outcome.set();
        } else if constexpr (Value::isTask) {
            auto value = co_await job->fn();
            job->outcome.set(std::move(value));
        } else if constexpr (std::is_void_v<typename Value::type>) {
            job->fn();
            job->outcome.set();
        } else {
            job->outcome.set(job->fn());
        }
    } catch (...) {
        job->outcome.fail(std::current_exception());
    }
    job->home->resume(job->waiter);
}

/// Awaitable: hands `fn` to `dispatch` (which must run the given function on
/// the target thread, later) and resumes on the awaiting thread with the result.
template <class F, class Dispatch> class HandoffAwaiter {
public:
    HandoffAwaiter(F fn, Dispatch dispatch)
        : job_(std::make_shared<Job<F>>(std::move(fn))), dispatch_(std::move(dispatch)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        job_->home = ThreadInbox::current();
        job_->waiter = waiter;
        dispatch_(std::function<void()>([job = job_] { runJob(job); }));
    }
    CallResult<F> await_resume() { return job_->outcome.take(); }

private:
    std::shared_ptr<Job<F>> job_;
    Dispatch dispatch_;
};

} // namespace tavrelo::detail
