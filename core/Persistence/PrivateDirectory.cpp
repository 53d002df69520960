/*
 * Ensures a directory exists, belongs to the effective user and gives group and others no access,
 * refusing a symbolic link even when it points to a directory.
 */
#include "Persistence/PrivateDirectory.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {

static Unexpected<std::error_code> failure(int code) { return unexpected(std::error_code(code, std::generic_category())); }

Expected<void, std::error_code> preparePrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return failure(errno);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return failure(errno);
    if (S_ISLNK(st.st_mode)) return failure(ELOOP);
    if (!S_ISDIR(st.st_mode)) return failure(ENOTDIR);
    if (st.st_uid != ::geteuid()) return failure(EPERM);
    // Mode 0755 has bits under 077 and is reset to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return failure(errno);
    return {};
}

} // namespace tavrelo
