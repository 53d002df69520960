#include "Persistence/HistoryRepository.h"

namespace tavrelo {

// A coroutine with its inputs as parameters, so its frame owns them even if
// the function object that started it is gone before it finishes.
static QCoro::Task<bool> askHistory(std::shared_ptr<HistoryRepository> history, FileFingerprint fingerprint) {
    try {
        auto known = co_await history->containsRecord(fingerprint);
        co_return known&&* known;
    } catch (...) {
        co_return false;
    }
}

KnownFileCheck knownFileCheck(std::shared_ptr<HistoryRepository> history) {
    return [history = std::move(history)](FileFingerprint fingerprint) { return askHistory(history, fingerprint); };
}

} // namespace tavrelo
