#include "Persistence/JSONHistoryRepository.h"

namespace tavrelo {

// The operations hand their bodies to call() and return its task; they are
// not coroutines themselves, so each argument is moved into its body exactly
// once (GCC 12 mishandles a coroutine parameter moved into a lambda capture).

JSONHistoryRepository::JSONHistoryRepository(std::string fileURL, int retention, std::function<Date()> now)
    : Actor("JSONHistoryRepository"), index_(std::move(fileURL), retention, std::move(now)) {}

HistoryRepository::Result<std::vector<CaptureRecord>> JSONHistoryRepository::allRecords() {
    return call([this]() -> Expected<std::vector<CaptureRecord>, PersistenceError> { return index_.records(); });
}

HistoryRepository::Result<std::vector<CaptureRecord>> JSONHistoryRepository::recentRecords(int limit) {
    return call([this, limit]() -> Expected<std::vector<CaptureRecord>, PersistenceError> {
        return index_.recentRecords(limit);
    });
}

HistoryRepository::Result<void> JSONHistoryRepository::upsert(CaptureRecord record) {
    return call([this, record = std::move(record)]() mutable { return index_.upsert(std::move(record)); });
}

HistoryRepository::Result<void> JSONHistoryRepository::removeRecord(Uuid id) {
    return call([this, id] { return index_.removeRecord(id); });
}

HistoryRepository::Result<bool> JSONHistoryRepository::containsRecord(FileFingerprint fingerprint) {
    return call(
        [this, fingerprint]() -> Expected<bool, PersistenceError> { return index_.containsRecord(fingerprint); });
}

QCoro::Task<std::optional<CaptureRecord>> JSONHistoryRepository::record(Uuid id) {
    return call([this, id] { return index_.record(id); });
}

} // namespace tavrelo
