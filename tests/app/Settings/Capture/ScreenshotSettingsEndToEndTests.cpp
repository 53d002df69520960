// The Screenshots page of the real environment: the real JSON preferences
// and screenshot settings under a temporary configuration folder, the real
// intake, pipeline and history, a German user-dirs.dirs in a temporary HOME,
// and the settings window opened as the tray opens it. Only the desktop's
// notification service and system events are stand-ins, as offscreen has no
// desktop; no screenshot tool is known here, so the settings live in
// Tavrelo's own store.
#include "App/AppEnvironment.h"
#include "App/Startup.h"
#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "Composition/CoreServices.h"
#include "Platform/JsonFileDefaultsDomain.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/NoteLine.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SwitchButton.h"
#include "UI/Kit/SymbolView.h"
#include "Settings/Capture/CaptureBehaviorView.h"
#include "Settings/Capture/CaptureSettingsView.h"
#include "Settings/Capture/FolderSetupView.h"
#include "Settings/Capture/ScreenshotOptionsView.h"
#include "Settings/Capture/TestCaptureRow.h"
#include "Settings/Capture/WatcherStatusView.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/SettingsView.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Theme.h"
#include "UI/Wording.h"
#include "app/App/EnvironmentFixture.h"
#include "support/AsyncTest.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"
#include "support/VisibleTexts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

namespace keys = screenshot_keys;

// Reads the file as raw bytes. A file that cannot be opened gives an empty string rather than an
// error, so a comparison with known, non-empty text also proves that the file exists.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates the parent folders first, because an ofstream does not make them, and replaces what the
// file held. The temporary stream is destroyed at the end of its statement, which flushes and
// closes the file, so the next statement in a test already finds the bytes on disk.
void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One test's world. Members are initialized in the order they are declared: the fixture's
// temporary folder comes first because the paths are built from it, and the environment variables
// are set before the constructor body runs. The application environment itself is made later, by
// the first call of environment(), so a test can still arrange files on disk between constructing
// this struct and calling watch() or page().
struct RealScreenshotsPage {
    test::EnvironmentFixture f;
    std::string home = f.dir.path() + "/home";
    std::string config = f.dir.path() + "/config";
    test::ScopedEnvironment homeVariable{"HOME", home};
    test::ScopedEnvironment data{"XDG_DATA_HOME", f.dir.path() + "/data"};
    // No desktop, no Flameshot set up: no screenshot tool is found, so the
    // settings are Tavrelo's own store.
    test::ScopedEnvironment desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
    // The constructor does not create this file. Before the environment is first made, a test
    // either writes it, puts a folder in its place or leaves it absent.
    std::string settingsFile = config + "/tavrelo/com.apple.screencapture.json";
    std::string shots = home + "/Shots";
    // Null until page() has run, so a test must open the page before it uses the window.
    SettingsView* window = nullptr;

