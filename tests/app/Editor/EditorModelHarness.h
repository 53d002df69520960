#pragma once
// An editor model over test doubles: a scripted history, images decoded from
// a table (held at a gate while the test wants), a real draft store in a
// temporary folder, manual time, scripted file dialogs, a recogniser the test
// answers, a recorded file manager, a private folder in the temporary folder
// and a renderer that can be made to fail.

#include "Editor/EditorModel.h"

#include "Async/Actor.h"
#include "Persistence/DraftStore.h"
#include "Persistence/HistoryRepository.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"
#include "support/AnnotationBuilders.h"
#include "support/AsyncTest.h"
#include "support/FakeBookmarkProvider.h"
#include "support/FakeClipboard.h"
#include "support/FakeEditorRecognition.h"
#include "support/FakeFileDialogs.h"
#include "support/ManualTime.h"
#include "support/TempDir.h"

#include <QCoreApplication>

#include <stdexcept>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace tavrelo::test {

inline CaptureRecord watcherRecord(double capturedAt, std::string path,
                                   CaptureSource source = CaptureSource::nativeWatcher) {
    return CaptureRecord(Uuid::random(), Date(capturedAt), StoredFileReference(std::move(path)), std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, source, std::nullopt);
}

/// A history answering from `records` (the watcher records, newest first, as
/// the real one would), or failing; held at a gate while `hold` is set.
class FakeHistory final : public HistoryRepository {
public:
    std::vector<CaptureRecord> records;
    bool fails = false;
    std::vector<int> limitsAsked;

    /// Later reads wait until release().
    void hold() { gate_ = std::make_shared<Wakeup>(); }
    void release() {
        if (auto gate = std::exchange(gate_, nullptr)) gate->ring(true);
    }

    Result<std::vector<CaptureRecord>> allRecords() override { co_return records; }
    Result<std::vector<CaptureRecord>> recentRecords(int limit) override {
        limitsAsked.push_back(limit);
        if (auto gate = gate_) {
            const bool rang = co_await gate->wait(std::stop_token());
            (void)rang;
        }
        if (fails) co_return unexpected(PersistenceError{});
        std::vector<CaptureRecord> recent;
        for (const CaptureRecord& r : records)
            if (r.source() == CaptureSource::nativeWatcher && static_cast<int>(recent.size()) < limit)
                recent.push_back(r);
        co_return recent;
    }
    Result<void> upsert(CaptureRecord) override { co_return Expected<void, PersistenceError>(); }
    Result<void> removeRecord(Uuid) override { co_return Expected<void, PersistenceError>(); }
    Result<bool> containsRecord(FileFingerprint) override { co_return false; }

private:
    std::shared_ptr<Wakeup> gate_;
};

/// Images by path: a size decodes to a plain image of that size, a given
/// image to that image, a missing path gives nothing. Decodes wait while the
/// gate is closed.
class FakeImages {
public:
    void add(const std::string& path, int width, int height) {
        std::lock_guard lock(mutex_);
        sizes_[path] = {width, height};
    }
    void add(const std::string& path, const QImage& image) {
        std::lock_guard lock(mutex_);
        sizes_[path] = {image.width(), image.height()};
        pictures_[path] = image;
    }
    /// Each decode of `path` gives a new image of its own pixels, counted in
    /// liveImages() until its last copy goes.
    void addCounted(const std::string& path, int width, int height) {
        std::lock_guard lock(mutex_);
        sizes_[path] = {width, height};
        counted_.insert(path);
    }
    int liveImages() const { return live_->load(); }
    void remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        sizes_.erase(path);
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    int decodesStarted() const { return started_.load(); }
    int decodesFinished() const { return finished_.load(); }
    int thumbnailsMade() const { return thumbnails_.load(); }

