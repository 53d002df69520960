/*
 * Watches one folder and every folder above it through a single inotify instance and turns kernel
 * events into paths and flags in a WatchBatch. open sets up all watches or reports why it could
 * not; readEvents then drains the descriptor and gives each event to translate. Once the root or
 * its path is changed, markSpent reports that and removes the watches, and the set yields nothing
 * more.
 */
#include "Platform/InotifyWatchSet.h"

#include "Foundation/Paths.h"
#include "Logging/Log.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tavrelo {

namespace {

// IN_ONLYDIR makes adding the watch fail when the path is not a folder; IN_EXCL_UNLINK ends events
// for files already unlinked but still open.
constexpr std::uint32_t rootMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                                   IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr std::uint32_t ancestorMask = IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

void logWatchLimit(const std::string& rootPath) {
    qCCritical(Log::capture()).noquote() << QStringLiteral("Cannot watch %1: the per-user inotify limit is reached "
                                                           "(fs.inotify.max_user_watches / max_user_instances)")
                                                .arg(QString::fromStdString(rootPath));
}

} // namespace

Expected<std::unique_ptr<InotifyWatchSet>, InotifyWatchSet::StartFailure>
InotifyWatchSet::open(const std::string& rootPath, const AddWatch& addWatchOverride, ReadEvents readEvents) {
    const AddWatch addWatch = addWatchOverride ? addWatchOverride : [](int fd, const char* p, std::uint32_t m) {
        return ::inotify_add_watch(fd, p, m);
    };
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EMFILE) logWatchLimit(rootPath);
        return unexpected(StartFailure{error, error == EMFILE});
    }
    // From here the set owns fd, so the early returns below close it through the destructor.
    std::unique_ptr<InotifyWatchSet> set(new InotifyWatchSet(fd, rootPath));
    set->read_ = readEvents ? std::move(readEvents) : [](int descriptor, void* buffer, size_t count) {
        return ::read(descriptor, buffer, count);
    };
    set->rootWd_ = addWatch(fd, rootPath.c_str(), rootMask);
    if (set->rootWd_ < 0) {
        // Saved first, since logging may change errno.
        const int error = errno;
        if (error == ENOSPC) logWatchLimit(rootPath);
        return unexpected(StartFailure{error, error == ENOSPC});
    }
    // Every folder on the way to the root, so that a rename or removal along
    // the path invalidates the root like a change of the root itself.
    std::string child = rootPath;
    // For /home/u/Shots this watches /home/u for "Shots", /home for "u" and / for "home";
    // translate compares event names with these.
    while (child != "/" && !child.empty()) {
        const std::string parent = paths::deletingLastComponent(child);
        if (parent.empty()) break;
        const int wd = addWatch(fd, parent.c_str(), ancestorMask);
        if (wd >= 0) {
            set->ancestors_[wd] = paths::lastComponent(child);
        } else if (errno == ENOSPC) {
            logWatchLimit(rootPath);
            return unexpected(StartFailure{ENOSPC, true});
        } else {
            // Other failures, such as an unreadable ancestor, are tolerated: only changes seen
            // through that folder are missed.
            qCDebug(Log::capture()).noquote()
                << QStringLiteral("Not watching ancestor %1 of the watched folder: %2")
                       .arg(QString::fromStdString(parent), QString::fromUtf8(std::strerror(errno)));
        }
        child = parent;
    }
    return set;
}

InotifyWatchSet::~InotifyWatchSet() {
    if (fd_ >= 0) ::close(fd_);
}

void InotifyWatchSet::readEvents(WatchBatch& out) {
    // Aligned because the events are read in place as structs.
    alignas(struct inotify_event) char buffer[64 * 1024];
    while (true) {
        const ssize_t n = read_(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // EAGAIN: drained
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
            translate(event->wd, event->mask, event->len > 0 ? event->name : nullptr, out);
            // len includes the padding after the name, so this lands on the next event.
            offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
}

void InotifyWatchSet::translate(int wd, std::uint32_t mask, const char* name, WatchBatch& out) {
    if (spent_) return;
    // An overflow event belongs to no watch (its wd is -1), so it is handled before the
    // descriptors are compared.
    if (mask & IN_Q_OVERFLOW) {
        out.append(rootPath_, watchflags::kernelDropped);
        return;
    }
    if (wd == rootWd_) {
        if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) return markSpent(out);
        out.append(name && *name ? paths::appendComponent(rootPath_, name) : rootPath_, 0);
        return;
    }
    const auto ancestor = ancestors_.find(wd);
    if (ancestor == ancestors_.end()) return;
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return markSpent(out);
    // An ancestor also reports its other children; only the loss of the one leading to the root
    // counts.
    if ((mask & (IN_DELETE | IN_MOVED_FROM)) && name && ancestor->second == name) return markSpent(out);
}

void InotifyWatchSet::markSpent(WatchBatch& out) {
    out.append(rootPath_, watchflags::rootChanged);
    // Removing a watch makes the kernel queue IN_IGNORED; this flag has translate drop those and
    // whatever else is still in the buffer.
    spent_ = true;
    if (rootWd_ >= 0) ::inotify_rm_watch(fd_, rootWd_);
    for (const auto& [wd, _] : ancestors_) ::inotify_rm_watch(fd_, wd);
    ancestors_.clear();
    rootWd_ = -1;
}

} // namespace tavrelo
