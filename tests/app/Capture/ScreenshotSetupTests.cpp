/*
 * Checks how the setup changes the system's screenshot settings, chooses folders and undoes its
 * changes. Before the first setting is written, a backup of the old values is stored in the app's
 * preferences; later changes keep it and a successful restore removes it. Each test makes one of
 * the two stores refuse writes, or changes their contents, and then reads back both the stored
 * values and what the setup reports. Folder choices go through scripted dialogs, and the source
 * folder is kept apart from the confirmation of the setup.
 */
#include "support/CaptureControllerHarness.h"

#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "Foundation/Paths.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrelo {
namespace {

TEST(ScreenshotSetup, TheBackupIsTakenOnceAndDroppedOnlyByASuccessfulRestore) {
    test::ControllerHarness h;
    h.screenshotPreferences.values[screenshot_keys::location] = h.home + "/Desktop";
    auto& controller = h.make();
    // Copied by value before any change, so the restore can be compared with the complete earlier
    // state.
    const auto original = h.screenshotPreferences.values;
    const ScreenshotSettingsBackup b0 = h.settings.backup();

    controller.setup().setShowsFloatingThumbnail(false);
    EXPECT_FALSE(controller.setup().showsFloatingThumbnail());
    EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, b0);
    ASSERT_TRUE(controller.setup().adoptFolder(h.folder, true, false));
    // The second change must not take a new backup: that would record the hidden thumbnail as the
    // user's own setting, and a restore could no longer reach the original.
    EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, b0); // kept
    EXPECT_EQ(controller.setup().systemLocation().folder, h.folder);

    // A restore that fails keeps the backup for another try, says why, and shows what is stored.
    h.screenshotPreferences.failingKeys.insert(screenshot_keys::thumbnail);
    {
        test::LogCapture log;
        controller.setup().restoreSystemSettings();
        EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, b0);
        EXPECT_TRUE(controller.setup().lastSettingsWriteError().has_value());
        EXPECT_EQ(controller.setup().systemLocation().folder, h.folder);
        EXPECT_FALSE(log.contains("app", "Screenshot settings restored by the user"));
    }
    h.screenshotPreferences.failingKeys.clear();
    controller.setup().restoreSystemSettings();
    // The whole map is compared, so a key that was absent before must be absent again and not
    // merely hold a default value.
    EXPECT_EQ(h.screenshotPreferences.values, original);
    EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, std::nullopt);
    EXPECT_EQ(controller.setup().lastSettingsWriteError(), std::nullopt);
    EXPECT_TRUE(controller.setup().showsFloatingThumbnail());
    EXPECT_EQ(controller.setup().systemLocation().folder, h.home + "/Desktop");

    // A later change stores a new backup.
    h.screenshotPreferences.values[screenshot_keys::thumbnail] = false;
    const ScreenshotSettingsBackup b1 = h.settings.backup();
    controller.setup().setShowsFloatingThumbnail(true);
    EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, b1);
}

TEST(ScreenshotSetup, NoSettingChangesWhenItsBackupCannotBeStored) {
    test::ControllerHarness h;
    auto& controller = h.make();
    // Here the app's own preferences refuse writes, while the screenshot settings would accept
    // them. Since the backup comes first, its failure has to stop the change.
    h.preferencesDomain->setWriteFailure(DefaultsWriteError{DefaultsWriteError::Cause::notWritable, EROFS, "test"});
    test::LogCapture log;
    controller.setup().setShowsFloatingThumbnail(false);
    // Its backup was never stored: no change, and no backup left in the record
    // to claim one.
    EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, std::nullopt);
    controller.setup().saveSystemScreenshotsToWatchedFolder();
    // Adopting the folder still succeeds; only the change to the system settings is left out, and
    // that is reported through the last write error.
    ASSERT_TRUE(controller.setup().adoptFolder(h.folder, true, true));
    // The count covers all three operations above, so none of them reached the screenshot
    // settings.
    EXPECT_EQ(h.screenshotPreferences.writes, 0);
    EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, std::nullopt);
    EXPECT_TRUE(controller.setup().showsFloatingThumbnail());
    EXPECT_TRUE(controller.setup().lastSettingsWriteError().has_value());
    EXPECT_FALSE(log.messages("app").empty());
    // Once the preferences can be saved again, the backup is stored first, then the change made.
    h.preferencesDomain->setWriteFailure(std::nullopt);
    controller.setup().setShowsFloatingThumbnail(false);
    EXPECT_FALSE(controller.setup().showsFloatingThumbnail());
    EXPECT_EQ(h.preferences.lastSaveError(), std::nullopt);
    // Loads through a new store on the same domain, which shows that the backup was really saved
    // and is not only held in memory.
    EXPECT_TRUE(UserDefaultsPreferencesStore(h.preferencesDomain).load().systemScreenshotBackup.has_value());
}

