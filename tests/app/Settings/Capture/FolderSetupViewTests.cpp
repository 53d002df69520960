/*
 * Checks the card where the user picks the folder to watch: the suggestion of a dedicated folder,
 * the location reported by the system, the folder dialog and the display of long paths. The view
 * is built directly on a controller harness, without the page around it. Clicks go through the
 * view to the controller, which changes the preferences and the fake screenshot settings, and the
 * view then updates itself from those. Real directories in a temporary home stand behind the
 * paths, because links and failing folder creation have to be tried on a file system.
 */
#include "Settings/Capture/FolderSetupView.h"

#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/NoteLine.h"
#include "Settings/Capture/TestCaptureRow.h"
#include "UI/Wording.h"
#include "support/CaptureControllerHarness.h"
#include "support/FakeClipboard.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTest>

#include <filesystem>

namespace tavrelo::app {
namespace {

namespace fs = std::filesystem;

// The suggestion is for folders that collect other things as well. It appears for the desktop and
// the home folder themselves, also when reached through a link, but not for a folder inside the
// desktop.
TEST(FolderSetupView, SuggestionTable) {
    struct Case {
        const char* name;
        // Called after make(), when the paths of the harness exist, so a case may create the link
        // or folder it needs first.
        std::function<std::optional<std::string>(test::ControllerHarness&)> source;
        bool suggested;
    };
    const std::vector<Case> cases{
        {"desktop", [](auto& h) { return std::optional(h.home + "/Desktop"); }, true},
        {"home", [](auto& h) { return std::optional(h.home); }, true},
        {"link to the desktop",
         [](auto& h) {
             fs::create_directory_symlink(h.home + "/Desktop", h.dir.path() + "/desk");
             return std::optional(h.dir.path() + "/desk");
         },
         true},
        {"inside the desktop",
         [](auto& h) {
             fs::create_directories(h.home + "/Desktop/sub");
             return std::optional(h.home + "/Desktop/sub");
         },
         false},
        {"own folder", [](auto& h) { return std::optional(h.folder); }, false},
        {"none", [](auto&) { return std::optional<std::string>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ControllerHarness h;
        h.make();
        const std::optional<std::string> source = c.source(h);
        if (source) h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(*source); });
        test::FakeClipboard clipboard;
        FolderSetupView view(*h.controller, h.preferences, clipboard);
        view.resize(520, view.sizeHint().height());
        view.show();
        EXPECT_EQ(!view.suggestion()->isHidden(), c.suggested);
        EXPECT_EQ(view.useDedicatedButton()->text(), QString::fromUtf8("Use “Screenshots”"));
        // A linked desktop is recognised by where it leads but shown as stored: the label reads
        // the path ending in /desk, not the one ending in /Desktop.
        EXPECT_EQ(view.watchedFolder()->text(), source ? QString::fromStdString(*source) : QStringLiteral("—"));
        // A test capture needs a folder to arrive in, so its button depends on the watched folder
        // alone.
        EXPECT_EQ(view.testCaptureRow()->button()->isEnabled(), source.has_value());
    }
}

TEST(FolderSetupView, RefreshShowsAChangeMadeBehindTheViewAndWritesNothing) {
    test::ControllerHarness h;
    h.makeStarted();
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    h.controller->refreshSystemState();
    test::FakeClipboard clipboard;
    FolderSetupView view(*h.controller, h.preferences, clipboard);
    view.show();
    // No location is stored in the settings at this point, so the desktop is the default, and the
    // note says that it is implied.
    EXPECT_EQ(view.locationPath()->path(), QString::fromStdString(h.home + "/Desktop"));
    EXPECT_FALSE(view.implicitNote()->isHidden());

    // Set directly in the fake, so no notification reaches the view; only Refresh can bring it in.
    h.screenshotPreferences.values[screenshot_keys::location] = h.other;
    const auto starts = h.intake->starts().size();
    const int preferenceWrites = h.preferencesDomain->writeCount();
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    EXPECT_EQ(view.locationPath()->path(), QString::fromStdString(h.other));
    EXPECT_TRUE(view.implicitNote()->isHidden());
    EXPECT_TRUE(view.missingNote()->isHidden());
    EXPECT_EQ(h.screenshotPreferences.writes, 0);
    EXPECT_EQ(h.preferencesDomain->writeCount(), preferenceWrites);
    // Refresh rereads where the system saves and leaves the watched folder alone, so the watcher
    // must not be started again.
    EXPECT_EQ(h.intake->starts().size(), starts);

    // A location that does not exist is still taken over and shown, now with the note that it is
    // missing.
    h.screenshotPreferences.values[screenshot_keys::location] = h.dir.path() + "/missing";
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    EXPECT_FALSE(view.missingNote()->isHidden());
}

TEST(FolderSetupView, AFolderThatCannotBeMadeSaysWhyUntilTheNextAdoption) {
    test::ControllerHarness h;
    h.make();
    h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.home + "/Desktop"); });
    // The pictures folder is a regular file: the dedicated folder cannot be made inside it.
    fs::remove(h.home + "/Pictures");
    h.dir.write("home/Pictures", "not a folder");
    test::FakeClipboard clipboard;
    FolderSetupView view(*h.controller, h.preferences, clipboard);
    view.show();
    // A copy, not a reference, so the comparison after the click notices a change to any
    // preference.
    const AppPreferences before = h.preferences.preferences();
    QTest::mouseClick(view.useDedicatedButton(), Qt::LeftButton);
    ASSERT_FALSE(view.suggestionError()->isHidden());
    EXPECT_EQ(view.suggestionError()->text(),
              Wording::text("Couldn't create the folder: %@",
                            {QString::fromStdString(std::make_error_code(std::errc::not_a_directory).message())}));
    // The folder is made before anything is stored. When that fails, preferences and screenshot
    // settings stay untouched and the suggestion remains, so the user can try again.
    EXPECT_EQ(h.preferences.preferences(), before);
    EXPECT_EQ(h.screenshotPreferences.writes, 0);
    EXPECT_FALSE(view.suggestion()->isHidden());

    // Nothing is left at this path now, so the second click has to create the pictures folder as
    // well as the one inside it.
    fs::remove(h.home + "/Pictures");
    QTest::mouseClick(view.useDedicatedButton(), Qt::LeftButton);
    EXPECT_TRUE(view.suggestionError()->isHidden());
    EXPECT_TRUE(view.suggestion()->isHidden());
    EXPECT_TRUE(fs::is_directory(h.home + "/Pictures/Screenshots"));
    EXPECT_EQ(view.watchedFolder()->text(), QString::fromStdString(h.home + "/Pictures/Screenshots"));
    // Adopting the folder also points the screenshot tool at it in a single write, and the earlier
    // settings are kept in the backup for a later restore.
    EXPECT_EQ(h.screenshotPreferences.writes, 1);
    EXPECT_TRUE(h.preferences.preferences().systemScreenshotBackup.has_value());
}