    RealScreenshotsPage() {
        // A German desktop: the generic folders have their translated names.
        write(config + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                          "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
        // The pictures folder, Bilder, is named in user-dirs.dirs but not created here. One test
        // needs it to come into being with the click on the suggestion, and another puts a regular
        // file at its path.
        for (const char* folder : {"/Schreibtisch", "/Shots", "/Dokumente", "/Downloads"})
            std::filesystem::create_directories(home + folder);
    }

    /// The screenshot settings file holding `target` only, as the tool's store writes it.
    void settingsTargetOnly(const std::string& target) {
        // The target is pasted into the JSON without escaping, so it must hold no quotes or
        // backslashes. For "clipboard" the file becomes {"target":{"t":"string","v":"clipboard"}},
        // with no location key at all.
        write(settingsFile, R"({"target":{"t":"string","v":")" + target + R"("}})");
    }

    AppEnvironment& environment() {
        // Built once and then kept, so that each later call works on the same preferences, history
        // and windows. Files that the environment should meet at its creation have to be written
        // before the first call, which in these tests is usually the one inside watch().
        if (!f.environment) {
            const auto storage = prepareStorage();
            EXPECT_TRUE(storage.has_value());
            auto options = f.options(*storage);
            options.defaults = nullptr;           // the real JSON preferences
            options.screenshotDefaults = nullptr; // the real screenshot settings store
            f.environment = std::make_unique<AppEnvironment>(std::move(options));
        }
        return *f.environment;
    }

    /// Onboarded, no capture action, watching `folder` when `watching`.
    void watch(const std::string& folder, bool watching = true) {
        // Sets preferences only and does not start the environment. A test that needs the watcher
        // to run calls start() on the environment afterwards; the tests that only look at the page
        // and its buttons do without it.
        environment().preferences().update([&](AppPreferences& p) {
            p.hasCompletedOnboarding = true;
            p.captureAction = CaptureAction::none;
            p.watchingEnabled = watching;
            p.sourceFolder = StoredFileReference(folder);
        });
    }

    /// The settings window opened as the tray does, on its Screenshots tab.
    CaptureSettingsView& page() {
        environment().openSettings();
        window = qobject_cast<SettingsView*>(environment().windows().window(AppWindow::settings));
        EXPECT_NE(window, nullptr);
        // Index 1 is the Screenshots tab, as the cast below confirms. Events are processed once
        // after the switch so that work queued by opening the window and changing the tab is done
        // before a test reads the labels.
        window->tabs()->setCurrentIndex(1);
        QApplication::processEvents();
        auto* page = qobject_cast<CaptureSettingsView*>(window->tabs()->widget(1));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    /// The screenshot settings as another program reads them from the file.
    DefaultsDomain::Dictionary storedSettings() const {
        // A new domain object for each call, so the values come from the file and not from
        // anything the application's own store object holds in memory.
        return JsonFileDefaultsDomain(settingsFile, CoreServices::fileCalls()).allValues();
    }
    std::optional<std::string> storedSetting(const char* key) const {
        const auto values = storedSettings();
        const auto found = values.find(key);
        // Both an absent key and a value that is not a string give nullopt. Where the difference
        // matters, compare the whole dictionary from storedSettings() instead.
        if (found == values.end()) return std::nullopt;
        if (const std::string* text = found->second.asString()) return *text;
        return std::nullopt;
    }
};

// Uses isHidden() and not isVisible(): it asks whether the widget itself was hidden, so one that
// is merely inside a hidden parent still counts as shown. A null widget counts as not shown.
bool shown(const QWidget* widget) { return widget && !widget->isHidden(); }

class ScreenshotSettingsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The scheme and the application's palette are shared by the whole process, so they are
        // set again before each test instead of relying on what an earlier one left.
        Theme::setCurrentScheme(ColorScheme::light);
        QApplication::setPalette(Theme::palette(ColorScheme::light));
    }
};

