#pragma once
// The capture history kept in one JSON file, as an actor: requests run one at
// a time on its own thread, each to its end (none waits on anything), so a
// read never sees half an update and two updates never interleave. The rules
// themselves are HistoryIndex's.

#include "Async/Actor.h"
#include "Persistence/HistoryIndex.h"
#include "Persistence/HistoryRepository.h"

#include <optional>

namespace tavrelo {

class JSONHistoryRepository : public Actor, public HistoryRepository {
public:
    static constexpr int defaultRetention = 100;

    /// Use makeActor<JSONHistoryRepository>(...), or CoreServices::makeHistory()
    /// for the real one. Touches no file. `calls`: the file calls the index is
    /// read through.
    explicit JSONHistoryRepository(std::string fileURL, const FileCalls& calls, int retention = defaultRetention,
                                   std::function<Date()> now = &Date::now);

    const std::string& fileURL() const { return index_.fileURL(); }
    int retention() const { return index_.retention(); }

    Result<std::vector<CaptureRecord>> allRecords() override;
    Result<std::vector<CaptureRecord>> recentRecords(int limit) override;
    Result<void> upsert(CaptureRecord record) override;
    Result<void> removeRecord(Uuid id) override;
    Result<bool> containsRecord(FileFingerprint fingerprint) override;
    /// The first record with this id, in history order.
    QCoro::Task<std::optional<CaptureRecord>> record(Uuid id);
    /// Reads the index unless it was read, then answers whether this run found
    /// it unreadable (see HistoryIndex::foundUnreadableIndex).
    QCoro::Task<bool> foundUnreadableIndex();

private:
    HistoryIndex index_; ///< touched only on the actor's thread
};

} // namespace tavrelo