    app::EditorImageSource source() {
        return {
            [this](const StoredFileReference& ref) -> std::optional<QImage> {
                ++started_;
                std::unique_lock lock(mutex_);
                opened_.wait(lock, [this] { return open_; });
                std::optional<QImage> image;
                if (counted_.count(ref.path())) {
                    const auto [w, h] = sizes_.at(ref.path());
                    // The counter outlives the harness: an image may be freed after it.
                    auto* owned = new CountedPixels{live_, std::vector<uchar>(std::size_t(w) * std::size_t(h) * 4, 255)};
                    ++*live_;
                    image.emplace(
                        owned->pixels.data(), w, h, w * 4, QImage::Format_RGBX8888,
                        [](void* info) {
                            auto* pixels = static_cast<CountedPixels*>(info);
                            --*pixels->live;
                            delete pixels;
                        },
                        owned);
                } else if (auto it = pictures_.find(ref.path()); it != pictures_.end()) {
                    image = it->second;
                } else if (auto it = sizes_.find(ref.path()); it != sizes_.end()) {
                    image.emplace(it->second.first, it->second.second, QImage::Format_RGBX8888);
                    image->fill(Qt::white);
                }
                ++finished_;
                return image;
            },
            [this](const StoredFileReference& ref, int maxPixelSize) -> std::optional<QImage> {
                std::lock_guard lock(mutex_);
                if (!sizes_.count(ref.path())) return std::nullopt;
                ++thumbnails_;
                QImage thumbnail(maxPixelSize, maxPixelSize / 2, QImage::Format_RGBX8888);
                thumbnail.fill(Qt::gray);
                return thumbnail;
            },
        };
    }

private:
    struct CountedPixels {
        std::shared_ptr<std::atomic<int>> live;
        std::vector<uchar> pixels;
    };

    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
    std::map<std::string, std::pair<int, int>> sizes_;
    std::map<std::string, QImage> pictures_;
    std::set<std::string> counted_;
    std::shared_ptr<std::atomic<int>> live_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<int> started_{0};
    std::atomic<int> finished_{0};
    std::atomic<int> thumbnails_{0};
};

/// Lets every queued resumption run.
inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

