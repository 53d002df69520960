#pragma once
// Reading a whole file with the reason it failed kept: callers tell a missing
// file (ENOENT) from one they merely could not read this time (EACCES, EIO,
// EMFILE), which they must not treat as gone.

#include "Foundation/Expected.h"

#include <string>

namespace tavrelo {

/// The file's bytes, or the errno that stopped reading them.
Expected<std::string, int> readFileContents(const std::string& path);

} // namespace tavrelo
