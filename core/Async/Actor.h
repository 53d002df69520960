#pragma once
// Actors: objects that own their state and serve one request at a time.
//
// An actor is a QObject living on a QThread of its own, started when the actor
// is made and stopped and joined when it is destroyed. The rules:
//
// - Its public asynchronous operations wrap their bodies in `call()`. A body
//   runs on the actor's thread; bodies of different calls never run at the
//   same time. A body that returns a QCoro::Task may `co_await`: while it is
//   suspended, other calls run (re-entrancy at awaits, as in any actor model),
//   so state read before an await may have changed after it.
// - The caller is resumed on its own thread, which must run a Qt event loop
//   (the main thread, or another actor's thread). A call made on the actor's
//   own thread is queued behind the current work, never run inline.
// - Inside the actor, only await things that resume on the current thread:
//   other actors' calls, AsyncChannel::Receiver::next, Sleeper::sleep,
//   runInThreadPool. Never start a nested event loop on an actor's thread
//   (QCoro::waitFor, QEventLoop::exec): it would run other calls in the middle
//   of the current body.
// - Actors are made with makeActor() and shared through std::shared_ptr; a
//   call keeps the actor alive until its caller has been resumed. Whoever
//   drops the last reference destroys it; when that happens on the actor's own
//   thread, the destruction is moved to the application's main thread. A
//   coroutine that runs on the actor without a reference to it (a task that
//   "holds it weakly") is abandoned, never resumed, when the actor goes.
// - A call's body must not outlive the data it captures: capture by value or
//   keep a reference to the actor. The callable itself stays alive until the
//   body's task has finished, so a capturing lambda coroutine is safe.
// - callWaiting() is the one blocking form, for the moment a thread must not
//   go on before the work is done (writing drafts at quit): the body waits its
//   turn behind every call posted before it, as call()'s would.

#include "Async/Handoff.h"
#include "Async/ThreadInbox.h"

#include <QCoroTask>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace tavrelo {

class Actor : public QObject, public std::enable_shared_from_this<Actor> {
public:
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    /// Runs `body` (a callable returning a value or a QCoro::Task) on the
    /// actor's thread and resumes the awaiting coroutine on its own thread with
    /// the result. An exception thrown by the body is rethrown to the caller.
    template <class F> QCoro::Task<detail::CallResult<F>> call(F body);

    /// Runs the synchronous `body` on the actor's thread, after every call
    /// posted before it, and blocks the calling thread until it has run; gives
    /// its result (an exception it threw is rethrown). When the actor's thread
    /// has ended, or the job is dropped unrun, the body runs on the calling
    /// thread instead, so it always runs once. Never call it from the actor's
    /// own thread, nor while a queued body waits for the calling thread.
    template <class F> std::invoke_result_t<F&> callWaiting(F body);

    /// True on the actor's thread, where its state may be touched.
    bool isCurrent() const { return QThread::currentThread() == &thread_; }

    /// How many calls are queued and not started yet (thread-safe).
    std::size_t callsWaiting() const { return inbox_->waiting(); }

protected:
    /// `name` names the thread (shown by debuggers and in crash reports).
    explicit Actor(const char* name);

private:
    friend struct ActorDeleter;
    void stopThread();

    QThread thread_;
    std::shared_ptr<ThreadInbox> inbox_;
    std::atomic<bool> threadEnded_{false};
};

/// Destroys an actor off its own thread, after stopping the thread.
struct ActorDeleter {
    void operator()(Actor* actor) const;
};

namespace detail {

/// Where a blocked caller learns whether its job ran on the actor or was
/// dropped by the inbox unrun.
class WaitingTicket {
public:
    enum class State { pending, ran, dropped };
    /// The first end counts.
    void end(State state) {
        std::lock_guard lock(mutex_);
        if (state_ == State::pending) state_ = state;
        ended_.notify_all();
    }
    State wait() {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return state_ != State::pending; });
        return state_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    State state_ = State::pending;
};

/// Held only by the posted job: ends the ticket as dropped when the job is
/// destroyed without having run.
struct DropReleaser {
    std::shared_ptr<WaitingTicket> ticket;
    ~DropReleaser() { ticket->end(WaitingTicket::State::dropped); }
};

} // namespace detail

template <class A, class... Args> std::shared_ptr<A> makeActor(Args&&... args) {
    return std::shared_ptr<A>(new A(std::forward<Args>(args)...), ActorDeleter{});
}

template <class F> QCoro::Task<detail::CallResult<F>> Actor::call(F body) {
    const std::shared_ptr<Actor> keepAlive = shared_from_this();
    auto toActor = [inbox = inbox_](std::function<void()> job) { inbox->post(std::move(job)); };
    detail::HandoffAwaiter<F, decltype(toActor)> handoff(std::move(body), std::move(toActor));
    co_return co_await handoff;
}

template <class F> std::invoke_result_t<F&> Actor::callWaiting(F body) {
    using R = std::invoke_result_t<F&>;
    static_assert(!detail::TaskValue<R>::isTask, "a waiting call's body must be synchronous");
    Q_ASSERT_X(!isCurrent(), "Actor", "callWaiting on the actor's own thread would wait for itself");
    if (isCurrent()) return body();
    auto ticket = std::make_shared<detail::WaitingTicket>();
    detail::Outcome<R> outcome;
    // The job refers to `body` and `outcome` here: this frame outlives it,
    // because it waits until the job has run or has been dropped.
    inbox_->post([&body, &outcome, ticket, releaser = std::make_shared<detail::DropReleaser>(ticket)] {
        try {
            if constexpr (std::is_void_v<R>) {
                body();
                outcome.set();
            } else {
                outcome.set(body());
            }
        } catch (...) {
            outcome.fail(std::current_exception());
        }
        ticket->end(detail::WaitingTicket::State::ran);
    });
    if (ticket->wait() == detail::WaitingTicket::State::dropped) return body();
    return outcome.take();
}

} // namespace tavrelo
