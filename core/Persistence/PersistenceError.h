#pragma once
// Why the history or a draft could not be saved. The description is the
// system's own text where there is one ("No space left on device").

#include <string>

namespace tavrelo {

struct PersistenceError {
    enum class Cause {
        folderNotCreated,   ///< the folder of the file could not be made
        notEncodable,       ///< text that is not UTF-8 or a number that is not finite
        notWritable,        ///< the atomic write failed; the old file is untouched
        unreadableFileKept, ///< an unreadable file could not be moved aside, so it is not overwritten
        notReadable,        ///< the file could not be read (permission, I/O), so it is not overwritten
    };
    Cause cause = Cause::notWritable;
    int errorNumber = 0; ///< errno where the system gave one
    std::string detail;  ///< what failed, never any file contents

    std::string description() const;
    friend bool operator==(const PersistenceError&, const PersistenceError&) = default;
};

} // namespace tavrelo
