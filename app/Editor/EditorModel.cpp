/*
 * Keeps the editor's tabs, selection and per-tab state in step. Captures and history reads update
 * recentHistory_; rebuildTabs then derives the tabs from it, drops the state of tabs that went and
 * hands the checked selection to select. That function settles unfinished edits of the tab being
 * left before it switches. Image and thumbnail loads start here only while windowShown_ is true,
 * so windowDidShow catches up on what was skipped. Coroutines that touch the model after a wait
 * check a QPointer first.
 */
#include "Editor/EditorModel.h"

#include "Async/MemoryReturn.h"
#include "Editing/RecentTabsPolicy.h"
#include "Foundation/MainThread.h"
#include "Persistence/DraftStore.h"
#include "Persistence/HistoryRepository.h"
#include "Preferences/PreferencesModel.h"

#include <QPointer>

#include <algorithm>

namespace tavrelo::app {

namespace {
// Registers Uuid with Qt's meta-type system, which queued signal arguments depend on.
const int uuidMetaType = qRegisterMetaType<Uuid>();
} // namespace

// The parts are built from the services_ and drafts_ members, not from the parameters, which have
// been moved from by then. This relies on those members being declared before the parts.
EditorModel::EditorModel(std::shared_ptr<HistoryRepository> history, std::shared_ptr<DraftStore> drafts,
                         PreferencesModel& preferences, EditorServices services, QObject* parent)
    : QObject(parent), history_(std::move(history)), drafts_(std::move(drafts)), preferences_(preferences),
      services_(std::move(services)), styleEditor_(services_.sleeper, styleNotify(), styleHost()),
      draftScheduler_(drafts_, services_.sleeper, [this](const Uuid& id) { flushDraft(id); }),
      recognition_(services_.recognition, recognitionNotify(), recognitionHost()) {
    (void)uuidMetaType;
}

// The parts stop their own sleeps and runs: each wakes, finds its part gone and ends.
EditorModel::~EditorModel() = default;

const AnnotationSession* EditorModel::session(const Uuid& id) const {
    const auto it = sessions_.find(id);
    return it == sessions_.end() ? nullptr : &it->second.session;
}

QImage EditorModel::image(const Uuid& id) const {
    const auto it = images_.find(id);
    return it == images_.end() ? QImage() : it->second;
}

std::optional<ImageLoadState> EditorModel::loadState(const Uuid& id) const {
    const auto it = loadStates_.find(id);
    if (it == loadStates_.end()) return std::nullopt;
    return it->second;
}

void EditorModel::setTool(EditorTool tool) {
    assertMainThread();
    if (tool_ == tool) return;
    tool_ = tool;
    Q_EMIT toolChanged();
}

void EditorModel::setSelectedAnnotationID(std::optional<Uuid> id) {
    assertMainThread();
    if (selectedAnnotationID_ == id) return;
    // A waiting restyle belongs to the annotation selected when its changes began.
    styleEditor_.applyPendingRestyle();
    selectedAnnotationID_ = id;
    Q_EMIT selectedAnnotationIDChanged();
}

void EditorModel::setTextRequest(std::optional<TextEditRequest> request) {
    assertMainThread();
    if (textRequest_ == request) return;
    textRequest_ = std::move(request);
    Q_EMIT textRequestChanged();
}

void EditorModel::requestZoom(ZoomKind kind) {
    assertMainThread();
    // The growing serial makes two requests of the same kind differ, so a second zoomIn is not
    // mistaken for the first.
    zoomRequest_ = {kind, zoomRequest_.serial + 1};
    Q_EMIT zoomRequestChanged();
}

void EditorModel::clearErrorMessage() {
    assertMainThread();
    if (!errorMessage_) return;
    errorMessage_.reset();
    Q_EMIT errorMessageChanged();
}

const EditorTab* EditorModel::tab(const Uuid& id) const {
    const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const EditorTab& t) { return t.id() == id; });
    return it == tabs_.end() ? nullptr : &*it;
}

EditorTab* EditorModel::tab(const Uuid& id) {
    // Casting const away is legal because this overload runs on a non-const model; the lookup
    // stays in one place.
    return const_cast<EditorTab*>(std::as_const(*this).tab(id));
}

const EditorTab* EditorModel::selectedTab() const {
    return selectedID_ ? tab(*selectedID_) : nullptr;
}

QImage EditorModel::currentImage() const {
    return selectedID_ ? image(*selectedID_) : QImage();
}

ImageLoadState EditorModel::currentLoadState() const {
    if (!selectedID_) return ImageLoadState::loading;
    return loadState(*selectedID_).value_or(ImageLoadState::loading);
}

const AnnotationSession* EditorModel::currentSession() const {
    return selectedID_ ? session(*selectedID_) : nullptr;
}

