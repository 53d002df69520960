#pragma once
// The history index on disk: {"records":[...],"schemaVersion":1}, compact,
// keys sorted, "/" written as "\/". Reading accepts any "schemaVersion"
// integer. A file that was read but does not decode is corrupt and is moved
// aside under a "corrupt-" name that never replaces an earlier one; a file that
// could not be read this time (no permission, an I/O error) is not known to be
// damaged and stays as it is.

#include "Files/TemporaryFile.h"
#include "Foundation/Expected.h"
#include "Models/CaptureRecord.h"
#include "Persistence/PersistenceError.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tavrelo {

namespace HistoryIndexFile {

inline constexpr std::int64_t writtenSchemaVersion = 1;

struct Missing {};
/// Read whole, but not an index (not JSON, a key missing, a record that does not decode).
struct Corrupt {};
/// Could not be read: the errno of the open or read that failed.
struct ReadFailed {
    int errorNumber = 0;
};
/// The records in file order, a missing file, a corrupt one, or one that could not be read.
using ReadResult = std::variant<std::vector<CaptureRecord>, Missing, Corrupt, ReadFailed>;

/// Reads through `calls`.
ReadResult read(const std::string& path, const FileCalls& calls);

/// The index object for `records`, in the given order ("schemaVersion" 1).
Json indexJson(const std::vector<CaptureRecord>& records);

/// Creates the folder (with its parents), encodes, then replaces the file atomically.
Expected<void, PersistenceError> write(const std::string& path, const std::vector<CaptureRecord>& records);

/// "<name without extension>.corrupt-<unixSeconds>.json" in the same folder.
std::string corruptName(const std::string& path, std::int64_t unixSeconds);

/// Moves the file to corruptName(), or to its first free numbered variant
/// ("history.corrupt-N-1.json", ...): an earlier copy from the same second is
/// never replaced. Returns the new path, or the errno that stopped it.
Expected<std::string, int> moveAside(const std::string& path, std::int64_t unixSeconds);

} // namespace HistoryIndexFile

} // namespace tavrelo
