#pragma once
// The inotify side of watching one folder: one inotify instance with a watch on
// the folder and one on each of its ancestors, and the translation of kernel
// events into (path, flags) pairs with the flags of CaptureMonitor/FolderWatchBatch.
//
// - an entry event in the folder gives the entry's path (the folder's own path
//   for a nameless event, such as the close of a file written with O_TMPFILE);
// - a queue overflow gives the lost-events flag;
// - the folder deleted, moved or unmounted, or an ancestor deleted or moved, or
//   the entry leading to the folder removed from an ancestor, gives root-changed.
//   After that the set is spent: its watches are removed and it reports nothing,
//   because events of a folder that is no longer at the watched path would be
//   reported under a path they do not belong to.

#include "CaptureMonitor/FolderWatchBatch.h"
#include "Foundation/Expected.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <sys/types.h>

namespace tavrelo {

class InotifyWatchSet {
public:
    /// inotify_add_watch, replaceable so that tests can provoke its failures.
    using AddWatch = std::function<int(int fd, const char* path, std::uint32_t mask)>;
    /// read() of the instance's descriptor, replaceable so that tests can hand
    /// in what a machine cannot always be made to send (a queue overflow, an unmount).
    using ReadEvents = std::function<ssize_t(int fd, void* buffer, size_t count)>;

    struct StartFailure {
        int error = 0;           ///< errno of the failing call
        bool watchLimit = false; ///< the per-user watch or instance limit was reached
    };

    /// Opens the instance and adds the watches for rootPath (canonical form).
    /// Ancestors that may not be watched (no read permission) are passed over:
    /// the folder is still watched, only moves of that ancestor go unnoticed.
    static Expected<std::unique_ptr<InotifyWatchSet>, StartFailure>
    open(const std::string& rootPath, const AddWatch& addWatch = {}, ReadEvents readEvents = {});
    ~InotifyWatchSet();
    InotifyWatchSet(const InotifyWatchSet&) = delete;
    InotifyWatchSet& operator=(const InotifyWatchSet&) = delete;

    int fd() const { return fd_; }
    const std::string& rootPath() const { return rootPath_; }

    /// Reads every event waiting on the (non-blocking) descriptor and appends
    /// its translation to `out`.
    void readEvents(WatchBatch& out);

private:
    InotifyWatchSet(int fd, std::string rootPath) : fd_(fd), rootPath_(std::move(rootPath)) {}
    void translate(int wd, std::uint32_t mask, const char* name, WatchBatch& out);
    void markSpent(WatchBatch& out);

    int fd_ = -1;
    std::string rootPath_;
    ReadEvents read_;
    int rootWd_ = -1;
    /// Ancestor watch -> the name of the next component on the way to the folder.
    std::unordered_map<int, std::string> ancestors_;
    bool spent_ = false;
};

} // namespace tavrelo
