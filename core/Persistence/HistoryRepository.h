#pragma once
// The capture history as the rest of the system sees it: every operation is
// asynchronous and answers with a value or a PersistenceError.

#include "Foundation/Expected.h"
#include "Foundation/Uuid.h"
#include "Models/CaptureRecord.h"
#include "Persistence/PersistenceError.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace tavrelo {

class HistoryRepository {
public:
    template <class T> using Result = QCoro::Task<Expected<T, PersistenceError>>;

    virtual ~HistoryRepository() = default;

    /// The whole history, newest first.
    virtual Result<std::vector<CaptureRecord>> allRecords() = 0;
    /// The first `limit` folder-watcher records, newest first; none for a limit of 0 or less.
    virtual Result<std::vector<CaptureRecord>> recentRecords(int limit) = 0;
    /// Puts the record in, replacing every record with its id, and saves.
    virtual Result<void> upsert(CaptureRecord record) = 0;
    /// Removes every record with this id and saves.
    virtual Result<void> removeRecord(Uuid id) = 0;
    /// Whether a record carries a fingerprint equal to this one.
    virtual Result<bool> containsRecord(FileFingerprint fingerprint) = 0;
};

/// The intake's duplicate test: asks the history whether a fingerprint is
/// known. A history that cannot answer counts as "not known", so a capture is
/// never dropped because the lookup failed.
using KnownFileCheck = std::function<QCoro::Task<bool>(FileFingerprint)>;
KnownFileCheck knownFileCheck(std::shared_ptr<HistoryRepository> history);

} // namespace tavrelo
