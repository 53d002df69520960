#pragma once
// The history's rules over its index file, for one owner at a time (the
// history actor): read once, newest first, upsert with retention, remove,
// lookups. Every change rewrites the file whole and atomically; the records
// held in memory follow only a successful write. Not thread-safe.

#include "Persistence/HistoryIndexFile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrelo {

class HistoryIndex {
public:
    /// Touches no file. The retention kept is at least the largest recent-tab
    /// limit, 20, so the history always holds as many records as the editor
    /// can show as tabs. `calls` are the file calls its reads go through;
    /// `now` gives the moment a corrupt index is moved aside.
    HistoryIndex(std::string fileURL, int retention, const FileCalls& calls, std::function<Date()> now = &Date::now);

    const std::string& fileURL() const { return fileURL_; }
    int retention() const { return retention_; }

    /// Reads the file unless it was read already; the first call also removes
    /// the leftovers of interrupted writes from its folder (see
    /// LeftoverTemporaryFiles.h). A missing file is an empty
    /// history; a record that does not decode is left out and logged with its
    /// position and reason, and the file as read is copied aside as
    /// "<name>.corrupt-<unix seconds>.json" before the next write replaces it
    /// (a write fails while no copy can be made); a corrupt one (read, but not
    /// an index) is moved aside as
    /// "<name>.corrupt-<unix seconds>.json" (never replacing an earlier copy),
    /// logged, and the history starts empty. A file that cannot be read (no
    /// permission, an I/O error) is logged and left in place, the error is
    /// returned, and the next request reads it again; until it has been read,
    /// nothing is written over it.
    Expected<void, PersistenceError> load();
    /// The whole history, newest first, after load(); empty while the file cannot be read.
    const std::vector<CaptureRecord>& records();
    /// The first `limit` folder-watcher records; none for a limit of 0 or less.
    std::vector<CaptureRecord> recentRecords(int limit);
    /// The first record with this id.
    std::optional<CaptureRecord> record(const Uuid& id);
    /// Whether a record's fingerprint equals this one; records without one never match.
    bool containsRecord(const FileFingerprint& fingerprint);
    /// True once a load of this run met an index it could not read whole:
    /// corrupt (moved aside or not), with records left out, or not readable at all. The empty history read
    /// then says nothing about which captures exist.
    bool foundUnreadableIndex() const { return foundUnreadableIndex_; }

    /// Replaces every record with the record's id, sorts newest first (an equal
    /// date goes after the records already there), keeps the newest `retention`,
    /// saves. Fails with load()'s error, writing nothing, while the file cannot be read.
    Expected<void, PersistenceError> upsert(CaptureRecord record);
    /// Removes every record with this id and saves, also when none matched; fails as upsert().
    Expected<void, PersistenceError> removeRecord(const Uuid& id);

private:
    Expected<void, PersistenceError> persist(std::vector<CaptureRecord> records);
    std::int64_t nowInUnixSeconds() const;

    const std::string fileURL_;
    const int retention_;
    const std::function<Date()> now_;
    const FileCalls calls_;
    std::optional<std::vector<CaptureRecord>> cache_;
    /// Set while a corrupt index still lies under fileURL because it could
    /// not be moved aside: writing now would destroy it.
    bool unreadableIndexInPlace_ = false;
    /// The file as read while it held records that were left out, until a copy is kept.
    std::optional<std::string> partialIndexBytes_;
    bool foundUnreadableIndex_ = false;
    /// Leftovers of interrupted writes are cleared from the folder at the first load.
    bool folderCleared_ = false;
};

} // namespace tavrelo
