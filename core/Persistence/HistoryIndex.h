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
    /// can show as tabs. `now` gives the moment an unreadable index is moved aside.
    HistoryIndex(std::string fileURL, int retention, std::function<Date()> now = &Date::now);

    const std::string& fileURL() const { return fileURL_; }
    int retention() const { return retention_; }

    /// The whole history, newest first; read from the file on first use. A
    /// missing file is an empty history; an unreadable one is moved aside as
    /// "<name>.corrupt-<unix seconds>.json" (never replacing an earlier copy),
    /// logged, and the history starts empty.
    const std::vector<CaptureRecord>& records();
    /// The first `limit` folder-watcher records; none for a limit of 0 or less.
    std::vector<CaptureRecord> recentRecords(int limit);
    /// The first record with this id.
    std::optional<CaptureRecord> record(const Uuid& id);
    /// Whether a record's fingerprint equals this one; records without one never match.
    bool containsRecord(const FileFingerprint& fingerprint);

    /// Replaces every record with the record's id, sorts newest first (an equal
    /// date goes after the records already there), keeps the newest `retention`, saves.
    Expected<void, PersistenceError> upsert(CaptureRecord record);
    /// Removes every record with this id and saves, also when none matched.
    Expected<void, PersistenceError> removeRecord(const Uuid& id);

private:
    Expected<void, PersistenceError> persist(std::vector<CaptureRecord> records);
    std::int64_t nowInUnixSeconds() const;

    const std::string fileURL_;
    const int retention_;
    const std::function<Date()> now_;
    std::optional<std::vector<CaptureRecord>> cache_;
    /// Set while an unreadable index still lies under fileURL because it could
    /// not be moved aside: writing now would destroy it.
    bool unreadableIndexInPlace_ = false;
};

} // namespace tavrelo
