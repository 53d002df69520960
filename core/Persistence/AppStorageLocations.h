#pragma once
// The folder in which the system keeps its own files, and the places in it:
// the history file, the thumbnails folder and the drafts folder. An immutable
// value; share it freely.

#include "Foundation/Expected.h"
#include "Persistence/StorageFileManager.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <vector>

namespace tavrelo {

class AppStorageLocations {
public:
    /// Locations under a root folder the caller chose.
    explicit AppStorageLocations(std::string root) : root_(std::move(root)) {}

    /// "Tavrelo" in the user's Application Support folder, which is created when
    /// missing; nothing else is created. Fails with the file manager's error.
    static Expected<AppStorageLocations, std::error_code> standard(
        const StorageFileManager& fileManager = StorageFileManager());

    /// Where the storage goes when Application Support cannot be used: the first
    /// of `candidates` that preparePrivateDirectory() accepts (created 0700, or
    /// taken only when it is a real folder of ours). Every refused candidate is
    /// handed to `refused` with its error and never used. Creates that root only;
    /// createDirectories() makes the rest. When none is accepted, the error of the
    /// last candidate (ENOENT for an empty list).
    using RefusedFolder = std::function<void(const std::string& path, std::error_code error)>;
    static Expected<AppStorageLocations, std::error_code>
    privateFallback(const std::vector<std::string>& candidates = privateFallbackCandidates(),
                    const RefusedFolder& refused = {});
    /// The folders privateFallback() tries, in order: "Tavrelo" in the runtime
    /// folder when it is absolute (the user's own, 0700), then "/tmp/Tavrelo-<uid>".
    /// Without arguments: $XDG_RUNTIME_DIR and this process's user.
    static std::vector<std::string> privateFallbackCandidates(const char* runtimeDirectory, uid_t uid);
    static std::vector<std::string> privateFallbackCandidates();

    const std::string& root() const { return root_; }
    std::string historyIndexFile() const;
    std::string thumbnailsDirectory() const;
    std::string draftsDirectory() const;

    /// Creates the root, "Thumbnails" and "Drafts" in that order, each with its
    /// missing parents; folders already there count as made. Stops at the first
    /// failure with its error; the folders made before it stay.
    Expected<void, std::error_code> createDirectories(
        const StorageFileManager& fileManager = StorageFileManager()) const;

    friend bool operator==(const AppStorageLocations&, const AppStorageLocations&) = default;

private:
    std::string root_;
};

} // namespace tavrelo