std::optional<Annotation> EditorModel::selectedAnnotation() const {
    const AnnotationSession* current = currentSession();
    if (!current || !selectedAnnotationID_) return std::nullopt;
    const auto& annotations = *current->document().annotations;
    const auto it = std::find_if(annotations.begin(), annotations.end(),
                                 [&](const Annotation& a) { return a.id() == *selectedAnnotationID_; });
    if (it == annotations.end()) return std::nullopt;
    return *it;
}

bool EditorModel::hasUnexportedChanges(const Uuid& id) const {
    if (const AnnotationSession* s = session(id)) return s->hasUnexportedChanges();
    const auto flag = draftFlags_.find(id);
    return flag != draftFlags_.end() && flag->second;
}

void EditorModel::setTabs(std::vector<EditorTab> tabs) {
    if (tabs_ == tabs) return;
    tabs_ = std::move(tabs);
    Q_EMIT tabsChanged();
}

// Only stores and signals. Switching tabs goes through select, which also ends gestures, clears
// the annotation selection and loads the image.
void EditorModel::setSelectedID(std::optional<Uuid> id) {
    if (selectedID_ == id) return;
    selectedID_ = id;
    Q_EMIT selectedIDChanged();
}

QCoro::Task<void> EditorModel::reloadTabs() {
    assertMainThread();
    QPointer<EditorModel> self(this);
    const int limit = rawValue(preferences_.preferences().recentTabLimit);
    // The local copy keeps the repository alive through the wait, even if the model is destroyed
    // meanwhile.
    const std::shared_ptr<HistoryRepository> history = history_;
    ++readsInFlight_;
    auto answer = co_await history->recentRecords(limit);
    if (!self) co_return;
    --readsInFlight_;
    // A history that cannot be read leaves the opened images; nothing to tell the user.
    recentHistory_ = answer ? std::move(*answer) : std::vector<CaptureRecord>{};
    historyRead_ = true;
    // Each answer replaces recentHistory_ and may predate a capture that arrived while it was
    // read, so those captures are put back after it. The list is emptied only by the last read:
    // with two in flight, the first answer inserts a copy and the second takes the list itself.
    const std::vector<CaptureRecord> arrived =
        readsInFlight_ == 0 ? std::exchange(arrivedDuringRead_, {}) : arrivedDuringRead_;
    // Each insertion goes to the front, so going in arrival order leaves the latest capture first.
    for (const CaptureRecord& record : arrived) insertRecent(record);
    co_await rebuildTabs();
}

void EditorModel::rememberRecent(CaptureRecord record) {
    if (readsInFlight_ > 0) arrivedDuringRead_.push_back(record);
    insertRecent(std::move(record));
}

void EditorModel::insertRecent(CaptureRecord record) {
    // A record already listed under this id is removed first, so a repeated capture moves to the
    // front instead of appearing twice.
    std::erase_if(recentHistory_, [&](const CaptureRecord& r) { return r.id() == record.id(); });
    recentHistory_.insert(recentHistory_.begin(), std::move(record));
    // Only the newest `limit` watcher captures can become tabs: no other is kept.
    const int limit = rawValue(preferences_.preferences().recentTabLimit);
    if (std::ssize(recentHistory_) > std::max(limit, 0)) {
        // Closed tabs and opened images are not passed here, because rebuildTabs applies both at
        // every rebuild.
        recentHistory_ = RecentTabsPolicy::tabs(recentHistory_, limit, {}, {});
    }
}

QCoro::Task<void> EditorModel::rebuildTabs() {
    const int limit = rawValue(preferences_.preferences().recentTabLimit);
    // Everything below reads the state as it is now, not as it was when the
    // reload began: of overlapping reloads, the last to get here wins.
    std::vector<Uuid> previousOrder;
    // Taken before setTabs replaces the list, since validatedSelection needs the old order as well
    // as the new records.
    previousOrder.reserve(tabs_.size());
    for (const EditorTab& t : tabs_) previousOrder.push_back(t.id());
    const auto records = RecentTabsPolicy::tabs(recentHistory_, limit, closedTabs_, temporaryRecords_);
    std::vector<EditorTab> next;
    next.reserve(records.size());
    for (const CaptureRecord& record : records) {
        // A tab that stays carries its thumbnail over to the new list.
        const EditorTab* old = tab(record.id());
        next.push_back({record, old ? old->thumbnail : std::nullopt});
    }
    setTabs(std::move(next));
    // Must follow setTabs: a tab counts as gone when it is missing from the new tabs_.
    dropStateForRemovedTabs();
    select(RecentTabsPolicy::validatedSelection(selectedID_, records, previousOrder));
    if (windowShown_) loadThumbnails();
    co_await loadDraftFlags();
}

