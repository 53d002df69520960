/*
 * Reads a settings file whole and replaces it whole, working through a descriptor of its folder.
 * Both paths start at openFolder and then name the file relative to that descriptor, so a folder
 * renamed between two calls does not redirect the second one. The checks on type and owner look at
 * the opened file, not at its name. A replace does not write into the old file, so a reader sees
 * the old bytes or the new ones. No state is kept between calls: the caller carries the mode from
 * read to replace.
 */
#include "Platform/OwnedConfigFile.h"

#include "Files/AtomicFileWriter.h"
#include "Foundation/Paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace tavrelo {

namespace {

/// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

DefaultsWriteError failure(const std::string& path, const std::string& what, int error = 0,
                           DefaultsWriteError::Cause cause = DefaultsWriteError::Cause::notWritable) {
    return DefaultsWriteError{cause, error, path + ": " + what};
}

} // namespace

// folder_ and name_ are cut from path_, not from the moved-from argument, which works because
// path_ is declared first and so initialised first.
OwnedConfigFile::OwnedConfigFile(std::string path, uid_t owner)
    : path_(std::move(path)), folder_(paths::deletingLastComponent(path_)), name_(paths::lastComponent(path_)),
      owner_(owner) {}

int OwnedConfigFile::openFolder() const {
    return ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

OwnedConfigFile::Contents OwnedConfigFile::read() const {
    Contents contents;
    auto refuse = [&](std::string reason) {
        contents.state = Contents::State::refused;
        contents.reason = std::move(reason);
        contents.bytes.clear();
        return contents;
    };
    const Descriptor folder(openFolder());
    if (folder.fd < 0) {
        if (errno == ENOENT) return contents;
        // Linux reports a link opened with O_DIRECTORY and O_NOFOLLOW as ENOTDIR, other systems
        // may use ELOOP, so both get the same reason.
        return refuse(errno == ELOOP || errno == ENOTDIR ? "its folder is a symbolic link or not a folder"
                                                         : std::string("its folder cannot be opened: ") +
                                                               std::strerror(errno));
    }
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the type check
    // below could refuse it.
    const Descriptor file(::openat(folder.fd, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0) {
        if (errno == ENOENT) return contents;
        if (errno == ELOOP) return refuse("it is a symbolic link");
        return refuse(std::string("it cannot be read: ") + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return refuse(std::string("it cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return refuse("it is not a regular file");
    if (st.st_uid != owner_) return refuse("it belongs to another user");
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return refuse(std::string("it cannot be read: ") + std::strerror(errno));
        }
        if (n == 0) break;
        contents.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    contents.state = Contents::State::read;
    // Keeps the permission bits with set-user-ID, set-group-ID and sticky, without the file type:
    // 0100644 becomes 0644.
    contents.mode = st.st_mode & 07777;
    return contents;
}

Expected<void, DefaultsWriteError> OwnedConfigFile::replace(std::string_view bytes, std::optional<mode_t> mode) const {
    int folderFd = openFolder();
    if (folderFd < 0 && errno == ENOENT) {
        std::error_code error;
        std::filesystem::create_directories(folder_, error);
        if (error)
            return unexpected(failure(path_, "its folder cannot be made", error.value(),
                                      DefaultsWriteError::Cause::folderNotCreated));
        ::chmod(folder_.c_str(), 0700);
        folderFd = openFolder();
    }
    if (folderFd < 0) return unexpected(failure(path_, "its folder is a symbolic link or cannot be opened", errno));
    const Descriptor folder(folderFd);

    const std::string temporary = AtomicFileWriter::temporaryName();
    // O_EXCL makes an existing file of that name an error, so the unlink in fail only concerns a
    // file this call created.
    const int fd = ::openat(folder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            mode ? *mode : 0600);
    if (fd < 0) return unexpected(failure(path_, "a file beside it cannot be made", errno));
    // errno is passed as an argument, so it is taken before close and unlinkat can overwrite it.
    auto fail = [&](const char* what, int error, bool close) -> Expected<void, DefaultsWriteError> {
        if (close) ::close(fd);
        ::unlinkat(folder.fd, temporary.c_str(), 0);
        return unexpected(failure(path_, what, error));
    };
    // The umask must not narrow a kept mode.
    if (mode && ::fchmod(fd, *mode) != 0) return fail("cannot keep its permissions", errno, true);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot be written", n < 0 ? errno : EIO, true);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // unfinished file.
    if (::fsync(fd) != 0) return fail("cannot be written", errno, true);
    // Linux frees the descriptor even when close fails, so fail must not close it again.
    if (::close(fd) != 0) return fail("cannot be written", errno, false);
    if (::renameat(folder.fd, temporary.c_str(), folder.fd, name_.c_str()) != 0)
        return fail("cannot be replaced", errno, false);
    ::fsync(folder.fd);
    return {};
}

} // namespace tavrelo