TEST(FolderSetupView, ChooseFolderStoresTheAnswerAndACancelChangesNothing) {
    test::ControllerHarness h;
    h.make();
    h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.folder); });
    test::FakeClipboard clipboard;
    FolderSetupView view(*h.controller, h.preferences, clipboard);
    view.show();
    // Answers are handed out in order: the first click is cancelled, the second picks the other
    // folder.
    h.dialogs.folderAnswers = {std::nullopt, h.other};
    QTest::mouseClick(view.chooseFolderButton(), Qt::LeftButton);
    // The dialog is asked for asynchronously, so the request may not be there when the click
    // returns.
    ASSERT_TRUE(test::runUntil([&] { return h.dialogs.folderRequests.size() == 1; }));
    EXPECT_EQ(h.dialogs.folderRequests[0].start, h.folder);
    EXPECT_EQ(h.dialogs.folderRequests[0].message,
              Wording::text("Choose the folder where macOS saves your screenshots."));
    // Gives the cancelled answer time to arrive; without this the next check could pass before the
    // answer was handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.preferences.preferences().sourceFolder->path(), h.folder);
    QTest::mouseClick(view.chooseFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(test::runUntil([&] { return h.preferences.preferences().sourceFolder->path() == h.other; }));
    EXPECT_EQ(view.watchedFolder()->text(), QString::fromStdString(h.other));
}

TEST(FolderSetupView, LongPathsNeverWidenThePage) {
    test::ControllerHarness h;
    h.make();
    // Each name is 120 characters without a space, so there is no short piece at which a line
    // could break. The folder is never created, as only its path is shown.
    const std::string deep = h.dir.path() + "/" + std::string(120, 'a') + "/" + std::string(120, 'b');
    h.screenshotPreferences.values[screenshot_keys::location] = deep;
    h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(deep); });
    h.controller->refreshSystemState();
    test::FakeClipboard clipboard;
    FolderSetupView view(*h.controller, h.preferences, clipboard);
    // The minimum width is what would force the page wider, so it must not grow with the text.
    EXPECT_LT(view.minimumSizeHint().width(), 400);
    // heightForWidth() gives -1 when a widget's height does not depend on its width; 600 then
    // stands in so that the view is large enough to lay out.
    view.resize(400, view.heightForWidth(400) > 0 ? view.heightForWidth(400) : 600);
    view.show();
    QCoreApplication::processEvents();
    // The watched folder is cut to exactly two lines whatever its length, whereas the location
    // path below may grow as tall as it needs.
    EXPECT_EQ(view.watchedFolder()->shownLines().size(), 2);
    EXPECT_TRUE(view.watchedFolder()->isElided());
    EXPECT_EQ(view.watchedFolder()->height(), 2 * view.watchedFolder()->fontMetrics().height());
    // The location path wraps: all of it is there, on several lines.
    EXPECT_EQ(view.locationPath()->path(), QString::fromStdString(deep));
    EXPECT_GT(view.locationPath()->height(), 2 * view.locationPath()->fontMetrics().height());
    // Copy in the watched folder's menu puts the whole path on the clipboard, not what is shown.
    const QList<QAction*> menu = view.watchedFolder()->actions();
    ASSERT_EQ(menu.size(), 1);
    menu.front()->trigger();
    EXPECT_EQ(clipboard.texts, std::vector<QString>{QString::fromStdString(deep)});
}

} // namespace
} // namespace tavrelo::app
