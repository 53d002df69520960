// Drafts: each tab's work is written 0.4 s after its last edit, at once when
// the tab goes or the window closes, and at quit behind every save already
// queued; and which unloaded tabs hold unexported drafts.

#include "Editor/EditorModel.h"

#include "Async/Sleeper.h"
#include "Foundation/MainThread.h"
#include "Logging/Log.h"
#include "Persistence/DraftStore.h"

#include <QPointer>

namespace tavrelo::app {

EditorModel::SessionEntry::SessionEntry(AnnotationSession s)
    : session(std::move(s)), startDocument(session.document()), startExported(session.exportedDocument()) {}

bool EditorModel::SessionEntry::needsWriting() const {
    // Compared only here, never per edit; documents share their annotations
    // with the start until changed, so an untouched one compares at once.
    return written || !(session.document() == startDocument && session.exportedDocument() == startExported);
}

void EditorModel::logSaveFailure() {
    qCCritical(Log::history(), "Draft autosave failed");
}

void EditorModel::scheduleDraftSave(const Uuid& id) {
    std::stop_source& pending = saveTasks_[id];
    pending.request_stop();
    pending = std::stop_source();
    (void)saveAfterDelay(id, pending.get_token());
}

QCoro::Task<void> EditorModel::saveAfterDelay(Uuid id, std::stop_token stop) {
    QPointer<EditorModel> self(this);
    Sleeper& sleeper = services_.sleeper;
    const bool slept = co_await sleeper.sleep(draftSaveDelay, stop);
    // A sleep that ended just as it was stopped still counts as stopped.
    if (!self || !slept || stop.stop_requested()) co_return;
    flushDraft(id);
}

void EditorModel::flushDraft(const Uuid& id) {
    if (const auto pending = saveTasks_.find(id); pending != saveTasks_.end()) {
        pending->second.request_stop();
        saveTasks_.erase(pending);
    }
    const auto it = sessions_.find(id);
    if (it == sessions_.end() || !it->second.needsWriting()) return;
    it->second.written = true;
    const AnnotationSession& s = it->second.session;
    (void)saveDraft(AnnotationDraft{s.document(), s.exportedDocument()}, id);
}

QCoro::Task<void> EditorModel::saveDraft(AnnotationDraft draft, Uuid id) {
    // Needs nothing of the model: the store writes what was taken at the flush.
    const std::shared_ptr<DraftStore> drafts = drafts_;
    const auto saved = co_await drafts->save(std::move(draft), id);
    if (!saved) logSaveFailure();
}

QCoro::Task<void> EditorModel::loadDraftFlags() {
    QPointer<EditorModel> self(this);
    const std::shared_ptr<DraftStore> drafts = drafts_;
    std::vector<Uuid> ids;
    for (const EditorTab& t : tabs_) ids.push_back(t.id());
    std::unordered_map<Uuid, bool> flags;
    for (const Uuid& id : ids) {
        // A tab whose session loaded meanwhile answers for itself; one whose
        // image is loading reads its draft with it (a large draft would
        // otherwise be decoded twice, holding the store for as long again).
        if (sessions_.count(id) || loadState(id) == ImageLoadState::loading) continue;
        const std::optional<AnnotationDraft> draft = co_await drafts->load(id);
        if (!self) co_return;
        if (draft) flags[id] = draft->hasUnexportedChanges();
    }
    if (flags == draftFlags_) co_return;
    draftFlags_ = std::move(flags);
    Q_EMIT draftFlagsChanged();
}

void EditorModel::setDraftFlag(const Uuid& id, bool unexported) {
    const auto [it, added] = draftFlags_.try_emplace(id, unexported);
    if (!added && it->second == unexported) return;
    it->second = unexported;
    Q_EMIT draftFlagsChanged();
}

void EditorModel::flushAllDraftsImmediately() {
    assertMainThread();
    for (auto& [id, entry] : sessions_) {
        if (const auto pending = saveTasks_.find(id); pending != saveTasks_.end()) pending->second.request_stop();
        if (!entry.needsWriting()) continue;
        entry.written = true;
        const AnnotationDraft draft{entry.session.document(), entry.session.exportedDocument()};
        // Queued behind the saves already posted, so none of them can land after it.
        if (!drafts_->saveWaiting(draft, id)) logSaveFailure();
    }
}

} // namespace tavrelo::app
