#pragma once
// A folder only this user may use. /tmp is shared by every user: a folder of a
// known name there may already exist, planted by someone else as a folder of
// theirs or as a symbolic link to one, and whatever we wrote into it would be
// theirs to read or replace.

#include "Foundation/Expected.h"

#include <string>
#include <system_error>

namespace tavrelo {

/// Creates the folder with mode 0700 (its parent must exist) or takes the one
/// already there, provided it is a real folder, not a symbolic link, owned by
/// this process's user; access for others is then taken away. Anything else is
/// refused: a symbolic link with ELOOP, a non-folder with ENOTDIR, another
/// user's folder with EPERM.
Expected<void, std::error_code> preparePrivateDirectory(const std::string& path);

} // namespace tavrelo
