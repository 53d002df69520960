/*
 * Collects the ids of all history records and hands them to the draft store as the set to keep.
 */
#include "App/DraftPruning.h"

#include "Logging/Log.h"
#include "Persistence/DraftStore.h"
#include "Persistence/JSONHistoryRepository.h"

#include <unordered_set>

namespace tavrelo::app {

QCoro::Task<bool> pruneDrafts(std::shared_ptr<JSONHistoryRepository> history, std::shared_ptr<DraftStore> drafts) {
    const auto records = co_await history->allRecords();
    // Asked after the records, since that read may be what finds the index corrupt; an empty list
    // alone looks like a history without captures.
    const bool unreadable = co_await history->foundUnreadableIndex();
    if (!records || unreadable) {
        qCWarning(Log::app(), "History unreadable at launch; drafts are not pruned");
        co_return false;
    }
    std::unordered_set<Uuid> keeping;
    for (const auto& record : *records) keeping.insert(record.id());
    co_await drafts->prune(std::move(keeping));
    co_return true;
}

} // namespace tavrelo::app
