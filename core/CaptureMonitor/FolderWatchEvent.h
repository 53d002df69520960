#pragma once
// A change notice for the watched folder. A notice is a prompt to compare the
// folder listing with what is already known, never the record of which files
// are new.

#include <string>
#include <vector>

namespace tavrelo {

struct FolderWatchEvent {
    enum class Kind {
        /// Something changed at these paths: the folder itself or entries
        /// directly inside it, in the folder's canonical form, in reported
        /// order, duplicates kept.
        contentsChanged,
        /// Individual changes were lost; the folder has to be read again.
        rescanRequired,
        /// The folder itself went away (moved, renamed, deleted, unmounted) or
        /// watching failed to begin.
        rootInvalidated,
    };

    Kind kind = Kind::rescanRequired;
    std::vector<std::string> paths; ///< only for contentsChanged

    static FolderWatchEvent contentsChanged(std::vector<std::string> paths) {
        return FolderWatchEvent{Kind::contentsChanged, std::move(paths)};
    }
    static FolderWatchEvent rescanRequired() { return FolderWatchEvent{Kind::rescanRequired, {}}; }
    static FolderWatchEvent rootInvalidated() { return FolderWatchEvent{Kind::rootInvalidated, {}}; }

    friend bool operator==(const FolderWatchEvent&, const FolderWatchEvent&) = default;
};

} // namespace tavrelo