void EditorModel::dropStateForRemovedTabs() {
    const auto gone = [this](const Uuid& id) { return tab(id) == nullptr; };
    const auto dropFrom = [&](auto& map, void (EditorModel::*changed)(Uuid)) {
        // The ids are collected first because erasing inside the loop would invalidate its
        // iterator. Each signal follows its erasure, so a listener that asks for the entry finds
        // it gone.
        std::vector<Uuid> removed;
        for (const auto& entry : map)
            if (gone(entry.first)) removed.push_back(entry.first);
        for (const Uuid& id : removed) {
            map.erase(id);
            Q_EMIT(this->*changed)(id);
        }
    };
    // The edits of a tab that goes still reach its draft.
    for (const auto& [id, entry] : sessions_)
        if (gone(id)) flushDraft(id);
    // Sessions go only after the flush above, which needs their documents.
    dropFrom(sessions_, &EditorModel::sessionChanged);
    dropFrom(images_, &EditorModel::imageChanged);
    dropFrom(loadStates_, &EditorModel::loadStateChanged);
    imageUseOrder_.keepOnly([&](const Uuid& id) { return !gone(id); });
}

QCoro::Task<void> EditorModel::handleNewCapture(CaptureRecord record, bool openedForCapture) {
    assertMainThread();
    QPointer<EditorModel> self(this);
    // Decided on the state before the tabs change: edits made meanwhile do not count.
    const std::optional<Uuid> before = selectedID_;
    const bool beforeHadChanges = before && hasUnexportedChanges(*before);
    const Uuid added = record.id();
    co_await addCaptureTab(std::move(record));
    if (!self) co_return;
    // The recent-tabs rule may have left the capture without a tab; then the selection stays as
    // the rebuild set it.
    if (!tab(added)) co_return;
    // With no earlier selection, or one whose tab has gone, there is nothing to weigh against the
    // new capture.
    if (!before || !tab(*before)) {
        select(added);
        co_return;
    }
    select(RecentTabsPolicy::selectionAfterNewCapture(before, beforeHadChanges, added, openedForCapture));
}

QCoro::Task<void> EditorModel::addCaptureTab(CaptureRecord record) {
    assertMainThread();
    // The pipeline has just recorded it: the tabs take it from here, not from
    // the history file, once that file was read.
    if (!historyRead_) {
        co_await reloadTabs();
        co_return;
    }
    rememberRecent(std::move(record));
    co_await rebuildTabs();
}

void EditorModel::select(std::optional<Uuid> id) {
    assertMainThread();
    // The same tab is let through when it has no load state, so selecting it again can start its
    // image load. Selecting nothing twice ends here.
    if (id == selectedID_ && (!id || loadStates_.count(*id))) return;
    styleEditor_.applyPendingRestyle();
    // A drag never continues on another tab: close the gesture of the session left behind.
    if (selectedID_ && selectedID_ != id) {
        if (const auto it = sessions_.find(*selectedID_); it != sessions_.end()) {
            // The gesture is ended on a copy first, so the real session goes through editTab only
            // if that changes something.
            AnnotationSession closed = it->second.session;
            closed.endInteraction();
            if (!(closed == it->second.session)) editTab(selectedID_, [](AnnotationSession& s) { s.endInteraction(); });
        }
    }
    setSelectedID(id);
    // The annotation id belongs to the document of the tab just left.
    setSelectedAnnotationID(std::nullopt);
    // While the window is hidden the load is left to windowDidShow.
    if (id && windowShown_) loadImageIfNeeded(*id);
    requestZoom(ZoomKind::fit);
}

void EditorModel::selectTab(qsizetype index) {
    // The negative check comes first, as the cast below would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<qsizetype>(tabs_.size())) return;
    select(tabs_[static_cast<std::size_t>(index)].id());
}

void EditorModel::closeTab(Uuid id) {
    assertMainThread();
    // Flushed while the session still exists; the rebuild after the reload drops it. Putting the
    // id into closedTabs_ keeps later rebuilds from bringing the tab back, until clearClosedTabs.
    flushDraft(id);
    closedTabs_.insert(id);
    std::erase_if(temporaryRecords_, [&](const CaptureRecord& r) { return r.id() == id; });
    (void)reloadTabs();
}

void EditorModel::clearClosedTabs() {
    assertMainThread();
    closedTabs_.clear();
}

void EditorModel::windowDidShow() {
    assertMainThread();
    if (windowShown_) return;
    windowShown_ = true;
    if (selectedID_) loadImageIfNeeded(*selectedID_);
    loadThumbnails();
    Q_EMIT windowShownChanged();
}

void EditorModel::windowDidClose() {
    assertMainThread();
    // Copying the ids first keeps the loop independent of changes to sessions_ during a flush.
    std::vector<Uuid> ids;
    for (const auto& [id, entry] : sessions_) ids.push_back(id);
    for (const Uuid& id : ids) flushDraft(id);
    setSelectedAnnotationID(std::nullopt);
    // Cleared before the images are released, so a rebuild or selection from here on starts no new
    // load.
    windowShown_ = false;
    // A program that sits in the background all day keeps no pixels for a
    // window nobody sees; the sessions keep every edit and its undo history.
    releaseImages();
    returnFreeMemorySoon();
    Q_EMIT windowShownChanged();
}

} // namespace tavrelo::app