// Follows one file through a round trip. It starts with target "clipboard" alone, gains two
// location keys and a second target key through "Save Here", and must end with the single original
// key again.
TEST_F(ScreenshotSettingsEndToEnd, SaveHereWritesTheFileAndRestorePutsItBack) {
    RealScreenshotsPage s;
    s.settingsTargetOnly("clipboard");
    // Taken before watch() creates the environment, so the comparison at the end would also notice
    // a change made by merely starting up or opening the page.
    const DefaultsDomain::Dictionary start = s.storedSettings();
    s.watch(s.shots);
    CaptureSettingsView& page = s.page();
    ScreenshotOptionsView& options = *page.screenshotOptions();
    // The text with "macOS" is what Wording::text is given, not what the user reads: the next
    // check demands that no visible text in the window names the Mac.
    EXPECT_EQ(options.locationDetail()->text(),
              Wording::text("macOS is sending screenshots to the clipboard, so Tavrelo can't see them."));
    EXPECT_EQ(test::visibleTextsNamingTheMac(s.window), QStringList());

    options.saveHereButton()->click();
    // Both location keys and both target keys have to change together. A leftover "clipboard"
    // under either target key fails here, even if the other one already says "file".
    for (const char* key : {keys::location, keys::screenshotLocation}) EXPECT_EQ(s.storedSetting(key), s.shots) << key;
    for (const char* key : {keys::target, keys::screenshotTarget})
        EXPECT_EQ(s.storedSetting(key), std::string("file")) << key;
    // The backup is kept in the preferences, apart from the screenshot settings file. It exists
    // from the save until the restore, and the row with the restore button is shown for the same
    // span.
    EXPECT_TRUE(s.environment().preferences().preferences().systemScreenshotBackup.has_value());
    EXPECT_TRUE(shown(options.restoreRow()));
    EXPECT_TRUE(shown(options.doneCheck()));
    EXPECT_FALSE(shown(options.saveHereButton()));
    EXPECT_FALSE(shown(page.settingsWriteError()));
    EXPECT_EQ(test::visibleTextsNamingTheMac(s.window), QStringList());

    // Restore: the file as it was, the keys that were absent absent again.
    options.restoreButton()->click();
    // The whole dictionary is compared, so a restore that left an added key behind, even with an
    // empty value, would fail.
    EXPECT_EQ(s.storedSettings(), start);
    EXPECT_EQ(s.storedSetting(keys::location), std::nullopt);
    EXPECT_FALSE(s.environment().preferences().preferences().systemScreenshotBackup.has_value());
    EXPECT_FALSE(shown(options.restoreRow()));
    EXPECT_FALSE(shown(options.doneCheck()));
}

// With watching off, the test capture has to start the watcher by itself, report the file, pass it
// on to the history and then stop the watcher again, without the user's preference being switched
// on.
TEST_F(ScreenshotSettingsEndToEnd, ATestCaptureWithWatchingOffSeesARenamedScreenshot) {
    RealScreenshotsPage s;
    s.watch(s.shots, false);
    AppEnvironment& env = s.environment();
    env.start();
    CaptureSettingsView& page = s.page();
    const auto title = [&] { return page.watcherStatus()->title()->text(); };
    ASSERT_TRUE(test::runUntil([&] { return title() == Wording::text("Monitoring is off"); }));

    TestCaptureRow& row = *page.folderSetup()->testCaptureRow();
    ASSERT_TRUE(row.button()->isEnabled());
    row.button()->click();
    // Checked straight after the click, with no event loop in between: the button must be disabled
    // at once, or a second click could come while the test is starting.
    EXPECT_FALSE(row.button()->isEnabled());
    // The third argument is the shortcut that replaces the Mac one in the text, so with the Print
    // key the user reads "Take a screenshot now (Print)…".
    EXPECT_EQ(row.message()->text(), Wording::text("Take a screenshot now (⌘⇧4)…", {}, QKeySequence(Qt::Key_Print)));
    // The screenshot may appear only once the watcher runs on the folder. Written earlier, it
    // could be taken for a file that was there before the test.
    ASSERT_TRUE(test::runUntil([&] { return env.capture().status() == WatcherStatus::watching(s.shots); }));
    ASSERT_TRUE(test::runUntil([&] { return title() == Wording::text("Watching for new screenshots"); }));

    // The image is written in full under a dot name and then renamed within the same folder. The
    // rename is atomic, so the final name never stands for a half-written file, and the watcher
    // has to notice a renamed file and not just a newly created one.
    const std::string hidden = s.shots + "/.Bildschirmfoto.png";
    write(hidden, test::plainPngBytes());
    ASSERT_EQ(std::rename(hidden.c_str(), (s.shots + "/Bildschirmfoto.png").c_str()), 0);
    ASSERT_TRUE(test::runUntil([&] { return row.message()->text() == "Detected: Bildschirmfoto.png"; }))
        << row.message()->text().toStdString();
    // The "Detected" message does not prove that the capture has been stored, so the history is
    // polled as well. Reading it is asynchronous: each poll runs one query to its end, and a query
    // without a result simply counts as "not yet".
    ASSERT_TRUE(test::runUntil([&] {
        const auto records = test::runUntilDone(env.history()->allRecords());
        return records && records->size() == 1;
    }));
    EXPECT_TRUE(row.button()->isEnabled());
    ASSERT_TRUE(test::runUntil([&] { return title() == Wording::text("Monitoring is off"); }));
    EXPECT_EQ(test::visibleTextsNamingTheMac(s.window), QStringList());
}

