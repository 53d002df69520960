/*
 * Keeps the capture history in memory as one newest-first list backed by a single file. Lookups go
 * through records(), which loads on first use. upsert() and removeRecord() load first, build a
 * complete new list and hand it to persist(), which secures the bytes of an unreadable old file,
 * writes, and only then swaps the list in memory. An unset cache_ means "not read yet", so a
 * failed read is tried again by the next call.
 */
#include "Persistence/HistoryIndex.h"

#include "Foundation/Paths.h"
#include "Logging/Log.h"
#include "Models/PreferenceEnums.h"
#include "Persistence/LeftoverTemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace tavrelo {

namespace {

// Stable, so records with equal dates keep their relative order; upsert() relies on this when it
// appends the new record before sorting.
void sortNewestFirst(std::vector<CaptureRecord>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const CaptureRecord& a, const CaptureRecord& b) { return a.capturedAt() > b.capturedAt(); });
}

} // namespace

// A retention of 5 becomes 20. The floor also keeps retention_ positive, which the size cast and
// iterator arithmetic in upsert() need.
HistoryIndex::HistoryIndex(std::string fileURL, int retention, const FileCalls& calls, std::function<Date()> now)
    : fileURL_(std::move(fileURL)), retention_(std::max(retention, largestRecentTabLimit)), now_(std::move(now)),
      calls_(calls) {}

std::int64_t HistoryIndex::nowInUnixSeconds() const {
    return static_cast<std::int64_t>(std::trunc(now_().unixSeconds()));
}

Expected<void, PersistenceError> HistoryIndex::load() {
    if (cache_) return {};
    // The flag is set before the clearing and apart from cache_, so a load retried after a failed
    // read does not scan the folder again.
    if (!folderCleared_) {
        folderCleared_ = true;
        clearLeftoverTemporaryFiles(paths::deletingLastComponent(fileURL_), Log::history());
    }
    auto read = HistoryIndexFile::read(fileURL_, calls_);
    if (auto* index = std::get_if<HistoryIndexFile::Index>(&read)) {
        for (const auto& skipped : index->skipped)
            qCCritical(Log::history(), "History record %zu unreadable; left out: %s", skipped.position,
                       skipped.error.message().c_str());
        // Kept as read until the next write replaces it, so the records left out are not lost.
        // The drafts of the records left out are not pruned either (foundUnreadableIndex).
        if (!index->skipped.empty()) {
            foundUnreadableIndex_ = true;
            partialIndexBytes_ = std::move(index->bytes);
        }
        // The order in the file is not relied on: recentRecords() and the retention cut both need
        // newest first.
        sortNewestFirst(index->records);
        cache_ = std::move(index->records);
        return {};
    }
    // A missing file is an ordinary empty history and leaves the flag alone. Nothing resets the
    // flag, so it stays true even if a later read succeeds.
    if (!std::holds_alternative<HistoryIndexFile::Missing>(read)) foundUnreadableIndex_ = true;
    if (const auto* failed = std::get_if<HistoryIndexFile::ReadFailed>(&read)) {
        // Not read is not damaged: the file may be whole and readable again
        // in a moment, so it stays where it is and is read again next time.
        qCCritical(Log::history(), "History index could not be read; leaving it in place: %s",
                   std::strerror(failed->errorNumber));
        // cache_ stays unset here, which is what makes the next call read again and stops upsert()
        // and removeRecord() before they write.
        return unexpected(PersistenceError{PersistenceError::Cause::notReadable, failed->errorNumber, fileURL_});
    }
    if (std::holds_alternative<HistoryIndexFile::Corrupt>(read)) {
        unreadableIndexInPlace_ = !HistoryIndexFile::moveAside(fileURL_, nowInUnixSeconds()).hasValue();
        if (unreadableIndexInPlace_)
            qCCritical(Log::history(), "History index unreadable; could not move it aside, starting empty");
        else
            qCCritical(Log::history(), "History index unreadable; moved aside and starting empty");
    }
    // Reached for a missing or a corrupt file. The empty but present list marks the index as read.
    cache_.emplace();
    return {};
}

// The reference points into cache_, whose contents the next successful change replaces, so it must
// not be held across upsert() or removeRecord().
const std::vector<CaptureRecord>& HistoryIndex::records() {
    static const std::vector<CaptureRecord> none;
    if (!load()) return none;
    return *cache_;
}

std::vector<CaptureRecord> HistoryIndex::recentRecords(int limit) {
    std::vector<CaptureRecord> recent;
    // Checked before the cast below, where a negative limit would turn into a huge size.
    if (limit <= 0) return recent;
    for (const auto& r : records()) {
        if (r.source() != CaptureSource::nativeWatcher) continue;
        recent.push_back(r);
        if (recent.size() == static_cast<std::size_t>(limit)) break;
    }
    return recent;
}

std::optional<CaptureRecord> HistoryIndex::record(const Uuid& id) {
    for (const auto& r : records())
        if (r.id() == id) return r;
    return std::nullopt;
}

bool HistoryIndex::containsRecord(const FileFingerprint& fingerprint) {
    const auto& all = records();
    return std::any_of(all.begin(), all.end(),
                       [&](const CaptureRecord& r) { return r.fingerprint() && *r.fingerprint() == fingerprint; });
}

Expected<void, PersistenceError> HistoryIndex::upsert(CaptureRecord record) {
    if (auto loaded = load(); !loaded) return loaded;
    std::vector<CaptureRecord> next;
    for (const auto& existing : records())
        if (existing.id() != record.id()) next.push_back(existing);
    next.push_back(std::move(record));
    sortNewestFirst(next);
    // With a retention of 20 and 20 other records stored, the new one makes 21 and the last is
    // cut. If the new record is the oldest, it is the one cut, and the call still succeeds.
    if (next.size() > static_cast<std::size_t>(retention_)) next.erase(next.begin() + retention_, next.end());
    return persist(std::move(next));
}

Expected<void, PersistenceError> HistoryIndex::removeRecord(const Uuid& id) {
    if (auto loaded = load(); !loaded) return loaded;
    std::vector<CaptureRecord> kept;
    for (const auto& r : records())
        if (r.id() != id) kept.push_back(r);
    return persist(std::move(kept));
}

Expected<void, PersistenceError> HistoryIndex::persist(std::vector<CaptureRecord> records) {
    if (unreadableIndexInPlace_) {
        // Try once more to keep the unreadable file before anything replaces it.
        auto moved = HistoryIndexFile::moveAside(fileURL_, nowInUnixSeconds());
        // ENOENT means the file has gone since, so there is nothing left to keep and the write may
        // go on.
        if (!moved && moved.error() != ENOENT)
            return unexpected(PersistenceError{PersistenceError::Cause::unreadableFileKept, moved.error(), fileURL_});
        unreadableIndexInPlace_ = false;
    }
    if (partialIndexBytes_) {
        const auto copied = HistoryIndexFile::copyAside(fileURL_, *partialIndexBytes_, nowInUnixSeconds());
        // copyAside() reports no errno, so EIO stands in for the cause. The bytes stay held, and
        // the next change tries the copy again.
        if (!copied) return unexpected(PersistenceError{PersistenceError::Cause::unreadableFileKept, EIO, fileURL_});
        qCWarning(Log::history(), "History index with unreadable records copied aside before it is replaced");
        partialIndexBytes_.reset();
    }
    if (auto written = HistoryIndexFile::write(fileURL_, records); !written) return written;
    // Last on purpose: after a failed write the list in memory still matches what was there before
    // the change.
    cache_ = std::move(records);
    return {};
}

} // namespace tavrelo
