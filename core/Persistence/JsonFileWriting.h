#pragma once
// The write path the history and the drafts share: make the folder, encode,
// replace the file atomically (a reader or a crash sees the old file or the
// new one, never a part).

#include "Foundation/Json.h"
#include "Persistence/PersistenceError.h"

#include <string>

namespace tavrelo {

/// Creates `folder` with any missing parents; an existing folder is fine.
Expected<void, PersistenceError> createFolder(const std::string& folder);

/// Encodes `value` (compact, "/" escaped) and replaces `path` with it. The
/// folder must exist.
Expected<void, PersistenceError> writeJsonFile(const std::string& path, const Json& value);

} // namespace tavrelo
