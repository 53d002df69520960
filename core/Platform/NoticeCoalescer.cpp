#include "Platform/NoticeCoalescer.h"

#include <utility>

namespace tavrelo {

std::optional<WatchBatch> NoticeCoalescer::add(Clock::time_point now, WatchBatch events) {
    if (events.empty()) return std::nullopt;
    const bool quiet = !lastEvent_ || now - *lastEvent_ >= latency_;
    lastEvent_ = now;
    if (quiet && gathered_.empty()) {
        lastHandOver_ = now;
        return events;
    }
    for (std::size_t i = 0; i < events.paths.size(); ++i) gathered_.append(std::move(events.paths[i]), events.flags[i]);
    return std::nullopt;
}

std::optional<NoticeCoalescer::Clock::time_point> NoticeCoalescer::deadline() const {
    if (gathered_.empty()) return std::nullopt;
    // Without an earlier hand-over (cannot happen: the first event of a
    // quiet period is handed on at once) the events are due now.
    return lastHandOver_ ? *lastHandOver_ + latency_ : *lastEvent_;
}

std::optional<WatchBatch> NoticeCoalescer::takeDue(Clock::time_point now) {
    const auto due = deadline();
    if (!due || now < *due) return std::nullopt;
    lastHandOver_ = now;
    return std::exchange(gathered_, WatchBatch{});
}

} // namespace tavrelo
