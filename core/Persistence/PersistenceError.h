#pragma once
// Why the history or a draft could not be saved. The message is the system's
// own text where there is one ("No space left on device").

#include "Files/FileFailureCause.h"

#include <string>

namespace tavrelo {

struct PersistenceError {
    using Cause = FileFailureCause;
    Cause cause = Cause::notWritable;
    int errorNumber = 0; ///< errno where the system gave one
    std::string detail;  ///< what failed, never any file contents

    std::string message() const;
    friend bool operator==(const PersistenceError&, const PersistenceError&) = default;
};

} // namespace tavrelo
