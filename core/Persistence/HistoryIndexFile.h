#pragma once
// The history index on disk: {"records":[...],"schemaVersion":1}, compact,
// keys sorted, "/" written as "\/". Reading accepts any "schemaVersion"
// integer. A record that does not decode is left out on its own, so one bad
// record never hides the good ones; a file that was read but is not an index
// at all (not JSON, no "records" array) is corrupt and is moved aside under a
// "corrupt-" name that never replaces an earlier one; a file that could not be
// read this time (no permission, an I/O error) is not known to be damaged and
// stays as it is.

#include "Files/TemporaryFile.h"
#include "Foundation/Expected.h"
#include "Foundation/Json.h"
#include "Models/CaptureRecord.h"
#include "Persistence/PersistenceError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrelo {

namespace HistoryIndexFile {

inline constexpr std::int64_t writtenSchemaVersion = 1;

struct Missing {};
/// Read whole, but not an index (not JSON, not an object, "records" or "schemaVersion" missing or of another type).
struct Corrupt {};
/// A record left out of a read: its position in the file's list and why it did not decode.
struct SkippedRecord {
    std::size_t position = 0;
    DecodingError error;
    friend bool operator==(const SkippedRecord&, const SkippedRecord&) = default;
};
/// An index read: the records that decode, in file order, and those left out.
/// `bytes` are the file as read, for a copy kept before anything replaces it.
struct Index {
    std::vector<CaptureRecord> records;
    std::vector<SkippedRecord> skipped;
    std::string bytes;
};
/// Could not be read: the errno of the open or read that failed.
struct ReadFailed {
    int errorNumber = 0;
};
/// The index, a missing file, a corrupt one, or one that could not be read.
using ReadResult = std::variant<Index, Missing, Corrupt, ReadFailed>;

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

/// Writes `bytes` (the file as it was read) under corruptName() or its first
/// free numbered variant, beside `path`, which is left as it is. Returns the
/// new path, or nothing when no copy could be written.
std::optional<std::string> copyAside(const std::string& path, std::string_view bytes, std::int64_t unixSeconds);

} // namespace HistoryIndexFile

} // namespace tavrelo
