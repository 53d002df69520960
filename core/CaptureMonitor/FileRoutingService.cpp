/*
 * Copies a capture into a destination folder and, in a separate later call, removes the original.
 * The source is opened once, and its checks and the copying go through that descriptor. The bytes
 * go to a temporary file in the destination, which gets its mode and times, is synced, compared by
 * size and closed before it receives its final name, so a failure before that step leaves no
 * partial file under that name. Removal takes a fresh snapshot first and refuses when size or date
 * differ from the accepted fingerprint. Whether to copy at all is settled beforehand by
 * effectiveHandling().
 */
#include "CaptureMonitor/FileRoutingService.h"

#include "CaptureMonitor/DirectoryScanner.h"
#include "Files/AtomicFileWriter.h"
#include "Foundation/Paths.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {

namespace {

/// Closes its descriptor when it goes; close() reports the checked close.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    /// 0, or the errno of a failed close (the bytes may not be stored).
    int close(const FileCalls& calls) {
        // The member is emptied before the call, so the destructor does not close the number
        // again, even after a failed close. Linux frees the descriptor in either case, and another
        // thread may already have been given the same number.
        const int rc = calls.close(std::exchange(fd_, -1));
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

/// Copies everything from `from`'s offset to its end into `to`: in the kernel
/// where the file systems allow it, else through a buffer. 0 or the errno.
int copyContents(int from, int to) {
    bool inKernel = true;
    char buffer[1 << 16];
    for (;;) {
        if (inKernel) {
            // Null offsets make the call use and advance both descriptors' own positions. A call
            // may copy less than the 1 GiB asked for, so the loop runs until it returns 0, the end
            // of the source.
            const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
            if (n > 0) continue;
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            // These mean that this kernel or pair of files does not support the call; other
            // errors, such as ENOSPC, end the copy.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                inKernel = false; // offsets have moved past what was copied; go on from there
                continue;
            }
            return errno;
        }
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // write() may take less than it is given: of 65536 bytes read it may store 40000, and the
        // next round then writes the remaining 25536 from that point.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write of 0 bytes is turned into EIO, since repeating it could loop forever.
            if (w <= 0) return w < 0 ? errno : EIO;
            done += w;
        }
    }
}

bool sameFolder(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    // Device and inode together identify a folder whatever path leads to it, links included.
    // Resolved paths are compared only when one of the two cannot be examined.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return paths::realpathOr(a) == paths::realpathOr(b);
}

} // namespace

const char* routingWarningName(RoutingWarning warning) {
    switch (warning) {
    case RoutingWarning::noDestinationConfigured: return "noDestinationConfigured";
    case RoutingWarning::destinationIsSourceFolder: return "destinationIsSourceFolder";
    case RoutingWarning::copyFailed: return "copyFailed";
    case RoutingWarning::originalNotRemoved: return "originalNotRemoved";
    }
    return "copyFailed";
}

EffectiveHandling FileRoutingService::effectiveHandling(OriginalHandling chosen, const std::string& sourceFolder,
                                                        const std::optional<std::string>& destinationFolder) {
    if (chosen == OriginalHandling::keepInPlace) return {OriginalHandling::keepInPlace, std::nullopt};
    if (!destinationFolder) return {OriginalHandling::keepInPlace, RoutingWarning::noDestinationConfigured};
    // A copy placed in the watched folder would itself be picked up as a new capture.
    if (sameFolder(sourceFolder, *destinationFolder))
        return {OriginalHandling::keepInPlace, RoutingWarning::destinationIsSourceFolder};
    return {chosen, std::nullopt};
}

std::string FileRoutingService::candidateName(std::string_view fileName, int attempt, const std::string& folder) {
    return paths::appendComponent(folder, AtomicFileWriter::numberedName(fileName, std::max(attempt, 0)));
}

