#pragma once
// The launch's clean-up of drafts: drafts of captures no longer in the
// history are removed unless they hold unexported changes. When the history
// could not be read in this run (an error, or a corrupt index that was moved
// aside and read as empty) the prune is skipped: an empty history would
// otherwise remove the drafts of every capture it used to hold.

#include <QCoroTask>

#include <memory>

namespace tavrelo {
class DraftStore;
class JSONHistoryRepository;
} // namespace tavrelo

namespace tavrelo::app {

/// True when the prune ran.
QCoro::Task<bool> pruneDrafts(std::shared_ptr<JSONHistoryRepository> history, std::shared_ptr<DraftStore> drafts);

} // namespace tavrelo::app
