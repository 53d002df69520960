#pragma once
// Where work for one thread is dropped off: a function posted to a thread's
// inbox runs on that thread, from its Qt event loop, in posting order.
//
// Every hop between threads in the asynchronous base goes through an inbox
// (or, for the thread pool, through detail::startInPool): an actor receives
// its calls through its own, and a suspended coroutine is resumed through the
// inbox of the thread it was suspended on. Posting and receiving both take one
// process-wide std::mutex, the receiver before it touches anything the poster
// wrote. Qt's event queue alone would order the two sides too, but its
// futex-based locks are invisible to ThreadSanitizer.
//
// Once the thread has finished, posted functions are dropped unrun: a
// coroutine waiting to be resumed there is never resumed.

#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class QThreadPool;

namespace tavrelo {

class ThreadInbox {
public:
    /// The inbox of the calling thread, created on first use. The thread must
    /// run a Qt event loop for anything posted to it to run.
    static std::shared_ptr<ThreadInbox> current();
    /// The inbox of the application's main thread; usable from any thread.
    static std::shared_ptr<ThreadInbox> mainThread();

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

    /// Thread-safe. How many posted functions have not started yet: what a
    /// test waits on to know work is queued behind a running one.
    std::size_t waiting() const;

private:
    class Anchor;
    /// Lives on the thread; null once the thread has finished or the inbox is gone.
    struct AnchorSlot {
        Anchor* object;
    };
    static void close(AnchorSlot& slot, bool deleteNow);

    std::shared_ptr<AnchorSlot> slot_;
};

namespace detail {
std::mutex& handoffMutex();
/// Runs `fn` on a thread of `pool`, handed over the way an inbox hands over.
void startInPool(QThreadPool* pool, std::function<void()> fn);
} // namespace detail

} // namespace tavrelo
