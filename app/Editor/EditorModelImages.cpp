// Bringing pixels in: the selected tab's image with its session, the
// thumbnails of the tab strip, a small cache of decoded images, and images
// the user opens as extra tabs.

#include "Editor/EditorModel.h"

#include "Platform/FileDialogs.h"
#include "Async/ThreadPool.h"
#include "Foundation/MainThread.h"
#include "Persistence/DraftStore.h"
#include "Persistence/FileReferences.h"

#include <QPointer>

namespace tavrelo::app {

namespace {

/// Runs a decode on a pool thread; an exception (out of memory) counts as no image.
template <class F> QCoro::Task<std::optional<QImage>> decodeInPool(F decode, QThreadPool* pool) {
    return runInThreadPool(
        [decode = std::move(decode)]() -> std::optional<QImage> {
            try {
                return decode();
            } catch (...) {
                return std::nullopt;
            }
        },
        pool);
}

} // namespace

void EditorModel::setLoadState(const Uuid& id, ImageLoadState state) {
    loadStates_[id] = state;
    Q_EMIT loadStateChanged(id);
}

void EditorModel::loadImageIfNeeded(const Uuid& id) {
    imageUseOrder_.touch(id);
    if (images_.count(id)) return;
    // A load that failed is tried again; one that runs is not started twice.
    if (loadState(id) == ImageLoadState::loading) return;
    const EditorTab* t = tab(id);
    if (!t) return;
    setLoadState(id, ImageLoadState::loading);
    (void)loadImage(id, t->record.original());
}

QCoro::Task<void> EditorModel::loadImage(Uuid id, StoredFileReference original) {
    QPointer<EditorModel> self(this);
    // The decode runs to its end even when the tab goes meanwhile; its result is then dropped.
    auto decode = [source = services_.images.image, original] { return source(original); };
    std::optional<QImage> image = co_await decodeInPool(std::move(decode), QThreadPool::globalInstance());
    if (!self) co_return;
    const std::shared_ptr<DraftStore> drafts = drafts_;
    std::optional<AnnotationDraft> draft = co_await drafts->load(id);
    if (!self || !tab(id)) co_return;
    if (!windowShown_) {
        // The window closed while this decoded: keep the session (its size
        // is known now), not the pixels; the next show decodes again.
        if (image) storeLoadedImage(id, std::move(*image), std::move(draft));
        releaseImages();
        if (loadStates_.erase(id)) Q_EMIT loadStateChanged(id);
        co_return;
    }
    if (!image) {
        // Shown as "not available" by the views; nothing to log. No session
        // answers for the tab, so its draft's flag is kept from this read.
        if (draft) setDraftFlag(id, draft->hasUnexportedChanges());
        setLoadState(id, ImageLoadState::unavailable);
        co_return;
    }
    storeLoadedImage(id, std::move(*image), std::move(draft));
}

void EditorModel::storeLoadedImage(const Uuid& id, QImage image, std::optional<AnnotationDraft> draft) {
    // Kept exactly as decoded: the canvas draws it as it is, and converting a
    // large capture here would stall the main thread longer than drawing it.
    const Size size{static_cast<double>(image.width()), static_cast<double>(image.height())};
    images_[id] = std::move(image);
    Q_EMIT imageChanged(id);
    setLoadState(id, ImageLoadState::loaded);
    if (!sessions_.count(id)) {
        // A draft made for another pixel size cannot be placed on this image.
        AnnotationSession session = draft && draft->document.imagePixelSize == size
                                        ? AnnotationSession(draft->document, draft->exportedDocument)
                                        : AnnotationSession(AnnotationDocument(size));
        sessions_.emplace(id, SessionEntry(std::move(session)));
        Q_EMIT sessionChanged(id);
    }
    trimImageCache();
    if (selectedID_ == id) requestZoom(ZoomKind::fit);
}

void EditorModel::trimImageCache() {
    std::vector<Uuid> evicted;
    for (const auto& [id, image] : images_)
        if (!imageUseOrder_.keeps(id, selectedID_)) evicted.push_back(id);
    // Sessions stay: an evicted tab keeps its edits and undo history.
    for (const Uuid& id : evicted) {
        images_.erase(id);
        Q_EMIT imageChanged(id);
        loadStates_.erase(id);
        Q_EMIT loadStateChanged(id);
    }
}

void EditorModel::releaseImages() {
    std::vector<Uuid> released;
    for (const auto& [id, image] : images_) released.push_back(id);
    for (const auto& [id, state] : loadStates_)
        if (!images_.count(id) && state != ImageLoadState::loading) released.push_back(id);
    for (const Uuid& id : released) {
        if (images_.erase(id)) Q_EMIT imageChanged(id);
        loadStates_.erase(id);
        Q_EMIT loadStateChanged(id);
    }
}

void EditorModel::loadThumbnails() {
    for (const EditorTab& t : tabs_)
        if (!t.thumbnail) (void)loadThumbnail(t.id(), t.record.original());
}

QCoro::Task<void> EditorModel::loadThumbnail(Uuid id, StoredFileReference original) {
    QPointer<EditorModel> self(this);
    auto decode = [source = services_.images.thumbnail, original] { return source(original, thumbnailPixelSize); };
    std::optional<QImage> thumbnail = co_await decodeInPool(std::move(decode), services_.thumbnailPool.get());
    if (!self || !thumbnail) co_return;
    // Stored in the tab as it is now; a thumbnail of a tab that went is dropped.
    if (EditorTab* t = tab(id)) {
        t->thumbnail = std::move(*thumbnail);
        Q_EMIT tabsChanged();
    }
}

void EditorModel::chooseImagesToOpen(QWidget* parent) {
    assertMainThread();
    (void)openImagesChosenIn(parent);
}

QCoro::Task<void> EditorModel::openImagesChosenIn(QWidget* parent) {
    QPointer<EditorModel> self(this);
    const std::shared_ptr<FileDialogs> dialogs = services_.fileDialogs;
    std::vector<std::string> paths = co_await dialogs->chooseImagesToOpen(parent);
    if (!self || paths.empty()) co_return;
    openImages(std::move(paths));
}

void EditorModel::openImages(std::vector<std::string> paths) {
    assertMainThread();
    for (const std::string& path : paths) {
        // Opened images live only in this run: never written to the history.
        CaptureRecord record(Uuid::random(), Date::now(),
                             services_.bookmarks ? FileReferences::make(path, *services_.bookmarks)
                                                 : StoredFileReference::fromUrl(path),
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, CaptureSource::manualImport,
                             std::nullopt);
        closedTabs_.erase(record.id());
        temporaryRecords_.push_back(std::move(record));
    }
    (void)reloadAndSelectLastOpened();
}

QCoro::Task<void> EditorModel::reloadAndSelectLastOpened() {
    QPointer<EditorModel> self(this);
    co_await reloadTabs();
    if (!self || temporaryRecords_.empty()) co_return;
    select(temporaryRecords_.back().id());
}

} // namespace tavrelo::app
