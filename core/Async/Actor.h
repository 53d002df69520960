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

#include "Async/Handoff.h"
#include "Async/ThreadInbox.h"

#include <QCoroTask>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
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

    /// True on the actor's thread, where its state may be touched.
    bool isCurrent() const { return QThread::currentThread() == &thread_; }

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

template <class A, class... Args> std::shared_ptr<A> makeActor(Args&&... args) {
    return std::shared_ptr<A>(new A(std::forward<Args>(args)...), ActorDeleter{});
}

template <class F> QCoro::Task<detail::CallResult<F>> Actor::call(F body) {
    const std::shared_ptr<Actor> keepAlive = shared_from_this();
    auto toActor = [inbox = inbox_](std::function<void()> job) { inbox->post(std::move(job)); };
    detail::HandoffAwaiter<F, decltype(toActor)> handoff(std::move(body), std::move(toActor));
    co_return co_await handoff;
}

} // namespace tavrelo