TEST(ScreenshotSetup, AFailedWriteIsReportedAndTheStoredValueShown) {
    test::ControllerHarness h;
    auto& controller = h.make();
    h.screenshotPreferences.failingKeys.insert(screenshot_keys::thumbnail);
    int changes = 0;
    QObject::connect(&controller, &app::CaptureController::lastSettingsWriteErrorChanged, [&] { ++changes; });
    controller.setup().setShowsFloatingThumbnail(false);
    // The setup reports the stored value, not the requested one, so the thumbnail still counts as
    // shown after the refused write.
    EXPECT_TRUE(controller.setup().showsFloatingThumbnail());
    EXPECT_TRUE(controller.setup().lastSettingsWriteError().has_value());
    h.screenshotPreferences.failingKeys.clear();
    controller.setup().setShowsFloatingThumbnail(false);
    EXPECT_FALSE(controller.setup().showsFloatingThumbnail());
    EXPECT_EQ(controller.setup().lastSettingsWriteError(), std::nullopt);
    // One signal for the error appearing and one for it being cleared by the next successful
    // write.
    EXPECT_EQ(changes, 2);
}

// The backup is stored before the write, so a write that fails must take back the backup it has
// just made. Otherwise a later restore would be offered for a change that never happened. A backup
// from an earlier successful change must survive, as it holds the only record of the original
// values.
TEST(ScreenshotSetup, AFailedWriteLeavesNoBackupOfItsOwnButKeepsAnEarlierOne) {
    struct Case {
        const char* operation;
        std::function<void(app::ScreenshotSetup&, test::ControllerHarness&)> run;
    };
    // The three operations that write screenshot settings, each run against its own harness.
    // Adopting must return success even though its settings cannot be written.
    const std::vector<Case> cases{
        {"thumbnail", [](auto& c, auto&) { c.setShowsFloatingThumbnail(false); }},
        {"save here", [](auto& c, auto&) { c.saveSystemScreenshotsToWatchedFolder(); }},
        {"adopt", [](auto& c, auto& h) { ASSERT_TRUE(c.adoptFolder(h.other, true, true)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        test::ControllerHarness h;
        // With captures going to the clipboard, saving into the watched folder has something to
        // change.
        h.screenshotPreferences.values[screenshot_keys::target] = std::string("clipboard");
        auto& controller = h.make();
        h.watchingPreferences(h.folder);
        // Every managed key refuses writes, so no operation can get part of its change through.
        for (const char* key : screenshot_keys::managedKeys) h.screenshotPreferences.failingKeys.insert(key);
        c.run(controller.setup(), h);
        EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, std::nullopt);
        EXPECT_TRUE(controller.setup().lastSettingsWriteError().has_value());
        EXPECT_EQ(h.screenshotPreferences.writes, 0);

        // A backup stored by an earlier change stays when a later write fails.
        h.screenshotPreferences.failingKeys.clear();
        // This change succeeds and leaves the backup that the following operation has to keep.
        controller.setup().setShowsFloatingThumbnail(false);
        const auto earlier = h.preferences.preferences().systemScreenshotBackup;
        ASSERT_TRUE(earlier.has_value());
        h.screenshotPreferences.failingKeys.insert(screenshot_keys::thumbnail);
        h.screenshotPreferences.failingKeys.insert(screenshot_keys::location);
        c.run(controller.setup(), h);
        EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, earlier);
    }
}

TEST(ScreenshotSetup, AdoptingAFolder) {
    // With configuring, where nothing would change: no write, no backup, still applied and logged.
    {
        test::ControllerHarness h;
        ASSERT_TRUE(h.settings.apply(h.folder, false));
        // The preparation above has written settings itself, so the counter is cleared to show
        // only what adopting does.
        h.screenshotPreferences.writes = 0;
        auto& controller = h.make();
        test::LogCapture log;
        ASSERT_TRUE(controller.setup().adoptFolder(h.folder, true, false));
        EXPECT_EQ(h.screenshotPreferences.writes, 0);
        EXPECT_EQ(h.preferences.preferences().systemScreenshotBackup, std::nullopt);
        // The applier is called even when no value differs.
        EXPECT_EQ(h.applier.calls, 1);
        EXPECT_TRUE(log.contains("app", "Screenshot settings configured by the user"));
        EXPECT_TRUE(controller.watching().setupConfirmed());
    }
    // Without configuring: the folder is not created and no setting is touched.
    {
        test::ControllerHarness h;
        auto& controller = h.make();
        const std::string folder = h.dir.path() + "/new/shots";
        ASSERT_TRUE(controller.setup().adoptFolder(folder, false, false));
        EXPECT_FALSE(std::filesystem::exists(folder));
        EXPECT_EQ(h.screenshotPreferences.writes, 0);
        EXPECT_EQ(h.applier.calls, 0);
        EXPECT_TRUE(controller.watching().setupConfirmed());
        // Stops the test here if no folder was stored, before the next line dereferences it.
        ASSERT_TRUE(h.preferences.preferences().sourceFolder);
        EXPECT_EQ(h.preferences.preferences().sourceFolder->path(), folder);
    }
    // A folder that cannot be created: its error, and nothing changed.
    {
        test::ControllerHarness h;
        auto& controller = h.make();
        // A regular file stands where the parent directory would have to be, so creating a folder
        // below it fails.
        const std::string file = h.dir.write("blocker", "x");
        const auto adopted = controller.setup().adoptFolder(file + "/shots", true, false);
        EXPECT_FALSE(adopted);
        // A failed adoption must stop before the setup is confirmed or the source folder stored,
        // or the app would go on with a folder that does not exist.
        EXPECT_FALSE(controller.watching().setupConfirmed());
        EXPECT_EQ(h.preferences.preferences().sourceFolder, std::nullopt);
        EXPECT_EQ(h.applier.calls, 0);
    }
}

// The answer is yes only if captures go to files, a source folder is set, and both locations are
// the same folder once links are followed. Comparing the paths as text would fail the case with
// the link.
TEST(ScreenshotSetup, SystemSavesToWatchedFolderTable) {
    test::TempDir links;
    struct Case {
        const char* name;
        std::string target;
        bool sourceSet;
        bool throughLink;
        bool expected;
    };
    const Case cases[] = {
        {"files into the folder", "file", true, false, true},
        {"clipboard, same folder", "clipboard", true, false, false},
        {"folders differing by a link", "file", true, true, true},
        {"no source folder", "file", false, false, false},
    };
    for (const Case& c : cases) {
        test::ControllerHarness h;
        const std::string link = h.dir.path() + "/link";
        std::filesystem::create_directory_symlink(h.folder, link);
        h.screenshotPreferences.values[screenshot_keys::location] = c.throughLink ? link : h.folder;
        h.screenshotPreferences.values[screenshot_keys::target] = c.target;
        auto& controller = h.make();
        if (c.sourceSet)
            h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.folder); });
        EXPECT_EQ(controller.setup().systemSavesToWatchedFolder(), c.expected) << c.name;
    }
}

