#pragma once
// The last guarantee of the quit: once armed, the process ends when the
// deadline passes, even while a pool thread still runs work that cannot stop
// (a decode inside a library) and a destructor waits for it. The deadline
// runs on its own thread; destroying the deadline before it passes disarms it.
// main() owns one for the whole run, so that the waits of the application
// object's end (pool threads joined) fall within the deadline too.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrelo::app {

class QuitDeadline {
public:
    /// `end` runs on the deadline's thread when the deadline passes; by
    /// default endProcess().
    explicit QuitDeadline(std::function<void()> end = &QuitDeadline::endProcess);
    /// Disarms and waits for the deadline's thread.
    ~QuitDeadline();
    QuitDeadline(const QuitDeadline&) = delete;
    QuitDeadline& operator=(const QuitDeadline&) = delete;

    /// Starts the deadline `limit` from now; only the first call counts.
    void arm(std::chrono::milliseconds limit);

    /// Logs and ends the process with status 0 at once, running no destructor
    /// and no exit handler: the drafts and the checkpoint were written when
    /// the quit began, and whatever still runs would only be waited for.
    static void endProcess();

private:
    std::function<void()> end_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool disarmed_ = false;
    std::thread thread_;
};

} // namespace tavrelo::app
