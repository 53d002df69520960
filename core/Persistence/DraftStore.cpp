/*
 * Wraps each request in a lambda that call() runs against the shared folder_, and returns the task
 * that will carry the result.
 */
#include "Persistence/DraftStore.h"

namespace tavrelo {

// Not coroutines: each operation returns call()'s task, as the history does.

DraftStore::DraftStore(std::string directory) : Actor("DraftStore"), folder_(std::move(directory)) {}

QCoro::Task<std::optional<AnnotationDraft>> DraftStore::load(Uuid id) {
    return call([this, id] { return folder_.load(id); });
}

QCoro::Task<Expected<void, PersistenceError>> DraftStore::save(AnnotationDraft draft, Uuid id) {
    // The lambda owns the draft because it may run after this function has returned, when a
    // reference to the parameter would dangle.
    return call([this, draft = std::move(draft), id] { return folder_.save(draft, id); });
}

QCoro::Task<void> DraftStore::deleteDraft(Uuid id) {
    return call([this, id] { folder_.remove(id); });
}

QCoro::Task<void> DraftStore::prune(std::unordered_set<Uuid> keeping) {
    return call([this, keeping = std::move(keeping)] { folder_.prune(keeping); });
}

} // namespace tavrelo