// The watched folder is the desktop under its German name, which only user-dirs.dirs identifies as
// such. One click has to create the dedicated folder, make it the watched one and point the
// screenshot settings at it.
TEST_F(ScreenshotSettingsEndToEnd, TheSuggestionMakesTheTranslatedPicturesFolderTheWatchedOne) {
    RealScreenshotsPage s;
    const std::string desktop = s.home + "/Schreibtisch";
    s.watch(desktop);
    FolderSetupView& folders = *s.page().folderSetup();
    ASSERT_TRUE(shown(folders.suggestion()));
    EXPECT_EQ(folders.useDedicatedButton()->text(), Wording::text("Use “%@”", {"Screenshots"}));

    folders.useDedicatedButton()->click();
    // Neither Bilder nor Screenshots exists before the click, so both levels must be created. The
    // parent comes from the configured pictures folder, while the last part stays "Screenshots".
    const std::string dedicated = s.home + "/Bilder/Screenshots";
    EXPECT_TRUE(std::filesystem::is_directory(dedicated));
    const auto& source = s.environment().preferences().preferences().sourceFolder;
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->path(), dedicated);
    for (const char* key : {keys::location, keys::screenshotLocation}) EXPECT_EQ(s.storedSetting(key), dedicated) << key;
    EXPECT_FALSE(shown(folders.suggestion()));
    EXPECT_FALSE(shown(folders.suggestionError()));
}

TEST_F(ScreenshotSettingsEndToEnd, AnUncreatableDedicatedFolderShowsTheErrorAndChangesNothing) {
    RealScreenshotsPage s;
    // A regular file in the middle of the path makes creating Bilder/Screenshots fail for root
    // too, which mere permission bits would not do.
    write(s.home + "/Bilder", "a file where the pictures folder should be\n");
    s.settingsTargetOnly("file");
    const std::string desktop = s.home + "/Schreibtisch";
    s.watch(desktop);
    // Both snapshots are taken before the page opens, so the comparisons below cover opening it as
    // well as the failed click. The settings file is compared byte for byte, not by its parsed
    // values.
    const std::string settingsBefore = contents(s.settingsFile);
    const AppPreferences preferencesBefore = s.environment().preferences().preferences();
    FolderSetupView& folders = *s.page().folderSetup();
    ASSERT_TRUE(shown(folders.suggestion()));

    folders.useDedicatedButton()->click();
    ASSERT_TRUE(shown(folders.suggestionError()));
    // The placeholder stands at the end of the text, so an empty argument yields just the fixed
    // beginning. The size check that follows then requires an actual reason after it, without
    // tying the test to the system's wording.
    EXPECT_TRUE(folders.suggestionError()->text().startsWith(Wording::text("Couldn't create the folder: %@", {""})))
        << folders.suggestionError()->text().toStdString();
    EXPECT_GT(folders.suggestionError()->text().size(), Wording::text("Couldn't create the folder: %@", {""}).size());
    EXPECT_TRUE(shown(folders.suggestion()));
    EXPECT_EQ(s.environment().preferences().preferences(), preferencesBefore);
    EXPECT_EQ(contents(s.settingsFile), settingsBefore);
    EXPECT_TRUE(std::filesystem::is_regular_file(s.home + "/Bilder"));
}

