#pragma once
// A stream of values from producers on any thread to one consumer coroutine.
//
//   auto [sender, receiver] = AsyncChannel<Event>::make(Buffering::unbounded());
//   sender.onTermination([] { ... });            // once: finished or consumer gone
//   sender.send(event);                          // any thread, never waits
//   while (auto event = co_await receiver.next(stop)) handle(*event);
//
// - Buffering: unbounded keeps every value until it is taken; keepNewest(n)
//   keeps the n newest values not yet taken and drops the oldest, silently.
// - The consumer resumes on its own thread, which must run a Qt event loop.
//   After finish() it still receives what was buffered, then std::nullopt.
// - The stream terminates exactly once, at the first of: finish() (or the
//   last copy of the sender dropped), the receiver destroyed, or a stop
//   requested on the token given to next(). The termination handler then runs
//   once, on the thread that ended the stream, outside any lock. A handler set
//   after termination runs at once. A consumer that gave up (receiver
//   destroyed or stop) drops the buffer, and later sends are refused.

#include "Async/ThreadInbox.h"

#include <QCoroTask>

#include <algorithm>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace tavrelo {

struct Buffering {
    static Buffering unbounded() { return {0}; }
    /// `count` is at least 1.
    static Buffering keepNewest(std::size_t count) { return {std::max<std::size_t>(count, 1)}; }

    std::size_t limit; ///< 0: unbounded
};

namespace detail {

template <class T> class ChannelState {
public:
    explicit ChannelState(Buffering buffering) : buffering_(buffering) {}

    bool send(T value) {
        std::coroutine_handle<> waiter;
        std::shared_ptr<ThreadInbox> home;
        {
            std::lock_guard lock(mutex_);
            if (finished_ || cancelled_) return false;
            buffer_.push_back(std::move(value));
            if (buffering_.limit != 0 && buffer_.size() > buffering_.limit) buffer_.pop_front();
            takeWaiter(waiter, home);
        }
        if (waiter) home->resume(waiter);
        return true;
    }

    /// Producer side done (`finished`) or consumer side gone (cancelled).
    void terminate(bool finished) {
        std::coroutine_handle<> waiter;
        std::shared_ptr<ThreadInbox> home;
        std::function<void()> handler;
        std::deque<T> dropped;
        {
            std::lock_guard lock(mutex_);
            if (finished ? (finished_ || cancelled_) : cancelled_) return;
            (finished ? finished_ : cancelled_) = true;
            if (!finished) dropped.swap(buffer_);
            if (!handlerRan_) {
                handlerRan_ = true;
                handler.swap(onTermination_);
            }
            takeWaiter(waiter, home);
        }
        if (waiter) home->resume(waiter);
        if (handler) handler();
    }

    void setOnTermination(std::function<void()> handler) {
        {
            std::lock_guard lock(mutex_);
            if (!handlerRan_) {
                onTermination_ = std::move(handler);
                return;
            }
        }
        if (handler) handler();
    }

    /// True when a value or the end is there without waiting (`out` holds the
    /// value, or nothing at the end); otherwise registers `waiter`.
    bool takeOrWait(std::coroutine_handle<> waiter, std::optional<T>& out) {
        std::lock_guard lock(mutex_);
        if (takeReady(out)) return true;
        waiter_ = waiter;
        home_ = ThreadInbox::current();
        return false;
    }

    /// After a wake-up: the next value, or nothing at the end.
    std::optional<T> takeAfterWake() {
        std::lock_guard lock(mutex_);
        std::optional<T> out;
        takeReady(out); // woken without a value only by the end
        return out;
    }

private:
    bool takeReady(std::optional<T>& out) {
        if (cancelled_) return true;
        if (!buffer_.empty()) {
            out.emplace(std::move(buffer_.front()));
            buffer_.pop_front();
            return true;
        }
        return finished_;
    }

    void takeWaiter(std::coroutine_handle<>& waiter, std::shared_ptr<ThreadInbox>& home) {
        waiter = std::exchange(waiter_, nullptr);
        home = std::move(home_);
    }

    std::mutex mutex_;
    const Buffering buffering_;
    std::deque<T> buffer_;
    bool finished_ = false;
    bool cancelled_ = false;
    bool handlerRan_ = false;
    std::function<void()> onTermination_;
    std::coroutine_handle<> waiter_;
    std::shared_ptr<ThreadInbox> home_;
};

} // namespace detail

template <class T> class AsyncChannel {
    using State = detail::ChannelState<T>;

public:
    /// The producing end. Copies share the stream; when the last copy goes,
    /// the stream is finished (a forgotten finish() never leaves the consumer
    /// waiting). Thread-safe.
    class Sender {
    public:
        /// False when the stream has terminated and `value` was not taken in.
        bool send(T value) const { return link_->state->send(std::move(value)); }
        void finish() const { link_->state->terminate(true); }
        void onTermination(std::function<void()> handler) const { link_->state->setOnTermination(std::move(handler)); }

    private:
        friend class AsyncChannel;
        struct Link {
            explicit Link(std::shared_ptr<State> s) : state(std::move(s)) {}
            Link(const Link&) = delete;
            Link& operator=(const Link&) = delete;
            ~Link() { state->terminate(true); }
            const std::shared_ptr<State> state;
        };
        explicit Sender(std::shared_ptr<State> state) : link_(std::make_shared<Link>(std::move(state))) {}
        std::shared_ptr<Link> link_;
    };

    /// The consuming end: one consumer, awaiting one value at a time.
    /// Destroying it ends the stream.
    class Receiver {
    public:
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&& other) noexcept {
            if (this != &other) {
                release();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        ~Receiver() { release(); }

        /// The next value, or std::nullopt once the stream has ended. A stop
        /// requested on `stop` (before or while waiting) ends the stream.
        QCoro::Task<std::optional<T>> next(std::stop_token stop = {}) {
            std::shared_ptr<State> state = state_;
            if (stop.stop_requested()) state->terminate(false);
            NextAwaiter awaiter(std::move(state), std::move(stop));
            co_return co_await awaiter;
        }

    private:
        friend class AsyncChannel;
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void release() {
            if (state_) std::exchange(state_, nullptr)->terminate(false);
        }

        class NextAwaiter {
        public:
            NextAwaiter(std::shared_ptr<State> state, std::stop_token stop)
                : step_(std::make_shared<Step>(std::move(state), std::move(stop))) {}
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<> waiter) {
                Step& s = *step_;
                s.ready = s.state->takeOrWait(waiter, s.value);
                if (s.ready) return false;
                s.onStop = std::make_unique<std::stop_callback<CancelOnStop>>(s.stop, CancelOnStop{s.state.get()});
                return true;
            }
            std::optional<T> await_resume() {
                Step& s = *step_;
                s.onStop.reset();
                return s.ready ? std::move(s.value) : s.state->takeAfterWake();
            }

        private:
            struct CancelOnStop {
                State* state;
                void operator()() const { state->terminate(false); }
            };
            struct Step {
                std::shared_ptr<State> state;
                std::stop_token stop;
                bool ready = false;
                std::optional<T> value;
                std::unique_ptr<std::stop_callback<CancelOnStop>> onStop;
            };
            std::shared_ptr<Step> step_;
        };

        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> make(Buffering buffering) {
        auto state = std::make_shared<State>(buffering);
        return {Sender(state), Receiver(state)};
    }
};

} // namespace tavrelo
