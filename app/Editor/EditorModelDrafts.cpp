// Drafts: when they are written is the DraftScheduler's (0.4 s after a
// tab's last edit, at once when the tab goes or the window closes, at quit
// behind every save already queued); here the model hands it the sessions,
// and keeps which unloaded tabs hold unexported drafts.

#include "Editor/EditorModel.h"

#include "Foundation/MainThread.h"
#include "Persistence/DraftStore.h"

#include <QPointer>

namespace tavrelo::app {

void EditorModel::flushDraft(const Uuid& id) {
    const auto it = sessions_.find(id);
    draftScheduler_.flush(id, it == sessions_.end() ? nullptr : &it->second);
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
    draftScheduler_.flushAllImmediately(sessions_);
}

} // namespace tavrelo::app
