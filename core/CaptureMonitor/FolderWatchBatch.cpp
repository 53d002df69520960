/*
 * Boils a batch of events down to one notice by severity: a lost root beats lost events, which
 * beat plain changes.
 */
#include "CaptureMonitor/FolderWatchBatch.h"

#include "Foundation/Paths.h"

namespace tavrelo {

std::optional<FolderWatchEvent> reduceWatchBatch(const std::string& rootPath, const std::vector<std::string>& paths,
                                                 const std::vector<std::uint32_t>& flags) {
    std::vector<std::string> collected;
    bool rescan = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::uint32_t f = i < flags.size() ? flags[i] : 0;
        const std::string& path = paths[i];
        if (f & watchflags::rootChanged) return FolderWatchEvent::rootInvalidated();
        if ((f & watchflags::unmount) && rootPath.starts_with(path)) return FolderWatchEvent::rootInvalidated();
        if (f & watchflags::lostEvents) {
            rescan = true;
            // Goes on instead of returning, because a later entry may still report the root as
            // gone, and that outranks a rescan.
            continue;
        }
        // For root /a, /a/x.png is kept and /a/b/x.png is dropped.
        if (path == rootPath || paths::deletingLastComponent(path) == rootPath) collected.push_back(path);
    }
    if (rescan) return FolderWatchEvent::rescanRequired();
    if (!collected.empty()) return FolderWatchEvent::contentsChanged(std::move(collected));
    return std::nullopt;
}

} // namespace tavrelo
