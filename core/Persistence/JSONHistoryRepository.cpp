#include "Persistence/JSONHistoryRepository.h"

#include <type_traits>

namespace tavrelo {

// The operations hand their bodies to call() and return its task; they are
// not coroutines themselves, so each argument is moved into its body exactly
// once (GCC 12 mishandles a coroutine parameter moved into a lambda capture).

JSONHistoryRepository::JSONHistoryRepository(std::string fileURL, const FileCalls& calls, int retention,
                                             std::function<Date()> now)
    : Actor("JSONHistoryRepository"), index_(std::move(fileURL), retention, calls, std::move(now)) {}

namespace {

/// `read`'s answer once the index is loaded; the load's error while the file cannot be read.
template <class Read>
auto whenLoaded(HistoryIndex& index, Read read) -> Expected<std::decay_t<decltype(read())>, PersistenceError> {
    if (auto loaded = index.load(); !loaded) return unexpected(loaded.error());
    return read();
}

} // namespace

HistoryRepository::Result<std::vector<CaptureRecord>> JSONHistoryRepository::allRecords() {
    return call([this] { return whenLoaded(index_, [this] { return index_.records(); }); });
}

HistoryRepository::Result<std::vector<CaptureRecord>> JSONHistoryRepository::recentRecords(int limit) {
    return call([this, limit] { return whenLoaded(index_, [this, limit] { return index_.recentRecords(limit); }); });
}

HistoryRepository::Result<void> JSONHistoryRepository::upsert(CaptureRecord record) {
    return call([this, record = std::move(record)]() mutable { return index_.upsert(std::move(record)); });
}

HistoryRepository::Result<void> JSONHistoryRepository::removeRecord(Uuid id) {
    return call([this, id] { return index_.removeRecord(id); });
}

HistoryRepository::Result<bool> JSONHistoryRepository::containsRecord(FileFingerprint fingerprint) {
    return call([this, fingerprint] {
        return whenLoaded(index_, [this, &fingerprint] { return index_.containsRecord(fingerprint); });
    });
}

QCoro::Task<std::optional<CaptureRecord>> JSONHistoryRepository::record(Uuid id) {
    return call([this, id] { return index_.record(id); });
}

QCoro::Task<bool> JSONHistoryRepository::foundUnreadableIndex() {
    return call([this] {
        (void)index_.load();
        return index_.foundUnreadableIndex();
    });
}

} // namespace tavrelo
