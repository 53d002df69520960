#pragma once
// Reading a whole file with the reason it failed kept: callers tell a missing
// file (ENOENT) from one they merely could not read this time (EACCES, EIO,
// EMFILE), which they must neither treat as gone nor as damaged.

#include "Files/TemporaryFile.h"
#include "Foundation/Expected.h"

#include <string>

namespace tavrelo {

/// The file's bytes, or the errno that stopped reading them.
Expected<std::string, int> readFileContents(const std::string& path, const FileCalls& calls = FileCalls::system());

/// The rest of an open file's bytes (EINTR retried), or the errno that stopped reading.
Expected<std::string, int> readAllFrom(int fd, const FileCalls& calls = FileCalls::system());

} // namespace tavrelo
