#pragma once
// The first half of every atomic write: the bytes go to a fresh temporary file
// beside the target, written in full, flushed to disk and closed, each step
// checked. Only a file that went through all of that may be renamed into place,
// so a short write, a full volume or a failing close never shows up under a
// final name.

#include "Foundation/Expected.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tavrelo {

/// Why a file could not be written: the step that failed and the system's error number.
struct FileWriteError {
    enum class Step { create, write, sync, close, rename };
    Step step = Step::create;
    int errorNumber = 0;

    /// The system's text for the error, prefixed by the step, e.g. "write: No space left on device".
    std::string message() const;
    friend bool operator==(const FileWriteError&, const FileWriteError&) = default;
};

/// The system calls a write (or a store's read) goes through. Tests replace
/// single calls to provoke what a full or failing volume does (short writes,
/// EINTR, failing fsync or close, EIO on read) and to let another file appear
/// at a name just before it is taken.
/// Each behaves like the system call of the same name: -1 and errno on failure.
struct FileCalls {
    std::function<ssize_t(int fd, const void* bytes, size_t count)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    /// renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE)
    std::function<int(const char* from, const char* to)> renameExclusive;
    /// read(), for the stores that read a whole file back (history, settings).
    std::function<ssize_t(int fd, void* buffer, size_t count)> read;

    /// The real calls.
    static const FileCalls& system();
};

/// Creates a temporary file in `folder` (named by AtomicFileWriter::temporaryName(),
/// O_EXCL, never following a link), writes all `bytes` (retrying short writes and
/// EINTR), fsyncs and closes it, and returns its path. `createMode` is the mode
/// handed to open() (the umask applies); `exactMode`, when given, is set with
/// fchmod() afterwards regardless of the umask. On failure the file is removed.
Expected<std::string, FileWriteError> writeTemporaryFile(const std::string& folder, std::string_view bytes,
                                                         mode_t createMode,
                                                         std::optional<mode_t> exactMode = {},
                                                         const FileCalls& calls = FileCalls::system());

/// Flushes a folder's entries (a rename just done in it) to disk. Best effort:
/// some file systems refuse, and the rename itself has already succeeded.
void syncFolder(const std::string& folder);

/// unlink() that keeps errno, for clean-up on failure paths.
void removeQuietly(const std::string& path);

} // namespace tavrelo