// The Desktop and the home folder are not recommended for watching; both lead to a Screenshots
// folder inside Pictures. Any other system folder is recommended as it is, with its path cleaned,
// so a trailing "/." disappears.
TEST(ScreenshotSetup, RecommendedFolder) {
    test::ControllerHarness h;
    // A localised desktop is the user's Desktop all the same.
    const std::string localisedDesktop = h.home + "/Schreibtisch";
    const std::string pictures = h.home + "/Bilder";
    std::filesystem::create_directories(localisedDesktop);
    // Desktop and Pictures have names that differ from the English ones, so the result must come
    // from these paths and not from fixed folder names.
    const UserFolders folders{h.home, localisedDesktop, h.home + "/Documents", h.home + "/Downloads", pictures};
    struct Case {
        const char* name;
        std::string systemFolder;
        std::string expected;
    };
    const Case cases[] = {
        {"the Desktop", localisedDesktop, pictures + "/Screenshots"},
        {"the home folder", h.home, pictures + "/Screenshots"},
        {"a folder of its own", h.folder, h.folder},
        {"a folder of its own, unclean", h.folder + "/.", h.folder},
    };
    for (const Case& c : cases) {
        // Each case has its own store, declared before the resolver, settings and controller that
        // are built on it, so it is destroyed after them.
        test::MemoryScreenshotPreferences store;
        store.values[screenshot_keys::location] = c.systemFolder;
        ScreenshotLocationResolver resolver(store, h.home, localisedDesktop);
        ScreenshotSystemSettings settings(store, h.home, localisedDesktop);
        // Built by hand so that the resolver, the settings and the folders all receive the
        // localised desktop. The remaining services are borrowed from the harness.
        app::CaptureController controller(
            h.preferences, h.history, resolver, settings,
            app::CaptureController::Services{
                .defaults = h.defaults,
                .folders = folders,
                .applier = h.applier,
                .systemEvents = h.events,
                .dialogs = h.dialogs,
                .fileManager = h.fileManager,
                .clock = h.bootClock,
                .sleeper = h.sleeper,
                .clipboard = h.clipboard,
                .bookmarks = h.bookmarks,
                .makeIntake =
                    [&](CaptureIntakeService::IsKnown) { return std::static_pointer_cast<CaptureIntake>(h.intake); },
                .fileRouting = CoreServices::fileRouting(),
                .now = [&h] { return Date(h.nowSeconds); }});
        EXPECT_EQ(controller.setup().recommendedFolder(), c.expected) << c.name;
        // The shutdown is awaited inside the loop, because the store, resolver and settings of
        // this case end with the loop body.
        test::runUntilDone(controller.shutdown());
    }
}

