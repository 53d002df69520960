#pragma once
// Reads and replaces another program's settings file in the user's
// configuration folder, without trusting the way to it: neither the file nor
// its folder is followed when it is a symbolic link, a file that is not a
// regular file or not the user's own is not read, and a replace is one atomic
// rename beside it that keeps the file's permission bits.

#include "Foundation/Expected.h"
#include "Preferences/DefaultsDomain.h"

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <unistd.h>

namespace tavrelo {

class OwnedConfigFile {
public:
    struct Contents {
        enum class State {
            missing, ///< no file (or no folder) of that name: read as empty, may be created
            read,    ///< `bytes` holds the file
            refused, ///< a link, not a regular file, another user's, or unreadable: never touched
        };
        State state = State::missing;
        std::string bytes;
        mode_t mode = 0;
        std::string reason; ///< for refused: why, for the error
    };

    /// `owner`: whose file it must be; the running user's by default.
    explicit OwnedConfigFile(std::string path, uid_t owner = ::geteuid());

    const std::string& path() const { return path_; }
    Contents read() const;
    /// Writes `bytes` as the whole file: a temporary file in the same folder
    /// with `mode` (a new file: 0600 less the umask), synchronised, then
    /// renamed over the file. A missing folder is made first (0700).
    Expected<void, DefaultsWriteError> replace(std::string_view bytes, std::optional<mode_t> mode) const;

private:
    /// The folder, opened without following a link; -1 with errno.
    int openFolder() const;

    std::string path_;
    std::string folder_;
    std::string name_;
    uid_t owner_;
};

} // namespace tavrelo