// Only the screenshot settings file is blocked, by a folder at its path. The configuration folder
// around it stays usable, which lets the test tell a failed settings write from a failed save of
// the preferences.
TEST_F(ScreenshotSettingsEndToEnd, AFolderInPlaceOfTheSettingsFileFailsSaveHereWithoutABackup) {
    RealScreenshotsPage s;
    std::filesystem::create_directories(s.settingsFile);
    s.watch(s.shots);
    CaptureSettingsView& page = s.page();
    ScreenshotOptionsView& options = *page.screenshotOptions();
    ASSERT_TRUE(options.saveHereButton()->isEnabled());

    options.saveHereButton()->click();
    const auto& error = s.environment().capture().lastSettingsWriteError();
    ASSERT_TRUE(error.has_value());
    ASSERT_TRUE(shown(page.settingsWriteError()));
    EXPECT_EQ(page.settingsWriteError()->text(),
              Wording::text("Couldn't save the screenshot settings: %@", {QString::fromStdString(*error)}));
    // A backup left behind by a failed write would offer to restore something that was never
    // changed, so neither the backup nor the restore row may remain.
    EXPECT_FALSE(s.environment().preferences().preferences().systemScreenshotBackup.has_value());
    EXPECT_FALSE(shown(options.restoreRow()));
    EXPECT_FALSE(shown(options.doneCheck()));
    EXPECT_TRUE(std::filesystem::is_directory(s.settingsFile));
    // The preferences themselves are saved: only the screenshot settings fail.
    EXPECT_FALSE(shown(page.saveError()));
    EXPECT_EQ(s.environment().preferences().lastSaveError(), std::nullopt);
}

TEST_F(ScreenshotSettingsEndToEnd, AFileInPlaceOfTheConfigurationFolderShowsBothFailures) {
    RealScreenshotsPage s;
    // Has to come before watch(), which creates the environment. With a regular file at this path
    // nothing can be created beneath it, so the preferences and the screenshot settings are
    // blocked by the same obstacle.
    write(s.config + "/tavrelo", "not a folder\n");
    s.watch(s.shots);
    CaptureSettingsView& page = s.page();

    // A changed "Original file": the preferences cannot be saved, and the page says why, verbatim.
    QAbstractButton* copy = page.behavior()->handlingGroup()->button(int(OriginalHandling::copyToDestination));
    ASSERT_NE(copy, nullptr);
    copy->click();
    // The choice takes effect in memory although it could not be written; the error only reports
    // that it is not on disk.
    EXPECT_EQ(s.environment().preferences().preferences().originalHandling, OriginalHandling::copyToDestination);
    const auto& saveError = s.environment().preferences().lastSaveError();
    ASSERT_TRUE(saveError.has_value());
    ASSERT_TRUE(shown(page.saveError()));
    EXPECT_EQ(page.saveError()->label()->text(), QString::fromStdString(*saveError));

    // The screenshot settings live in the same folder: "Save Here" fails too, and says so last.
    page.screenshotOptions()->saveHereButton()->click();
    const auto& writeError = s.environment().capture().lastSettingsWriteError();
    ASSERT_TRUE(writeError.has_value());
    ASSERT_TRUE(shown(page.settingsWriteError()));
    EXPECT_EQ(page.settingsWriteError()->text(),
              Wording::text("Couldn't save the screenshot settings: %@", {QString::fromStdString(*writeError)}));
    EXPECT_FALSE(s.environment().preferences().preferences().systemScreenshotBackup.has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(s.config + "/tavrelo"));
    EXPECT_EQ(contents(s.config + "/tavrelo"), "not a folder\n");
}

TEST_F(ScreenshotSettingsEndToEnd, ALocationSetBehindThePageShowsWhenItsTabComesBack) {
    RealScreenshotsPage s;
    s.settingsTargetOnly("file");
    s.watch(s.shots);
    CaptureSettingsView& page = s.page();
    FolderSetupView& folders = *page.folderSetup();
    // The file has a target but no location, so the page shows the default, the desktop, under its
    // translated name.
    EXPECT_EQ(folders.locationPath()->path().toStdString(), s.home + "/Schreibtisch");

    // Another program (tavctl screencap apply) points the settings elsewhere.
    const std::string elsewhere = s.home + "/Bilder/Neu";
    std::filesystem::create_directories(elsewhere);
    write(s.settingsFile, R"({"location":{"t":"string","v":")" + elsewhere +
                              R"("},"target":{"t":"string","v":"file"}})");
    // No event has been processed since the file changed, so the page still shows the old path.
    // This makes sure that the new path further down comes from the tab's return.
    EXPECT_EQ(folders.locationPath()->path().toStdString(), s.home + "/Schreibtisch");
    // Leaving the tab and coming back is what makes the page read the settings again. The path
    // label then holds the full path, while the sentence below it names just the last folder,
    // "Neu".
    s.window->tabs()->setCurrentIndex(0);
    s.window->tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(folders.locationPath()->path().toStdString(), elsewhere);
    EXPECT_EQ(page.screenshotOptions()->locationDetail()->text(),
              Wording::text("macOS saves screenshots in “%@”, not in the watched folder.", {"Neu"}));
    // Showing the page wrote nothing.
    EXPECT_EQ(contents(s.settingsFile),
              R"({"location":{"t":"string","v":")" + elsewhere + R"("},"target":{"t":"string","v":"file"}})");
}