struct EditorHarness {
    TempDir dir;
    ManualClock clock;
    ManualSleeper sleeper{clock};
    std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();
    std::shared_ptr<DraftStore> drafts = makeActor<DraftStore>(dir.file("Drafts"));
    std::shared_ptr<UserDefaultsPreferencesStore> preferencesStore =
        std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>());
    PreferencesModel preferences{preferencesStore};
    FakeImages images;
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakeBookmarkProvider> bookmarks = std::make_shared<FakeBookmarkProvider>();
    std::shared_ptr<QThreadPool> thumbnailPool = app::EditorServices::makeThumbnailPool();
    FakeEditorRecognition recognition;
    FakeClipboard clipboard;
    std::vector<QString> revealed;
    /// The root of the private temporary folder.
    std::string privateRoot = dir.file("Private");
    std::atomic<bool> renderFails{false};
    /// Read when the model is made.
    std::set<ImageFormat> encodable = app::encodableImageFormats();
    std::unique_ptr<app::EditorModel> model = makeModel();

    /// A model as the shown window has it; tests of the hidden window close it.
    std::unique_ptr<app::EditorModel> makeModel() {
        auto made = makeHiddenModel();
        made->windowDidShow();
        return made;
    }
    /// A model whose window was never shown.
    std::unique_ptr<app::EditorModel> makeHiddenModel() {
        return std::make_unique<app::EditorModel>(
            history, drafts, preferences,
            app::EditorServices{
                .sleeper = sleeper,
                .images = images.source(),
                .thumbnailPool = thumbnailPool,
                .fileDialogs = dialogs,
                .bookmarks = bookmarks,
                .recognition = recognition,
                .clipboard = clipboard,
                .reveal = [this](const QString& p) { revealed.push_back(p); },
                .temporaryFiles = app::PrivateTemporaryFiles(privateRoot),
                .render = [this](const QImage& image,
                                 const AnnotationDocument& document) -> Expected<QImage, RenderError> {
                    if (renderFails) {
                        return unexpected(RenderError::contextCreationFailed);
                    }
                    return AnnotationRenderer::render(image, document);
                },
                .encodableFormats = [this] { return encodable; },
            });
    }

    ~EditorHarness() {
        // Every coroutine the model started ends before the test does.
        model.reset();
        history->release();
        images.open();
        recognition.cancelAll();
        dialogs->answerSave();
        idle();
    }

    /// Waits until every decode and thumbnail has finished and every save
    /// queued on the draft store has been answered.
    void idle() {
        runUntil([&] { return images.decodesFinished() == images.decodesStarted(); });
        QThreadPool::globalInstance()->waitForDone();
        thumbnailPool->waitForDone();
        settle();
        runUntilDone(drafts->load(Uuid::random()));
        settle();
    }

    /// A watcher capture of an image of the given size, put into the history
    /// (newest first by capture time).
    CaptureRecord addCapture(double capturedAt, int width = 800, int height = 600) {
        const std::string path = dir.file("shot-" + std::to_string(capturedAt) + ".png");
        images.add(path, width, height);
        return addRecord(capturedAt, path);
    }
    /// The same, showing the given image.
    CaptureRecord addCapture(double capturedAt, const QImage& image) {
        const std::string path = dir.file("shot-" + std::to_string(capturedAt) + ".png");
        images.add(path, image);
        return addRecord(capturedAt, path);
    }
    CaptureRecord addRecord(double capturedAt, const std::string& path) {
        CaptureRecord record = watcherRecord(capturedAt, path);
        history->records.push_back(record);
        std::stable_sort(
            history->records.begin(), history->records.end(),
            [](const CaptureRecord& a, const CaptureRecord& b) { return a.capturedAt() > b.capturedAt(); });
        return record;
    }

    void reload() { runUntilDone(model->reloadTabs()); }

    /// A capture of the given size, its tab selected and loaded.
    CaptureRecord loadedCapture(double capturedAt, int width = 800, int height = 600) {
        CaptureRecord record = addCapture(capturedAt, width, height);
        reload();
        selectLoaded(record.id());
        idle();
        return record;
    }

    /// Selects a tab and waits until its load has ended.
    void selectLoaded(const Uuid& id) {
        model->select(id);
        runUntil([&] { return model->loadState(id) != app::ImageLoadState::loading; });
    }

    std::vector<Uuid> tabIDs() const {
        std::vector<Uuid> ids;
        for (const auto& t : model->tabs()) ids.push_back(t.id());
        return ids;
    }

    /// A one-step edit of the selected tab: adds a rectangle.
    Annotation addRectangle(Rect r = Rect(10, 10, 40, 30), AnnotationStyle style = AnnotationStyle::kDefault) {
        Annotation a = annotation(rectangle(r), style);
        model->edit([&](AnnotationSession& s) {
            s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(a); });
        });
        return a;
    }

    std::string draftFile(const Uuid& id) const { return drafts->fileFor(id); }
    /// The stored draft, read directly.
    std::optional<AnnotationDraft> storedDraft(const Uuid& id) const {
        return DraftFolder(drafts->directory()).load(id);
    }
    std::size_t storedAnnotations(const Uuid& id) const {
        const auto draft = storedDraft(id);
        return draft ? draft->document.annotations->size() : 0;
    }
};

/// A harness with one loaded, selected tab.
struct LoadedEditor : EditorHarness {
    CaptureRecord tab = addCapture(10);
    LoadedEditor() {
        reload();
        selectLoaded(tab.id());
        idle();
    }
    const AnnotationSession& session() const { return *model->currentSession(); }
    const std::vector<Annotation>& annotations() const { return *session().document().annotations; }
    const Annotation& only(const Uuid& id) const {
        for (const auto& a : annotations())
            if (a.id() == id) return a;
        throw std::runtime_error("no such annotation");
    }
    std::size_t undoDepth() const {
        AnnotationSession copy = session();
        std::size_t n = 0;
        while (copy.canUndo()) {
            copy.undo();
            ++n;
        }
        return n;
    }
};

/// Services over the core's image loader (files found through `bookmarks`),
/// with fakes for the dialogs, the recogniser and the clipboard. Made before
/// the model it serves, so it outlives it.
struct RealImageServices {
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    FakeEditorRecognition recognition;
    FakeClipboard clipboard;

    app::EditorServices over(Sleeper& sleeper, std::shared_ptr<const BookmarkProvider> bookmarks) {
        return app::EditorServices{
            .sleeper = sleeper,
            .images = app::EditorImageSource::real(bookmarks),
            .thumbnailPool = app::EditorServices::makeThumbnailPool(),
            .fileDialogs = dialogs,
            .bookmarks = std::move(bookmarks),
            .recognition = recognition,
            .clipboard = clipboard,
        };
    }
};

} // namespace tavrelo::test