TEST(ScreenshotSetup, ChoosingFoldersAndUsingTheSystemFolder) {
    test::ControllerHarness h;
    h.screenshotPreferences.values[screenshot_keys::location] = h.other;
    auto& controller = h.make();
    // The dialog gives these answers in order: a folder, a cancel, then another folder for the
    // destination.
    h.dialogs.folderAnswers = {h.folder, std::nullopt, h.other};
    test::runUntilDone(controller.setup().chooseSourceFolder());
    ASSERT_EQ(h.dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(h.dialogs.folderRequests[0].start, h.other); // the system folder: no source yet
    EXPECT_EQ(h.preferences.preferences().sourceFolder->path(), h.folder);
    // The dialog now starts at the source chosen before, and cancelling leaves that source in
    // place.
    test::runUntilDone(controller.setup().chooseSourceFolder()); // cancelled
    EXPECT_EQ(h.dialogs.folderRequests[1].start, h.folder);
    EXPECT_EQ(h.preferences.preferences().sourceFolder->path(), h.folder);
    test::runUntilDone(controller.setup().chooseDestinationFolder());
    // No destination has been chosen yet, so the dialog gets no starting folder; unlike the
    // source, it does not fall back to the system folder.
    EXPECT_EQ(h.dialogs.folderRequests[2].start, std::nullopt);
    EXPECT_EQ(h.preferences.preferences().destinationFolder->path(), h.other);
    for (const auto& request : h.dialogs.folderRequests) EXPECT_FALSE(request.message.contains("macOS"));

    // Copies the system's screenshot folder into the source preference. That alone does not
    // confirm the setup, which adopting a folder does.
    controller.setup().useSystemFolder();
    EXPECT_EQ(h.preferences.preferences().sourceFolder->path(), h.other);
    EXPECT_FALSE(controller.watching().setupConfirmed());

    // The watched folder shown in the file manager (none on this bus: its parent opens).
    std::vector<QString> revealed;
    // Connected before the request, since the answer arrives later through the event loop and
    // would otherwise be missed.
    QObject::connect(&h.fileManager, &app::FileManager::revealed,
                     [&](const QString& path, bool) { revealed.push_back(path); });
    controller.setup().openFilesAndFoldersPrivacySettings();
    ASSERT_TRUE(test::runUntil([&] { return revealed.size() == 1; }));
    EXPECT_EQ(revealed[0].toStdString(), h.other);
}

} // namespace
} // namespace tavrelo
