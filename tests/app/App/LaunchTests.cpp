// The environment's launch: storage, the draft prune, the preference
// observation, the activation policy.
#include "UI/ActivationPolicy.h"
#include "App/AppEnvironment.h"
#include "App/DraftPruning.h"
#include "App/Startup.h"
#include "App/TabReloadObserver.h"
#include "Capture/Notifications/NotificationCenter.h"
#include "Editor/Views/EditorWindowController.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "EnvironmentFixture.h"
#include "support/AnnotationBuilders.h"
#include "support/AsyncTest.h"
#include "support/FakeSystemEvents.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <filesystem>

using namespace tavrelo;
using namespace tavrelo::app;
using test::ScopedEnvironment;
using test::EnvironmentFixture;

namespace {

// Checks what the environment sets up at launch and how it reacts afterwards. Most environment
// tests point XDG_DATA_HOME into a temporary folder, prepare the storage from it and build the
// environment on the result; that order matters, because the storage paths are settled before the
// environment exists. The remaining tests need no full environment: they call the screenshot
// settings choice, the draft prune, the tab reload observer and the activation policy directly.
// Captured log lines serve as evidence of which path was taken.
TEST(AppEnvironment, KeepsTheHistoryAndDraftsInTheStandardStorage) {
    EnvironmentFixture f;
    ScopedEnvironment data("XDG_DATA_HOME", f.dir.path() + "/data");
    test::LogCapture log;
    const auto storage = prepareStorage();
    ASSERT_TRUE(storage);
    auto& env = f.make(*storage);
    EXPECT_EQ(env.history()->fileURL(), f.dir.path() + "/data/Tavrelo/history.json");
    EXPECT_EQ(env.history()->retention(), 100);
    EXPECT_EQ(env.drafts()->directory(), f.dir.path() + "/data/Tavrelo/Drafts");
    // The fallback to the private folder logs a critical line, so the absence of one confirms that
    // the standard folder was used.
    for (const auto& line : log.lines()) EXPECT_NE(line.level, QtCriticalMsg) << line.message;
}

TEST(AppEnvironment, FallsBackToThePrivateFolderWithOneErrorLine) {
    EnvironmentFixture f;
    // A plain file stands where the data folder should be, so no folder can be created beneath it
    // and prepareStorage() has to fall back. It still returns a storage, now under the runtime
    // folder.
    ScopedEnvironment data("XDG_DATA_HOME", f.dir.write("data", "a file where a folder should be"));
    test::LogCapture log;
    const auto storage = prepareStorage();
    ASSERT_TRUE(storage);
    auto& env = f.make(*storage);
    const std::string root = f.dir.path() + "/run/Tavrelo";
    EXPECT_EQ(env.history()->fileURL(), root + "/history.json");
    EXPECT_EQ(env.drafts()->directory(), root + "/Drafts");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: 0
    // if the path begins with the root, npos otherwise.
    EXPECT_EQ(env.storage().thumbnailsDirectory().rfind(root + "/", 0), 0u);
    int errors = 0;
    for (const auto& line : log.lines())
        if (line.category == "app" && line.level == QtCriticalMsg) {
            // Counted instead of merely looked for, so a message repeated by a second component
            // would fail the test.
            ++errors;
            EXPECT_EQ(line.message, "Application Support unavailable; using a temporary directory");
        }
    EXPECT_EQ(errors, 1);
}

TEST(AppEnvironment, StartsNoImageOrRecognitionLibraryWhenBuilt) {
    // The converter (whose engine probes the encoders) is made at its first use only.
    EnvironmentFixture f;
    ScopedEnvironment data("XDG_DATA_HOME", f.dir.path() + "/data");
    auto& env = f.make(*prepareStorage());
    EXPECT_FALSE(env.hasConverter());
    // Called for its effect: the first access makes the converter.
    env.converter();
    EXPECT_TRUE(env.hasConverter());
}

TEST(AppEnvironment, ShowsOneEditorWindowAndAReopenBringsTheClosedWindowBack) {
    EnvironmentFixture f;
    ScopedEnvironment data("XDG_DATA_HOME", f.dir.path() + "/data");
    auto& env = f.make(*prepareStorage());
    // With onboarding unfinished, a reopen would bring up the onboarding window in place of the
    // editor.
    env.preferences().update([](AppPreferences& p) { p.hasCompletedOnboarding = true; });
    EXPECT_EQ(env.editorWindow().window(), nullptr);
    env.showEditor();
    EditorWindow* window = env.editorWindow().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
    env.reopen();
    // The same pointer as before: closing only hides the editor window, and the reopen shows it
    // again without building another.
    EXPECT_EQ(env.editorWindow().window(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST(AppEnvironment, ScreenshotSettingsWithoutAConfigurationFolderAreKeptForThisRunWithAWarning) {
    // Two separate stores of the same type, so comparing pointers tells which one was chosen.
    const auto given = std::make_shared<MemoryDefaultsDomain>();
    const auto standardDomain = std::make_shared<MemoryDefaultsDomain>();
    // One row of the choice: the store passed in, whether the standard lookup finds one, the store
    // that must result, and whether the lookup may be called at all.
    struct Case {
        const char* name;
        std::shared_ptr<DefaultsDomain> given;
        bool standardKnown;
        std::shared_ptr<DefaultsDomain> expected; ///< null: a new store of this run's
        bool standardAsked;
    };
    // The order of preference is the given store, then the standard one, then a new one in memory.
    // In the last row nothing is given and the lookup returns nothing, so `asked` and `inMemory`
    // both end up true and one warning is logged.
    const std::vector<Case> cases{
        {"given", given, true, given, false},
        {"standard", nullptr, true, standardDomain, true},
        {"no configuration folder", nullptr, false, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        bool asked = false;
        bool inMemory = false;
        const SystemScreenshotPreferences preferences = AppEnvironment::screenshotPreferencesFrom(
            c.given,
            [&]() -> std::optional<SystemScreenshotPreferences> {
                asked = true;
                if (!c.standardKnown) return std::nullopt;
                return SystemScreenshotPreferences(standardDomain);
            },
            &inMemory);
        // With a given store the lookup must not even be called, so this is false in the first row
        // only.
        EXPECT_EQ(asked, c.standardAsked);
        // The Screenshots page says so only where the settings last for this run.
        EXPECT_EQ(inMemory, c.expected == nullptr);
        if (c.expected) {
            EXPECT_EQ(preferences.defaults(), c.expected);
            EXPECT_TRUE(log.lines().empty());
            // The remaining checks concern the new memory store; in the first two rows the choice
            // must also be silent.
            continue;
        }
        ASSERT_NE(preferences.defaults(), nullptr);
        // The new store must be neither of the two known ones, or settings meant for this run
        // would end up in a store that belongs to someone else.
        EXPECT_NE(preferences.defaults(), given);
        EXPECT_NE(preferences.defaults(), standardDomain);
        EXPECT_NE(dynamic_cast<const MemoryDefaultsDomain*>(preferences.defaults().get()), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].category, "app");
        EXPECT_EQ(log.lines()[0].level, QtWarningMsg);
        EXPECT_EQ(log.lines()[0].message, "No configuration folder; screenshot settings are kept for this run only");
    }
}

TEST(AppEnvironment, AReopenBringsForwardTheVisibleWindowThatWasActiveLast) {
    EnvironmentFixture f;
    ScopedEnvironment data("XDG_DATA_HOME", f.dir.path() + "/data");
    auto& env = f.make(*prepareStorage());
    env.preferences().update([](AppPreferences& p) { p.hasCompletedOnboarding = true; });
    env.showEditor();
    QWidget* editor = env.editorWindow().window();
    ASSERT_NE(editor, nullptr);
    // Each activation must have arrived before the next step, as the order of activations is what
    // reopen() is judged by.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    QWidget* settings = env.windows().open(AppWindow::settings);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    // A window shown without activation (as the floating preview is) never counts.
    QWidget preview;
    preview.setAttribute(Qt::WA_ShowWithoutActivating);
    preview.show();
    // Another program's window takes the focus: no window of ours is active.
    QWindow elsewhere;
    const auto activate = [](QWidget* window) {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    };
    const auto leave = [&elsewhere] {
        elsewhere.show();
        elsewhere.requestActivate();
        return QTest::qWaitForWindowActive(&elsewhere) && QApplication::activeWindow() == nullptr;
    };

    // Both orders: whichever was active last comes forward, whatever Qt's list of windows says.
    for (QWidget* last : {editor, settings, editor}) {
        QWidget* before = last == editor ? settings : editor;
        ASSERT_TRUE(activate(before));
        ASSERT_TRUE(activate(last));
        ASSERT_TRUE(leave());
        env.reopen();
        EXPECT_TRUE(QTest::qWaitForWindowActive(last)) << last->windowTitle().toStdString();
        EXPECT_EQ(QApplication::activeWindow(), last) << last->windowTitle().toStdString();
    }

    // The last active window was closed: the one active before it.
    ASSERT_TRUE(activate(editor));
    ASSERT_TRUE(activate(settings));
    // The order is now editor, then settings, with settings closed. The reopen must pass over the
    // closed window without showing it again.
    settings->close();
    ASSERT_TRUE(leave());
    env.reopen();
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    EXPECT_FALSE(settings->isVisible());
}

// The same document fills both parts of the draft, so the two cannot differ and the draft holds no
// work that pruning would have to spare.
AnnotationDraft draftWithoutUnexportedChanges() {
    const AnnotationDocument document(Size{100, 80}, std::nullopt,
                                      {test::annotation(test::rectangle(Rect(1, 1, 4, 4)))});
    return AnnotationDraft{document, document};
}

// One state of the history index on disk, and whether the prune may run on it.
struct PruneCase {
    const char* history; ///< the index file's bytes; null: no file
    bool pruneRuns;
};

TEST(DraftPruning, SkipsThePruneWhenTheHistoryIndexDidNotRead) {
    // A missing index counts as a history that was read and is empty, like the valid one without
    // records. Only text that cannot be parsed stops the prune, since then nobody knows which
    // captures exist and every draft would look orphaned.
    const std::vector<PruneCase> cases{
        {nullptr, true},
        {"{\"records\":[],\"schemaVersion\":1}", true},
        {"this is not an index", false},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        if (c.history) dir.write("history.json", c.history);
        auto history = CoreServices().makeHistory(dir.file("history.json"));
        auto drafts = makeActor<DraftStore>(dir.file("Drafts"));
        std::filesystem::create_directories(dir.file("Drafts"));
        // A fresh random id matches no record, so this draft is a candidate for removal in all
        // three cases.
        const Uuid unknown = Uuid::random();
        // The save must have succeeded, otherwise a missing file later on would say nothing about
        // the prune.
        ASSERT_TRUE(drafts->saveImmediately(draftWithoutUnexportedChanges(), unknown));
        const bool ran = test::runUntilDone(pruneDrafts(history, drafts));
        EXPECT_EQ(ran, c.pruneRuns) << (c.history ? c.history : "(none)");
        // The draft of a capture the history does not know goes only when the history was read.
        EXPECT_EQ(std::filesystem::exists(drafts->fileFor(unknown)), !c.pruneRuns)
            << (c.history ? c.history : "(none)");
    }
}

TEST(TabReloadObserver, ChangesInOneTurnReloadTheTabsOnceAndTheObserverRearms) {
    PreferencesModel preferences(std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>()));
    int reloads = 0;
    TabReloadObserver observer(preferences, [&reloads]() -> QCoro::Task<void> {
        ++reloads;
        co_return;
    });
    // No event is processed between these two updates, so both fall into the same turn and must
    // share one reload.
    preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::five; });
    preferences.update([](AppPreferences& p) { p.showInDock = false; });
    ASSERT_TRUE(test::runUntil([&] { return !observer.reloadPending(); }));
    EXPECT_EQ(reloads, 1);
    preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::ten; });
    // The count has to reach 2, which happens only if the observer listens again after its first
    // reload; a cleared flag alone would also be true before anything happened.
    ASSERT_TRUE(test::runUntil([&] { return reloads == 2 && !observer.reloadPending(); }));
    EXPECT_EQ(reloads, 2);
}

TEST(ActivationPolicy, ChangesOnlyWhenTheWantedPolicyDiffers) {
    ActivationPolicy policy;
    // A new policy already is regular, so asking for it changes nothing and returns false.
    EXPECT_FALSE(policy.set(ActivationPolicy::Kind::regular));
    EXPECT_TRUE(policy.set(ActivationPolicy::Kind::accessory));
    EXPECT_FALSE(policy.set(ActivationPolicy::Kind::accessory));
    EXPECT_EQ(policy.current(), ActivationPolicy::Kind::accessory);
    // Three calls, one change: regular to regular is none, regular to accessory is one, and
    // accessory again is none.
    EXPECT_EQ(policy.changes(), 1);
}

} // namespace
