#pragma once
// Lists the watched folder and takes fresh looks at single files in it.
//
// Candidates are only dated regular files directly inside the folder whose
// name does not begin with "." (which also passes over our own ".tavrelo-*"
// temporary files) and whose path is valid UTF-8 (a path that is not could not
// enter a capture record). Symbolic links are never followed. Every call reads
// the file system afresh: the intake polls growing files through it.

#include "CaptureMonitor/FileSnapshot.h"
#include "Foundation/Expected.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrelo {

enum class DirectoryScanError { folderMissing, permissionDenied, unreadable };

/// "folderMissing", "permissionDenied" or "unreadable".
const char* directoryScanErrorName(DirectoryScanError error);

namespace DirectoryScanner {

/// The candidates directly inside the folder, in the order the file system
/// lists them. Entries that are not candidates are dropped without a word.
Expected<std::vector<FileSnapshot>, DirectoryScanError> scan(const std::string& folder);

/// A fresh snapshot of the entry at `path`, or nothing when it is not (or no
/// longer) a candidate or cannot be read.
std::optional<FileSnapshot> snapshot(const std::string& path);

} // namespace DirectoryScanner

/// Where the intake gets its listings and snapshots: the file system, or a
/// fake in tests (for instance one without birth times).
class SnapshotSource {
public:
    virtual ~SnapshotSource() = default;
    virtual Expected<std::vector<FileSnapshot>, DirectoryScanError> scan(const std::string& folder) const = 0;
    virtual std::optional<FileSnapshot> snapshot(const std::string& path) const = 0;
};

class FileSystemSnapshotSource final : public SnapshotSource {
public:
    Expected<std::vector<FileSnapshot>, DirectoryScanError> scan(const std::string& folder) const override {
        return DirectoryScanner::scan(folder);
    }
    std::optional<FileSnapshot> snapshot(const std::string& path) const override {
        return DirectoryScanner::snapshot(path);
    }
};

} // namespace tavrelo
