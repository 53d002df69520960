/*
 * Creates uniquely named files and folders in a "Temporary" directory under a private root, and
 * clears out old ones by name prefix. Each operation first goes through folder(), which prepares
 * that directory again, so no separate setup call is needed. Callers get paths, not open
 * descriptors, and leftovers stay until something removes them, such as a sweep with the same
 * prefix.
 */
#include "Platform/PrivateTemporaryFiles.h"

#include "Persistence/AppStorageLocations.h"
#include "Persistence/PrivateDirectory.h"

#include <QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo::app {
namespace {

// Id128 prints 32 hex digits without braces or dashes; the first 16 are kept.
std::string uniquePart() { return QUuid::createUuid().toString(QUuid::Id128).left(16).toStdString(); }

constexpr int attempts = 16;

} // namespace

// A configured root is used when there is one, otherwise the storage fallback's root; an error
// from either is passed on unchanged.
Expected<std::string, std::error_code> PrivateTemporaryFiles::folder() const {
    std::string root;
    if (root_) {
        if (auto made = preparePrivateDirectory(*root_); !made) return unexpected(made.error());
        root = *root_;
    } else {
        auto fallback = AppStorageLocations::privateFallback();
        if (!fallback) return unexpected(fallback.error());
        root = fallback->root();
    }
    const std::string temporary = root + "/Temporary";
    if (auto made = preparePrivateDirectory(temporary); !made) return unexpected(made.error());
    return temporary;
}

Expected<std::string, std::error_code> PrivateTemporaryFiles::createFile(std::string_view prefix,
                                                                         std::string_view suffix) const {
    auto base = folder();
    if (!base) return unexpected(base.error());
    for (int i = 0; i < attempts; ++i) {
        const std::string path = *base + "/" + std::string(prefix) + uniquePart() + std::string(suffix);
        // O_EXCL makes the call fail if the name exists, even as a symbolic link, so an existing
        // file is never reused or truncated.
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a name collision is worth another try; an error such as a full disk would just
        // repeat.
        if (errno != EEXIST) return unexpected(std::error_code(errno, std::generic_category()));
    }
    return unexpected(std::make_error_code(std::errc::file_exists));
}

Expected<std::string, std::error_code> PrivateTemporaryFiles::createFolder(std::string_view prefix) const {
    auto base = folder();
    if (!base) return unexpected(base.error());
    for (int i = 0; i < attempts; ++i) {
        const std::string path = *base + "/" + std::string(prefix) + uniquePart();
        if (::mkdir(path.c_str(), 0700) == 0) return path;
        if (errno != EEXIST) return unexpected(std::error_code(errno, std::generic_category()));
    }
    return unexpected(std::make_error_code(std::errc::file_exists));
}

// Returns how many top-level entries were removed: a folder with ten files inside counts as one.
// An unavailable base directory gives 0.
int PrivateTemporaryFiles::sweep(std::string_view prefix, std::chrono::seconds olderThan) const {
    auto base = folder();
    if (!base) return 0;
    const auto cutoff = std::chrono::system_clock::now() - olderThan;
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(*base, error)) {
        const std::string name = entry.path().filename().string();
        // Matches only at the start of the name; an empty prefix matches every entry.
        if (name.rfind(prefix, 0) != 0) continue;
        struct stat info {};
        // lstat reads a symbolic link's own time rather than its target's, so a dangling link can
        // be swept too.
        if (::lstat(entry.path().c_str(), &info) != 0) continue;
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        // With olderThan at 3600 s and the time 12:00:00, an entry changed at 11:00:00 stays and
        // one from 10:59:59 goes.
        if (changed >= cutoff) continue;
        std::error_code removeError;
        // remove_all removes a symbolic link itself, not what it points to.
        if (std::filesystem::remove_all(entry.path(), removeError) > 0 && !removeError) ++removed;
    }
    return removed;
}

} // namespace tavrelo::app