Expected<std::string, RoutingError>
FileRoutingService::copyVerified(const std::string& source, const std::string& destinationFolder,
                                 std::optional<std::uint64_t> expectedFileNumber) const {
    using enum RoutingError;

    struct stat folder {};
    if (::stat(destinationFolder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        ::access(destinationFolder.c_str(), W_OK) != 0)
        return unexpected(destinationUnavailable);
    const std::string name = paths::lastComponent(source);
    if (name.empty() || name == "." || name == "..") return unexpected(destinationUnavailable);

    // Never through a link, and never blocking on a FIFO put in the file's place.
    Descriptor in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // With O_NOFOLLOW, ELOOP means that a link now stands at the source path, so this is no longer
    // the accepted file.
    if (!in) return unexpected(errno == ELOOP ? copyVerificationFailed : destinationUnavailable);
    struct stat original {};
    if (::fstat(in.get(), &original) != 0) return unexpected(destinationUnavailable);
    // A file put under the same name after acceptance has another inode number and is refused
    // here. Without an expected number only the file type is checked.
    if (!S_ISREG(original.st_mode) || (expectedFileNumber && original.st_ino != *expectedFileNumber))
        return unexpected(copyVerificationFailed);

    // Kept in the destination folder so that the final rename stays within one file system.
    const std::string temporary = paths::appendComponent(destinationFolder, AtomicFileWriter::temporaryName());
    // O_EXCL refuses a name that already exists, and mode 0600 keeps the unfinished copy private
    // until the source's permissions are applied.
    Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) return unexpected(destinationUnavailable);
    auto fail = [&](RoutingError error) -> Expected<std::string, RoutingError> {
        // When the checked close further down has failed, the descriptor is already given up and
        // only the file is left to remove.
        if (out) out.close(*calls_);
        removeQuietly(temporary);
        return unexpected(error);
    };

    if (copyContents(in.get(), out.get()) != 0) return fail(destinationUnavailable);
    // The source as it stands after the copy: its size is what the copy must match.
    if (::fstat(in.get(), &original) != 0) return fail(destinationUnavailable);
    // Permission bits only: a set-user-ID bit must not reach a file this process owns.
    const timespec times[2] = {original.st_atim, original.st_mtim};
    // The times are set after the last write, which would otherwise move the modification date
    // again. The sync comes last so that it covers mode and times too.
    if (::fchmod(out.get(), original.st_mode & 0777) != 0 || ::futimens(out.get(), times) != 0 ||
        calls_->fsync(out.get()) != 0)
        return fail(destinationUnavailable);

    struct stat copy {};
    if (::fstat(out.get(), &copy) != 0) return fail(copyVerificationFailed);
    // If the source grew from 500 to 600 bytes after the copying ended, the copy still has 500 and
    // is refused. An empty source is refused even though both sizes agree.
    if (original.st_size <= 0 || copy.st_size != original.st_size) return fail(copyVerificationFailed);
    // Some file systems report a failed write only on close, so this must succeed before the copy
    // gets its final name.
    if (out.close(*calls_) != 0) return fail(destinationUnavailable);

    auto placed = AtomicFileWriter::moveToFreeName(temporary, destinationFolder, name, maximumAttempt, *calls_);
    // Gone after the rename; still there after a failure or a link fallback that could not unlink it.
    removeQuietly(temporary);
    if (!placed) return unexpected(destinationUnavailable);
    // Syncing the file covers its contents but not its name, which belongs to the folder.
    syncFolder(destinationFolder);
    return *placed;
}

Expected<void, OriginalRemovalError> FileRoutingService::removeOriginal(const std::string& path,
                                                                        const FileFingerprint& expected) const {
    const auto now = DirectoryScanner::snapshot(path);
    // An original that is already gone, or replaced by a link, gives no snapshot and also ends as
    // originalChanged. One edited since acceptance has a new date and stays.
    if (!now || now->fingerprint.fileSize != expected.fileSize ||
        now->fingerprint.contentModificationDate != expected.contentModificationDate)
        return unexpected(OriginalRemovalError(RoutingError::originalChanged));
    if (::unlink(path.c_str()) != 0)
        return unexpected(OriginalRemovalError(std::error_code(errno, std::generic_category())));
    return {};
}

} // namespace tavrelo
