#pragma once
// Where work for one thread is dropped off: a function posted to a thread's
// inbox runs on that thread, from its Qt event loop, in posting order.
//
// Every hop between threads in the asynchronous base goes through an inbox:
// an actor receives its calls through its own, and a suspended coroutine is
// resumed through the inbox of the thread it was suspended on. Posting takes
// one process-wide std::mutex that the receiving side takes again before it
// runs the function; Qt's event queue alone would order the two sides too,
// but its futex-based locks are invisible to ThreadSanitizer.
//
// Once the thread has finished, posted functions are dropped unrun: a
// coroutine waiting to be resumed there is never resumed.

#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

namespace tavrelo {

class ThreadInbox {
public:
    /// The inbox of the calling thread, created on first use. The thread must
    /// run a Qt event loop for anything posted to it to run.
    static std::shared_ptr<ThreadInbox> current();

    /// An inbox for `thread`, which may not have started yet.
    explicit ThreadInbox(QThread* thread);
    ~ThreadInbox();
    ThreadInbox(const ThreadInbox&) = delete;
    ThreadInbox& operator=(const ThreadInbox&) = delete;

    /// Thread-safe. Never runs `fn` before returning, even when called on the
    /// inbox's own thread.
    void post(std::function<void()> fn);
    void resume(std::coroutine_handle<> coroutine) {
        post([coroutine] { coroutine.resume(); });
    }

private:
    /// The object on the thread that events are posted to; null once the
    /// thread has finished or the inbox is gone.
    struct Anchor {
        QObject* object;
    };
    static void close(Anchor& anchor, bool deleteNow);

    std::shared_ptr<Anchor> anchor_;
};

namespace detail {
std::mutex& handoffMutex();

/// Hands `fn` to another thread: `dispatch` receives a function to queue
/// there (it must not run it inline). The hand-over happens under one mutex
/// that the receiving thread takes again before running `fn`, so the hand-off
/// is ordered in terms every tool sees.
template <class Dispatch> void handOff(Dispatch&& dispatch, std::function<void()> fn) {
    std::lock_guard lock(handoffMutex());
    dispatch(std::function<void()>([fn = std::move(fn)] {
        { std::lock_guard entered(handoffMutex()); }
        fn();
    }));
}
} // namespace detail

} // namespace tavrelo
