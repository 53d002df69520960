#pragma once
// The folder in which the system keeps its own files, and the places in it:
// the history file, the thumbnails folder and the drafts folder. An immutable
// value; share it freely.

#include "Foundation/Expected.h"
#include "Persistence/StorageFileManager.h"

#include <string>
#include <sys/types.h>
#include <system_error>

namespace tavrelo {

class AppStorageLocations {
public:
    /// Locations under a root folder the caller chose.
    explicit AppStorageLocations(std::string root) : root_(std::move(root)) {}

    /// "Tavrelo" in the user's Application Support folder, which is created when
    /// missing; nothing else is created. Fails with the file manager's error.
    static Expected<AppStorageLocations, std::error_code> standard(
        const StorageFileManager& fileManager = StorageFileManager());

    /// Where the storage goes when Application Support cannot be used: a folder
    /// private to this user ("Tavrelo" in $XDG_RUNTIME_DIR, else "/tmp/Tavrelo-<uid>"),
    /// created 0700 and refused unless it is a real folder of ours. Creates the
    /// root only; createDirectories() makes the rest.
    static Expected<AppStorageLocations, std::error_code> privateFallback();
    /// The root privateFallback() uses for that runtime folder (may be null) and user.
    static std::string privateFallbackRoot(const char* runtimeDirectory, uid_t uid);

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
