#pragma once
// The drafts of all captures, as an actor: load, save, deleteDraft and prune
// run one at a time on its thread, each to its end. saveWaiting is the save
// for the quit: queued behind every save already posted, so an older draft
// never lands after it, and waited for. saveImmediately runs on the caller's
// thread, outside that order. The rules themselves are DraftFolder's.

#include "Async/Actor.h"
#include "Persistence/DraftFolder.h"

namespace tavrelo {

class DraftStore : public Actor {
public:
    /// Use makeActor<DraftStore>(folder). The folder is not created here.
    explicit DraftStore(std::string directory);

    const std::string& directory() const { return folder_.directory(); }
    std::string fileFor(const Uuid& id) const { return folder_.fileFor(id); }

    QCoro::Task<std::optional<AnnotationDraft>> load(Uuid id);
    QCoro::Task<Expected<void, PersistenceError>> save(AnnotationDraft draft, Uuid id);
    /// The same save, queued behind every call already posted to the store;
    /// blocks the calling thread until it is written. Written on the calling
    /// thread when the store's thread has ended. Not from the store's thread.
    Expected<void, PersistenceError> saveWaiting(const AnnotationDraft& draft, const Uuid& id) {
        return callWaiting([this, &draft, &id] { return folder_.save(draft, id); });
    }
    /// The same save, synchronously on the calling thread, outside the order.
    Expected<void, PersistenceError> saveImmediately(const AnnotationDraft& draft, const Uuid& id) const {
        return folder_.save(draft, id);
    }
    /// Removes the draft's file, ignoring every failure. (`delete` is a reserved word in C++.)
    QCoro::Task<void> deleteDraft(Uuid id);
    QCoro::Task<void> prune(std::unordered_set<Uuid> keeping);

private:
    const DraftFolder folder_;
};

} // namespace tavrelo
