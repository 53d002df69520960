/*
 * Turns a block of bytes into a flushed, closed file under a fresh name, and supplies the system
 * calls and clean-up around it. writeTemporaryFile() creates the file, sets its mode, then writes,
 * syncs and closes in that order. Those last three steps go through FileCalls, while open, fchmod
 * and the folder flush go straight to the system.
 */
#include "Files/TemporaryFile.h"

#include "Files/AtomicFileWriter.h"
#include "Foundation/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {

std::string FileWriteError::message() const {
    const char* stepName = "create";
    switch (step) {
    case Step::create: stepName = "create"; break;
    case Step::write: stepName = "write"; break;
    case Step::sync: stepName = "sync"; break;
    case Step::close: stepName = "close"; break;
    case Step::rename: stepName = "rename"; break;
    }
    return std::string(stepName) + ": " + std::strerror(errorNumber);
}

const FileCalls& FileCalls::system() {
    // Built on the first call and kept until the program ends, so the returned reference can serve
    // as a default argument.
    static const FileCalls calls{
        [](int fd, const void* bytes, size_t count) { return ::write(fd, bytes, count); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); },
        [](int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); },
    };
    return calls;
}

void removeQuietly(const std::string& path) {
    const int saved = errno;
    ::unlink(path.c_str());
    errno = saved;
}

namespace {

/// Writes every byte or reports why not: a short write is continued, EINTR
/// retried, and a write that stores nothing counts as an I/O error.
int writeAll(int fd, std::string_view bytes, const FileCalls& calls) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // If 10 bytes are given and the first write stores 4, the next call gets the remaining 6.
    // Empty input makes no call and succeeds.
    while (left > 0) {
        const ssize_t n = calls.write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A return of 0 sets no errno and makes no progress, so without this the loop could spin
        // forever.
        if (n == 0) return EIO;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

Expected<std::string, FileWriteError> writeTemporaryFile(const std::string& folder, std::string_view bytes,
                                                         mode_t createMode, std::optional<mode_t> exactMode,
                                                         const FileCalls& calls) {
    using Step = FileWriteError::Step;
    const std::string path =
        paths::appendComponent(folder.empty() ? "." : folder, AtomicFileWriter::temporaryName());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
    // Nothing was created here, so failWith is bypassed: after EEXIST its unlink would delete a
    // file this call does not own.
    if (fd < 0) return unexpected(FileWriteError{Step::create, errno});

    // The error arrives by value, so errno is read before close() can change it.
    auto failWith = [&](Step step, int error, bool closeFile) -> Expected<std::string, FileWriteError> {
        if (closeFile) ::close(fd);
        removeQuietly(path);
        return unexpected(FileWriteError{step, error});
    };
    // Under a umask of 022, open() turns 0664 into 0644; fchmod() ignores the umask and restores
    // 0664.
    if (exactMode && ::fchmod(fd, *exactMode) != 0) return failWith(Step::create, errno, true);
    if (const int error = writeAll(fd, bytes, calls)) return failWith(Step::write, error, true);
    if (calls.fsync(fd) != 0) return failWith(Step::sync, errno, true);
    // The descriptor is gone after close() whatever it returns; a failure here
    // (NFS, quota) means the bytes may not be stored.
    if (calls.close(fd) != 0) return failWith(Step::close, errno, false);
    return path;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace tavrelo
