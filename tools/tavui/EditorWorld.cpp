/*
 * Builds a working editor model over a history file and a drafts folder, then waits until its
 * pictures are ready to show. The constructor settles the folder first, since the stores and the
 * model built after it depend on that path. load() then reloads the tabs, selects one and waits
 * for image, session and thumbnails in turn. addMissingCapture() writes to the history and not to
 * the model, so a load() has to follow it. The destructor ends pending work and drops the model
 * while the stores and the folder still exist.
 */
#include "EditorWorld.h"

#include "Async/Actor.h"
#include "Editor/Canvas/LiveTextAnalyzer.h"
#include "Persistence/DraftStore.h"
#include "Persistence/JSONHistoryRepository.h"
#include "Composition/CoreServices.h"
#include "support/AsyncTest.h"

#include <QDir>
#include <QFileInfo>

namespace tavui {

using namespace tavrelo;
using namespace tavrelo::app;

EditorWorld::EditorWorld(const std::optional<QString>& fixtureDir, ColorScheme scheme, Options options)
    : preferencesStore_(std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>())),
      preferences_(preferencesStore_),
      appearance_(defaults_, nullptr),
      updater_(std::make_shared<test::FakeUpdateBackend>()),
      updates_(updater_, QStringLiteral("tavui")) {
    // The bar's appearance menu shows the scheme of the picture.
    (void)defaults_.setValue(Appearance::defaultsKey,
                             DefaultsValue::fromString(scheme == ColorScheme::dark ? "dark" : "light"));
    QString folder = temporary_.path();
    // With empty content a given fixture folder is ignored: the stores open in the temporary
    // folder and fixture_ stays unset.
    if (options.content == Content::threeTabs) {
        if (fixtureDir) {
            folder = *fixtureDir;
            fixture_ = EditorFixture::read(folder);
        }
        // Reached when no folder was given or when reading it gave nothing. In the second case
        // folder already names the given directory, so the new fixture is written there.
        // options.sizes has an effect only here.
        if (!fixture_) fixture_ = EditorFixture::write(folder, options.sizes);
    }
    const CoreServices core;
    history_ = core.makeHistory(QDir(folder).filePath(QStringLiteral("history.json")).toStdString());
    drafts_ = core.makeDrafts(QDir(folder).filePath(QStringLiteral("Drafts")).toStdString());
    const std::shared_ptr<const BookmarkProvider> bookmarks = core.bookmarks();
    // The cast gives both branches one type, so the reference binds to the member itself and not
    // to a copy.
    EditorRecognition& recognition =
        options.stallRecognition ? static_cast<EditorRecognition&>(stalled_) : recognition_;
    model_ = std::make_unique<EditorModel>(history_, drafts_, preferences_,
                                           EditorServices{
                                               .sleeper = sleeper_,
                                               .images = EditorImageSource::real(bookmarks),
                                               .thumbnailPool = EditorServices::makeThumbnailPool(),
                                               .fileDialogs = dialogs_,
                                               .bookmarks = bookmarks,
                                               .recognition = recognition,
                                               .clipboard = clipboard_,
                                               .render = options.failRender
                                                             ? EditorRenderFunction(
                                                                   [](const QImage&, const AnnotationDocument&)
                                                                       -> Expected<QImage, RenderError> {
                                                                       return unexpected(
                                                                           RenderError::contextCreationFailed);
                                                                   })
                                                             : EditorRenderFunction(&AnnotationRenderer::render),
                                           });
}

EditorViewServices EditorWorld::viewServices() {
    return {.liveText = std::make_shared<CoreLiveTextAnalyzer>(),
            .liveTextSleeper = sleeper_,
            .colorPanel = colorPanel_};
}

EditorWorld::~EditorWorld() {
    stalled_.cancelAll();
    // Drafts are flushed while the model still exists, because the next line destroys it.
    model_->flushAllDraftsImmediately();
    model_.reset();
    // The temporary folder is deleted after this body ends, so running pool jobs finish first.
    test::runUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; });
}

void EditorWorld::load(std::optional<Uuid> tab) {
    // Rendered as the shown window has it.
    model_->windowDidShow();
    test::runUntilDone(model_->reloadTabs());
    if (!tab && fixture_) tab = fixture_->selected;
    // Without a fixture or an argument there is no image to wait for.
    if (!tab) return;
    model_->select(*tab);
    // Any state but loading ends this wait, so a failed image does too.
    test::runUntil([&] { return model_->loadState(*tab) != ImageLoadState::loading; });
    // A loaded image may still lack its session. A failed one is let through by the first test, as
    // no session is expected for it.
    test::runUntil([&] { return model_->currentLoadState() != ImageLoadState::loaded || model_->currentSession(); });
    // The chips show their thumbnails; a missing file never gets one.
    test::runUntil(
        [&] {
            for (const EditorTab& t : model_->tabs())
                if (!t.thumbnail && QFileInfo::exists(QString::fromStdString(t.record.original().path()))) return false;
            return true;
        },
        std::chrono::seconds(5));
}

Uuid EditorWorld::addMissingCapture() {
    // Nothing creates this file, and it lies in the temporary folder even when a fixture folder is
    // in use.
    const std::string path = QDir(temporary_.path()).filePath(QStringLiteral("Moved away.png")).toStdString();
    // Each call makes a new id, so repeated calls add separate records with the same path.
    const CaptureRecord record(Uuid::random(), Date::now(), StoredFileReference(path), std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, CaptureSource::nativeWatcher, std::nullopt);
    (void)test::runUntilDone(history_->upsert(record));
    return record.id();
}

} // namespace tavui