// Has to run as an ordinary user: root is not bound by a folder's permission bits and could still
// remove the original, so the expected warning would not appear.
TEST_F(ScreenshotSettingsEndToEnd, AReadOnlyWatchedFolderWithMoveKeepsTheOriginalAndSaysSoAsUser) {
    RealScreenshotsPage s;
    const std::string moved = s.home + "/Ablage";
    std::filesystem::create_directories(moved);
    s.watch(s.shots);
    AppEnvironment& env = s.environment();
    // A second update on top of watch(): the watched folder and the other fields set there stay,
    // and the move and its destination are added.
    env.preferences().update([&](AppPreferences& p) {
        p.originalHandling = OriginalHandling::moveToDestination;
        p.destinationFolder = StoredFileReference(moved);
    });
    env.start();
    CaptureSettingsView& page = s.page();
    ASSERT_TRUE(test::runUntil([&] { return env.capture().status() == WatcherStatus::watching(s.shots); }));
    EXPECT_FALSE(shown(page.routingWarning()));

    const std::string hidden = s.shots + "/.Bildschirmfoto.png";
    const std::string original = s.shots + "/Bildschirmfoto.png";
    write(hidden, test::plainPngBytes());
    // The rename must come before the folder is made read-only, since renaming needs write
    // permission on the folder. Removing a file needs that same permission, so afterwards the move
    // can still read and copy the original but not delete it.
    ASSERT_EQ(std::rename(hidden.c_str(), original.c_str()), 0);
    // Read-only from now on, long before the intake has seen the file settle.
    ASSERT_EQ(::chmod(s.shots.c_str(), 0555), 0);
    ASSERT_TRUE(test::runUntil([&] { return env.capture().lastWarning() == RoutingWarning::originalNotRemoved; }));
    ASSERT_TRUE(shown(page.routingWarning()));
    EXPECT_EQ(page.routingWarning()->text(), CaptureSettingsView::warningText(RoutingWarning::originalNotRemoved));
    // Nothing is lost: the copy is in the destination, the original where it was.
    EXPECT_EQ(contents(moved + "/Bildschirmfoto.png"), test::plainPngBytes());
    EXPECT_EQ(contents(original), test::plainPngBytes());
    ::chmod(s.shots.c_str(), 0755);
}

// The watched folder on a file system that records no creation times (ramfs)
// is mounted where only this test sees it: the test runs itself again in a
// mount namespace of its own (root, as on CI), which finds the folder's path
// in this variable.
constexpr const char* ramfsFolderVariable = "TAVRELO_TEST_RAMFS_FOLDER";

