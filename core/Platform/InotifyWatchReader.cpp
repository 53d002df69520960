#include "Platform/InotifyWatchReader.h"

#include "CaptureMonitor/FolderWatchBatch.h"
#include "Platform/NoticeCoalescer.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tavrelo {

/// What the thread owns. Kept apart from the reader object so that a reader
/// stopped from its own thread can let the thread finish on its own.
struct InotifyWatchReader::Shared {
    std::unique_ptr<InotifyWatchSet> watches;
    int stopFd = -1;
    Sink sink;
    NoticeCoalescer coalescer;
    std::mutex deliveryMutex; ///< held while a batch is handed on, and by stop()
    std::atomic<bool> stopped{false};

    Shared(std::chrono::nanoseconds latency, Sink s) : sink(std::move(s)), coalescer(latency) {}
    ~Shared() {
        if (stopFd >= 0) ::close(stopFd);
    }

    void deliver(const WatchBatch& batch) {
        auto notice = reduceWatchBatch(watches->rootPath(), batch.paths, batch.flags);
        if (!notice) return;
        std::lock_guard lock(deliveryMutex);
        if (!stopped.load()) sink(std::move(*notice));
    }

    void run() {
        using Clock = NoticeCoalescer::Clock;
        while (true) {
            struct timespec timeout {};
            struct timespec* timeoutPtr = nullptr;
            if (const auto due = coalescer.deadline()) {
                const auto wait = std::max(Clock::duration::zero(), *due - Clock::now());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
                timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
                timeout.tv_nsec = static_cast<long>(ns % 1000000000);
                timeoutPtr = &timeout;
            }
            pollfd fds[2] = {{watches->fd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
            const int ready = ::ppoll(fds, 2, timeoutPtr, nullptr);
            if (ready < 0 && errno != EINTR) break;
            if (stopped.load() || (fds[1].revents & POLLIN)) break;
            if (fds[0].revents & POLLIN) {
                WatchBatch read;
                watches->readEvents(read);
                if (auto now = coalescer.add(Clock::now(), std::move(read))) deliver(*now);
            }
            if (auto due = coalescer.takeDue(Clock::now())) deliver(*due);
        }
        // The inotify instance goes with the thread, so that no watch outlives it.
        watches.reset();
    }
};

InotifyWatchReader::InotifyWatchReader(std::string rootPath, std::chrono::nanoseconds latency, Sink sink,
                                       InotifyWatchSet::AddWatch addWatch)
    : rootPath_(std::move(rootPath)), latency_(latency), addWatch_(std::move(addWatch)),
      shared_(std::make_shared<Shared>(latency, std::move(sink))) {}

InotifyWatchReader::~InotifyWatchReader() {
    stop();
}

bool InotifyWatchReader::start() {
    if (thread_.joinable() || shared_->stopped.load()) return false;
    auto watches = InotifyWatchSet::open(rootPath_, addWatch_);
    if (!watches) return false;
    const int stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) return false;
    shared_->watches = std::move(*watches);
    shared_->stopFd = stopFd;
    thread_ = std::thread([shared = shared_] { shared->run(); });
    return true;
}

void InotifyWatchReader::stop() {
    {
        // Waits for a hand-over in progress, so none happens after stop().
        // From the reader thread itself (a sink that stops its own reader)
        // the lock is already held: the flag alone is enough there.
        const bool onReader = thread_.joinable() && std::this_thread::get_id() == thread_.get_id();
        std::unique_lock lock(shared_->deliveryMutex, std::defer_lock);
        if (!onReader) lock.lock();
        if (shared_->stopped.exchange(true)) return;
    }
    if (shared_->stopFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(shared_->stopFd, &one, sizeof one);
    }
    if (!thread_.joinable()) return;
    if (std::this_thread::get_id() == thread_.get_id())
        thread_.detach();
    else
        thread_.join();
}

} // namespace tavrelo
