#include "Editor/DraftScheduler.h"

#include "Async/Sleeper.h"
#include "Foundation/MainThread.h"
#include "Logging/Log.h"
#include "Persistence/DraftStore.h"

namespace tavrelo::app {

DraftScheduler::Session::Session(AnnotationSession s)
    : session(std::move(s)), startDocument(session.document()), startExported(session.exportedDocument()) {}

bool DraftScheduler::Session::needsWriting() const {
    // Compared only here, never per edit; documents share their annotations
    // with the start until changed, so an untouched one compares at once.
    return written || !(session.document() == startDocument && session.exportedDocument() == startExported);
}

DraftScheduler::DraftScheduler(std::shared_ptr<DraftStore> drafts, Sleeper& sleeper,
                               std::function<void(const Uuid&)> due)
    : drafts_(std::move(drafts)), sleeper_(sleeper), due_(std::move(due)) {}

DraftScheduler::~DraftScheduler() {
    // Every sleeping save wakes, finds the scheduler gone and ends.
    for (auto& [id, save] : saveTasks_) save.request_stop();
}

void DraftScheduler::logSaveFailure() {
    qCCritical(Log::history(), "Draft autosave failed");
}

void DraftScheduler::schedule(const Uuid& id) {
    std::stop_source& pending = saveTasks_[id];
    pending.request_stop();
    pending = std::stop_source();
    (void)saveAfterDelay(id, pending.get_token());
}

QCoro::Task<void> DraftScheduler::saveAfterDelay(Uuid id, std::stop_token stop) {
    const std::weak_ptr<char> alive = alive_;
    Sleeper& sleeper = sleeper_;
    const bool slept = co_await sleeper.sleep(draftSaveDelay, stop);
    // A sleep that ended just as it was stopped still counts as stopped.
    if (alive.expired() || !slept || stop.stop_requested()) co_return;
    due_(id);
}

void DraftScheduler::flush(const Uuid& id, Session* session) {
    if (const auto pending = saveTasks_.find(id); pending != saveTasks_.end()) {
        pending->second.request_stop();
        saveTasks_.erase(pending);
    }
    if (!session || !session->needsWriting()) return;
    session->written = true;
    const AnnotationSession& s = session->session;
    (void)save(drafts_, AnnotationDraft{s.document(), s.exportedDocument()}, id);
}

QCoro::Task<void> DraftScheduler::save(std::shared_ptr<DraftStore> drafts, AnnotationDraft draft, Uuid id) {
    // Needs nothing of the scheduler: the store writes what was taken at the flush.
    const auto saved = co_await drafts->save(std::move(draft), id);
    if (!saved) logSaveFailure();
}

void DraftScheduler::flushAllImmediately(Sessions& sessions) {
    assertMainThread();
    for (auto& [id, entry] : sessions) {
        if (const auto pending = saveTasks_.find(id); pending != saveTasks_.end()) pending->second.request_stop();
        if (!entry.needsWriting()) continue;
        entry.written = true;
        const AnnotationDraft draft{entry.session.document(), entry.session.exportedDocument()};
        // Queued behind the saves already posted, so none of them can land after it.
        if (!drafts_->saveWaiting(draft, id)) logSaveFailure();
    }
}

} // namespace tavrelo::app
