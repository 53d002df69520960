/*
 * Swaps new contents into a path through writeTemporaryFile() and rename(). The temporary file
 * goes into the target's own folder because rename() cannot cross file systems.
 */
#include "Files/AtomicReplace.h"

#include "Foundation/Paths.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include <sys/stat.h>

namespace tavrelo {

Expected<void, FileWriteError> atomicReplace(const std::string& path, std::string_view bytes,
                                             ReplaceOptions options, const FileCalls& calls) {
    std::string folder = paths::deletingLastComponent(path);
    if (folder.empty()) folder = ".";

    std::optional<mode_t> exactMode;
    struct stat existing {};
    // lstat() looks at a link itself, not its target, so a link, like a missing file, leaves
    // exactMode empty and newFileMode applies.
    if (options.keepExistingMode && ::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        exactMode = existing.st_mode & 07777;

    auto temporary = writeTemporaryFile(folder, bytes, options.newFileMode, exactMode, calls);
    if (!temporary) return unexpected(temporary.error());
    if (::rename(temporary->c_str(), path.c_str()) != 0) {
        const int error = errno;
        removeQuietly(*temporary);
        return unexpected(FileWriteError{FileWriteError::Step::rename, error});
    }
    syncFolder(folder);
    return {};
}

} // namespace tavrelo
