#include "Persistence/LeftoverTemporaryFiles.h"

#include "Files/AtomicFileWriter.h"
#include "Foundation/Uuid.h"

#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {

namespace {

/// ".tavrelo-" + a UUID + ".tmp", exactly as AtomicFileWriter::temporaryName() makes them.
bool isOurTemporaryName(std::string_view name) {
    if (!AtomicFileWriter::isTemporaryName(name)) return false;
    constexpr std::size_t prefix = std::string_view(".tavrelo-").size();
    constexpr std::size_t suffix = std::string_view(".tmp").size();
    if (name.size() < prefix + suffix) return false;
    return Uuid::parse(name.substr(prefix, name.size() - prefix - suffix)).has_value();
}

} // namespace

int removeLeftoverTemporaryFiles(const std::string& folder, std::chrono::seconds minimumAge, std::time_t now) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return 0;
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!isOurTemporaryName(name)) continue;
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // A write in progress keeps writing; a file last written in the
        // future (a clock set back) counts as young.
        if (now - st.st_mtim.tv_sec < minimumAge.count()) continue;
        // unlinkat() removes a name, never what a link there points to.
        if (::unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

void clearLeftoverTemporaryFiles(const std::string& folder, const QLoggingCategory& log) {
    if (const int removed = removeLeftoverTemporaryFiles(folder))
        qCInfo(log, "Removed %d leftover temporary files of interrupted writes from %s", removed, folder.c_str());
}

} // namespace tavrelo
