#pragma once
// Writes a whole file so that readers, and a crash at any moment, see either
// the old contents or the new ones, never a part: the history, the drafts, the
// defaults domains and exports that overwrite on purpose.

#include "Files/TemporaryFile.h"
#include "Foundation/Expected.h"

#include <string>
#include <string_view>

#include <sys/types.h>

namespace tavrelo {

struct ReplaceOptions {
    /// Mode of a file that did not exist before, handed to open() (the umask
    /// applies). Private by default: history, drafts and settings are the user's alone.
    mode_t newFileMode = 0600;
    /// A regular file being replaced keeps its permission bits.
    bool keepExistingMode = true;
};

/// Writes `bytes` to a temporary file beside `path` (full write loop, fsync,
/// checked close), then renames it over `path`, replacing whatever is there (a
/// symbolic link at `path` is replaced, not followed), and flushes the folder.
/// The folder must exist. Every failure removes the temporary file and leaves
/// `path` as it was.
Expected<void, FileWriteError> atomicReplace(const std::string& path, std::string_view bytes,
                                             ReplaceOptions options = {},
                                             const FileCalls& calls = FileCalls::system());

} // namespace tavrelo