// Runs in the process that the test below starts again, with the folder already mounted. It
// returns void because gtest's ASSERT macros leave the function with a plain return.
void liveAndTestCapturesIn(const std::string& folder) {
    struct statfs fileSystem {};
    ASSERT_EQ(::statfs(folder.c_str(), &fileSystem), 0);
    // Guards the premise: on another file system creation times might exist, and the checks below
    // could pass without touching the case they are meant for.
    ASSERT_EQ(fileSystem.f_type, RAMFS_MAGIC) << "not on ramfs: " << folder;
    RealScreenshotsPage s;
    s.watch(folder);
    AppEnvironment& env = s.environment();
    // Installed before the start so that messages logged while the watcher comes up are captured
    // too.
    test::LogCapture log;
    env.start();
    CaptureSettingsView& page = s.page();
    const auto watching = [&] { return env.capture().status() == WatcherStatus::watching(folder); };
    // The count is the total since the environment was made, so it is 1 after the live capture and
    // 2 after the test capture.
    const auto recorded = [&](std::size_t count) {
        return test::runUntil([&] {
            const auto records = test::runUntilDone(env.history()->allRecords());
            return records && records->size() == count;
        });
    };
    const auto renameIn = [&](const std::string& name) {
        write(folder + "/." + name, test::plainPngBytes());
        return std::rename((folder + "/." + name).c_str(), (folder + "/" + name).c_str()) == 0;
    };
    ASSERT_TRUE(test::runUntil(watching));

    // A live capture.
    ASSERT_TRUE(renameIn("live.png"));
    ASSERT_TRUE(recorded(1));
    EXPECT_FALSE(shown(page.routingWarning()));

    // Watching again: what came meanwhile cannot be caught up, and the log says why.
    page.watchSwitch()->switchButton()->click();
    ASSERT_TRUE(test::runUntil([&] { return page.watcherStatus()->title()->text() == "Monitoring is off"; }));
    page.watchSwitch()->switchButton()->click();
    ASSERT_TRUE(test::runUntil(watching));
    ASSERT_TRUE(test::runUntil([&] {
        for (const std::string& message : log.messages("capture"))
            if (message.find("cannot be caught up") != std::string::npos) return true;
        return false;
    }));

    // A test capture.
    TestCaptureRow& row = *page.folderSetup()->testCaptureRow();
    // Watching is already on here, so unlike the test with watching off, no wait for the watcher
    // is needed between the click and the new file.
    row.button()->click();
    ASSERT_TRUE(renameIn("test.png"));
    ASSERT_TRUE(test::runUntil([&] { return row.message()->text() == "Detected: test.png"; }))
        << row.message()->text().toStdString();
    EXPECT_TRUE(recorded(2));
}

// Runs in two roles. The first process prepares a mount point and starts the same executable again
// for this one test; the second finds the folder in the variable, does the actual checks and
// reports through its exit status.
TEST_F(ScreenshotSettingsEndToEnd, LiveAndTestCapturesWorkOnAFolderWithoutCreationTimes) {
    // The early return also ends the recursion: with the variable set, the process does not start
    // yet another copy.
    if (const char* folder = std::getenv(ramfsFolderVariable)) {
        liveAndTestCapturesIn(folder);
        return;
    }
    test::TempDir dir;
    const std::string mountPoint = dir.path() + "/ramfs";
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
    // The resolved path of the running executable works whatever the current folder is and however
    // the program was called.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> arguments{self, std::string("--gtest_filter=") + info->test_suite_name() + "." +
                                                 info->name()};
    std::vector<std::string> variables;
    // The whole environment is copied and the folder added, because execve() hands over exactly
    // the list it is given.
    for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
    variables.push_back(std::string(ramfsFolderVariable) + "=" + mountPoint);
    // The pointers refer into the strings above, so neither vector of strings may grow or change
    // after this point. Both pointer lists end with a null, as execve() requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Arguments and environment are complete by now, so the callback makes just two system calls.
    // The mount is made inside the private namespace, where the rest of the system does not see
    // it. A successful execve() does not return, so 127, the shell's usual code for a command that
    // could not be run, stands for a failed one.
    const int result = test::inPrivateMountNamespace([&] {
        if (::mount("ramfs", mountPoint.c_str(), "ramfs", 0, nullptr) != 0) return test::kNoPrivateMounts;
        ::execve(self.c_str(), argv.data(), envp.data());
        return 127;
    });
    // The suite runs as root, where a private mount namespace can always be
    // had; without one this test proves nothing, so it fails.
    ASSERT_NE(result, -1) << "no private mount namespace here";
    EXPECT_EQ(result, 0) << "the run on ramfs failed (its output is above)";
}

} // namespace
