/*
 * Turns directory entries into file snapshots, with one statx call for each name that passes the
 * name checks. Listing a folder puts its names through the same function that callers use to look
 * at a single path, so a listing and a later poll apply the same tests and build fingerprints
 * alike. An entry that fails a test is left out of the result; only a failure to open or read the
 * folder itself becomes an error. The one thing kept between calls is the set of paths already
 * logged.
 */
#include "CaptureMonitor/DirectoryScanner.h"

#include "Foundation/Paths.h"
#include "Foundation/Text.h"
#include "Logging/Log.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unordered_set>

namespace tavrelo {

const char* directoryScanErrorName(DirectoryScanError error) {
    switch (error) {
    case DirectoryScanError::folderMissing: return "folderMissing";
    case DirectoryScanError::permissionDenied: return "permissionDenied";
    case DirectoryScanError::unreadable: return "unreadable";
    }
    return "unreadable";
}

} // namespace tavrelo

namespace tavrelo::DirectoryScanner {

namespace {

// Anything not named here counts as unreadable, for example ENOTDIR when the path is a file or
// EMFILE when descriptors run out.
DirectoryScanError mapListingError(int error) {
    switch (error) {
    case ENOENT: return DirectoryScanError::folderMissing;
    case EACCES:
    case EPERM: return DirectoryScanError::permissionDenied;
    default: return DirectoryScanError::unreadable;
    }
}

/// Logs a path that cannot be a candidate because it is not UTF-8, once per
/// path and process: the folder is listed on every change notice.
void noteNonUtf8Path(const std::string& path) {
    static std::mutex mutex;
    static std::unordered_set<std::string> logged;
    std::lock_guard lock(mutex);
    if (!logged.insert(path).second) return;
    qCDebug(Log::capture()).noquote() << "Passing over a file whose name is not UTF-8:"
                                      << QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
}

Date dateOf(const struct statx_timestamp& t) {
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(t.tv_sec);
    ts.tv_nsec = static_cast<long>(t.tv_nsec);
    return Date::fromTimespec(ts);
}

} // namespace

std::optional<FileSnapshot> snapshot(const std::string& givenPath) {
    const std::string path = paths::standardizedPath(givenPath);
    if (paths::isDotName(paths::lastComponent(path))) return std::nullopt;
    if (!isValidUtf8(path)) {
        noteNonUtf8Path(path);
        return std::nullopt;
    }
    struct statx st {};
    // With AT_SYMLINK_NOFOLLOW a link is described as itself, so it fails the regular file test
    // below.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::nullopt;
    if (!(st.stx_mask & STATX_TYPE) || !S_ISREG(st.stx_mode)) return std::nullopt;
    if (!(st.stx_mask & STATX_MTIME)) return std::nullopt;

    FileSnapshot out;
    out.path = path;
    out.fingerprint.fileSize = (st.stx_mask & STATX_SIZE) ? static_cast<std::int64_t>(st.stx_size) : 0;
    out.fingerprint.contentModificationDate = dateOf(st.stx_mtime);
    if (st.stx_mask & STATX_INO) out.fingerprint.fileNumber = st.stx_ino;
    // A file system without birth times leaves this mask bit clear; the date then stays unset
    // instead of reading as 1970.
    if (st.stx_mask & STATX_BTIME) out.creationDate = dateOf(st.stx_btime);
    return out;
}

Expected<std::vector<FileSnapshot>, DirectoryScanError> scan(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return unexpected(mapListingError(errno));
    std::vector<FileSnapshot> out;
    while (true) {
        // readdir() returns null both at the end and on failure, and only errno tells them apart.
        // It must be cleared in each round, because snapshot() can leave ENOENT behind when a file
        // vanishes during the listing.
        errno = 0;
        const struct dirent* entry = ::readdir(dir.get());
        if (!entry) {
            // What was gathered so far is dropped, so a partial listing is not taken for a whole
            // one.
            if (errno != 0) return unexpected(mapListingError(errno));
            break;
        }
        if (paths::isDotName(entry->d_name)) continue;
        if (auto snap = snapshot(paths::appendComponent(folder, entry->d_name))) out.push_back(std::move(*snap));
    }
    return out;
}

} // namespace tavrelo::DirectoryScanner
