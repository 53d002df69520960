#pragma once
// Folder watching on Linux: inotify, one reader thread per open notice stream
// (see InotifyWatchReader and InotifyWatchSet).
//
// The watched folder is resolved with realpath (every symbolic link followed;
// the path as given, standardised, when that fails) and notices carry paths
// under that canonical form. Notices are coalesced with `latency`: the first
// change after a quiet period is reported at once, later ones together at most
// once per latency. A started stream is never finished by the watcher, not
// even after rootInvalidated: what to do when the folder is gone is the
// consumer's decision.

#include "CaptureMonitor/FolderWatching.h"
#include "Platform/InotifyWatchSet.h"

#include <chrono>

namespace tavrelo {

class InotifyFolderWatcher final : public FolderWatching {
public:
    /// The application uses 0.2 s. `addWatch` replaces inotify_add_watch in tests.
    explicit InotifyFolderWatcher(std::chrono::nanoseconds latency, InotifyWatchSet::AddWatch addWatch = {})
        : latency_(latency), addWatch_(std::move(addWatch)) {}

    /// When watching cannot begin (folder missing or unreadable, watch limit
    /// reached), the stream yields rootInvalidated once and ends.
    Notices events(const std::string& folder) override;

    std::chrono::nanoseconds latency() const { return latency_; }

    /// How many notices wait for a slow consumer; beyond that the oldest waiting
    /// one is dropped, silently, so memory stays fixed however long it is busy.
    static constexpr std::size_t waitingNoticeLimit = 64;
    /// The notice stream with that buffering.
    static std::pair<AsyncChannel<FolderWatchEvent>::Sender, Notices> makeNoticeStream();

private:
    std::chrono::nanoseconds latency_;
    InotifyWatchSet::AddWatch addWatch_;
};

} // namespace tavrelo
