#pragma once
// Gathers file-system events into batches the way the watched-folder stream
// is specified: the first event after at least `latency` of quiet is handed on
// at once; events that follow are gathered and handed on together at the
// previous hand-over plus `latency`. Pure timing logic, driven by the caller's
// clock, so it is tested without sleeping.

#include "CaptureMonitor/FolderWatchBatch.h"

#include <chrono>
#include <optional>

namespace tavrelo {

class NoticeCoalescer {
public:
    using Clock = std::chrono::steady_clock;

    explicit NoticeCoalescer(std::chrono::nanoseconds latency) : latency_(latency) {}

    /// Takes the events read at `now`. Returns the batch to hand on at once,
    /// or nothing when the events wait for the next hand-over.
    std::optional<WatchBatch> add(Clock::time_point now, WatchBatch events);
    /// When gathered events are due, if any wait.
    std::optional<Clock::time_point> deadline() const;
    /// The gathered events when their time has come at `now`.
    std::optional<WatchBatch> takeDue(Clock::time_point now);

private:
    std::chrono::nanoseconds latency_;
    std::optional<Clock::time_point> lastEvent_;
    std::optional<Clock::time_point> lastHandOver_;
    WatchBatch gathered_;
};

} // namespace tavrelo
