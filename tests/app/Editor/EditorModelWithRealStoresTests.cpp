/*
 * Runs the editor model over a file-backed history and draft store and the real image services,
 * all in a temporary directory. One test follows work from end to end: captures and an opened
 * image become tabs, a drag is stored as a draft, a second model over the same stores picks it up,
 * and a last edit is flushed at once. Time is manual, so a delayed save waits until the clock is
 * advanced. After a model is destroyed, its worker jobs and events are run out before the test
 * goes on.
 */
#include "EditorModelHarness.h"

#include "Composition/CoreServices.h"
#include "Persistence/DraftStore.h"
#include "Persistence/JSONHistoryRepository.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"
#include "support/AnnotationBuilders.h"
#include "support/AsyncTest.h"
#include "support/ManualTime.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QThreadPool>

namespace tavrelo::test {
namespace {

using namespace std::chrono_literals;

std::string writePng(const TempDir& dir, const std::string& name, QColor colour) {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    const std::string path = dir.file(name);
    // A function that returns a value cannot use ASSERT_TRUE, so a failed write is recorded and
    // the path is returned all the same.
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

std::vector<std::string> tabPaths(const app::EditorModel& model) {
    std::vector<std::string> paths;
    for (const auto& tab : model.tabs()) paths.push_back(tab.record.original().path());
    return paths;
}

TEST(EditorModelWithRealStores, DrawsSavesRestoresAndWritesAtQuit) {
    TempDir dir;
    ManualClock clock;
    ManualSleeper sleeper(clock);
    auto history = CoreServices().makeHistory(dir.file("history.json"));
    auto drafts = makeActor<DraftStore>(dir.file("Drafts"));
    PreferencesModel preferences(
        std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>()));
    // Four captures against a limit of three leave the oldest, shot 0, without a tab.
    preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::three; });
    const auto bookmarks = CoreServices().bookmarks();
    RealImageServices services;

    std::vector<std::string> shots;
    std::vector<Uuid> ids;
    for (int i = 0; i < 4; ++i) {
        shots.push_back(writePng(dir, "shot-" + std::to_string(i) + ".png", QColor::fromHsv(i * 60, 200, 200)));
        // Dates rise with i, so shot 3 is the newest and the tabs run 3, 2, 1.
        const CaptureRecord record(Uuid::random(), Date(1000 + i), StoredFileReference(shots.back()), std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt, CaptureSource::nativeWatcher,
                                   std::nullopt);
        ids.push_back(record.id());
        ASSERT_TRUE(runUntilDone(history->upsert(record)));
    }
    const std::string opened = writePng(dir, "opened.png", Qt::darkBlue);

    auto model =
        std::make_unique<app::EditorModel>(history, drafts, preferences, services.over(sleeper, bookmarks));
    // Comes first because nothing is decoded while no window is shown.
    model->windowDidShow();
    model->openImages({opened});
    ASSERT_TRUE(runUntil([&] { return model->tabs().size() == 4; }));
    EXPECT_EQ(tabPaths(*model), (std::vector<std::string>{shots[3], shots[2], shots[1], opened}));
    // Waits for the opened image to be selected, so that this cannot happen later and undo the
    // selection of the second tab.
    ASSERT_TRUE(runUntil([&] { return model->selectedID() == model->tabs()[3].id(); }));

    // The second tab, drawn on as the canvas does: begin and first step in one edit, steps, end.
    const Uuid second = ids[2];
    model->selectTab(1);
    ASSERT_TRUE(runUntil([&] { return model->currentLoadState() == app::ImageLoadState::loaded; }));
    EXPECT_EQ(model->currentImage().size(), QSize(320, 200));
    const Annotation arrow = annotation(test::arrow({10, 10}, {11, 11}));
    model->edit([&](AnnotationSession& s) {
        s.beginInteraction();
        s.updateInteraction([&](AnnotationDocument& d) { d.annotations.mutate().push_back(arrow); });
    });
    // The steps move the arrow's end instead of adding annotations. Step 5 gives 10 + 20 * 5 = 110
    // and 10 + 10 * 5 = 60, the shape expected below.
    for (int step = 1; step <= 5; ++step)
        model->edit([&](AnnotationSession& s) {
            s.updateInteraction([&](AnnotationDocument& d) {
                d.annotations.mutate().back().shape = test::arrow({10, 10}, {10.0 + 20 * step, 10.0 + 10 * step});
            });
        });
    model->edit([](AnnotationSession& s) { s.endInteraction(); });
    // Lets the delayed draft save fall due; the loop below then waits until the store has it.
    clock.advance(400ms);
    const auto stored = [&] { return runUntilDone(drafts->load(second)); };
    ASSERT_TRUE(runUntil([&] { return stored().has_value(); }));
    const Annotation drawn = model->currentSession()->document().annotations->back();
    EXPECT_EQ(*stored()->document.annotations, std::vector<Annotation>{drawn});
    EXPECT_EQ(drawn.shape, test::arrow({10, 10}, {110, 60}));

    // A new model over the same stores: the tab shows its unexported work before loading.
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    model =
        std::make_unique<app::EditorModel>(history, drafts, preferences, services.over(sleeper, bookmarks));
    model->windowDidShow();
    runUntilDone(model->reloadTabs());
    // The opened image does not return, because opening it never put it into the history.
    EXPECT_EQ(tabPaths(*model), (std::vector<std::string>{shots[3], shots[2], shots[1]}));
    EXPECT_EQ(model->draftFlags().at(second), true);
    EXPECT_TRUE(model->hasUnexportedChanges(second));
    model->select(second);
    ASSERT_TRUE(runUntil([&] { return model->currentSession() != nullptr; }));
    EXPECT_EQ(*model->currentSession()->document().annotations, std::vector<Annotation>{drawn});

    model->edit([](AnnotationSession& s) {
        s.apply(
            [](AnnotationDocument& d) { d.annotations.mutate().push_back(annotation(rectangle(Rect(5, 5, 50, 50)))); });
    });
    // The clock is not advanced, so this flush has to write by itself. The draft is then read
    // straight from the folder, without going through the store.
    model->flushAllDraftsImmediately();
    EXPECT_EQ(DraftFolder(drafts->directory()).load(second)->document, model->currentSession()->document());

    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    // The identifier is unknown and the answer is dropped: awaiting it gives draft work queued
    // earlier its turn.
    runUntilDone(drafts->load(Uuid::random()));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace
} // namespace tavrelo::test
