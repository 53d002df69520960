#pragma once
// One batch of file-system events for a watched folder, reduced to at most one
// notice. The event flags are our own bits; a platform watcher translates its
// kernel's events into them (see Platform/InotifyWatchSet).

#include "CaptureMonitor/FolderWatchEvent.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrelo::watchflags {

inline constexpr std::uint32_t mustScanSubDirs = 0x01;
inline constexpr std::uint32_t userDropped = 0x02;
inline constexpr std::uint32_t kernelDropped = 0x04;
inline constexpr std::uint32_t eventIdsWrapped = 0x08;
/// Any of the four above: the batch lost individual changes.
inline constexpr std::uint32_t lostEvents = 0x0F;
inline constexpr std::uint32_t rootChanged = 0x20;
inline constexpr std::uint32_t unmount = 0x80;

} // namespace tavrelo::watchflags

namespace tavrelo {

/// File-system events as (path, flags) pairs, in the order they happened.
struct WatchBatch {
    std::vector<std::string> paths;
    std::vector<std::uint32_t> flags;

    bool empty() const { return paths.empty(); }
    void append(std::string path, std::uint32_t flag) {
        paths.push_back(std::move(path));
        flags.push_back(flag);
    }
};

/// Reduces one batch for the folder at rootPath (canonical form). Flags
/// missing at the end of the list count as 0.
///
/// - root changed, or the unmount of a volume whose path is a text prefix of
///   rootPath: rootInvalidated at once, the rest of the batch is not looked at;
/// - lost events: the batch becomes rescanRequired, whatever else it holds;
/// - otherwise the paths equal to rootPath or directly inside it are collected
///   (exact byte comparison) and become contentsChanged; none gives no notice.
std::optional<FolderWatchEvent> reduceWatchBatch(const std::string& rootPath, const std::vector<std::string>& paths,
                                                 const std::vector<std::uint32_t>& flags);

} // namespace tavrelo
