#pragma once
// The reader of one watched folder: a thread that waits on the inotify
// descriptor and on a stop signal, gathers kernel events with the notice
// coalescing rule and hands each batch, reduced to at most one notice, to its
// sink. Batches are handed on one after another from this one thread, and no
// notice is handed on once stop() has returned.

#include "CaptureMonitor/FolderWatchEvent.h"
#include "Platform/InotifyWatchSet.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tavrelo {

class InotifyWatchReader {
public:
    using Sink = std::function<void(FolderWatchEvent)>;

    /// rootPath in canonical form; nothing is touched before start().
    InotifyWatchReader(std::string rootPath, std::chrono::nanoseconds latency, Sink sink,
                       InotifyWatchSet::AddWatch addWatch = {});
    ~InotifyWatchReader(); ///< stops
    InotifyWatchReader(const InotifyWatchReader&) = delete;
    InotifyWatchReader& operator=(const InotifyWatchReader&) = delete;

    /// Adds the watches and starts the thread. False when watching cannot begin
    /// (folder missing or unreadable, watch limit reached: see InotifyWatchSet).
    bool start();

    /// Ends the thread and closes the descriptors; may be called more than once
    /// and from any thread, the reader's own included (then it ends after the
    /// current hand-over).
    void stop();

    const std::string& rootPath() const { return rootPath_; }

private:
    struct Shared;

    std::string rootPath_;
    std::chrono::nanoseconds latency_;
    InotifyWatchSet::AddWatch addWatch_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace tavrelo
