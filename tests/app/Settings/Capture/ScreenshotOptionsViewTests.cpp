/*
 * Checks the card that changes the screenshot tool's own settings: Save Here, Restore, the instant
 * editor switch and the caption. A click goes to the controller, which stores a backup in the
 * preferences, writes the settings and has the view show what is then really stored. That is why
 * the tests compare the view both with the fake settings and with the backup. Failing, lacking and
 * read-only keys are set on the fake to see what the card offers when a change is impossible or
 * goes wrong.
 */
#include "Settings/Capture/ScreenshotOptionsView.h"

#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Kit/NoteLine.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Kit/SwitchButton.h"
#include "UI/Wording.h"
#include "support/CaptureControllerHarness.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <filesystem>

namespace tavrelo::app {
namespace {

namespace keys = screenshot_keys;

struct OptionsFixture : test::ControllerHarness {
    std::unique_ptr<ScreenshotOptionsView> view;

    // Without a source the controller exists but no folder is watched, the state in which Save
    // Here has no target.
    explicit OptionsFixture(bool withSource = true) {
        make();
        if (withSource) watchingPreferences(folder);
    }
    // The system state is read before the view is built, so values a test put into the fake
    // beforehand are what the view starts with.
    ScreenshotOptionsView& show(bool inMemory = false) {
        controller->refreshSystemState();
        view = std::make_unique<ScreenshotOptionsView>(*controller, preferences, inMemory);
        view->resize(540, view->sizeHint().height());
        view->show();
        return *view;
    }
    // Needs show() first, as the view does not exist before. isHidden() asks about the row itself,
    // so the answer does not depend on whether a parent is on screen.
    bool restoreShown() const { return !view->restoreRow()->isHidden(); }
    bool checkShown() const { return !view->doneCheck()->isHidden(); }
};

TEST(ScreenshotOptionsView, SaveHereFromTheClipboardWritesOnceAndShowsTheCheck) {
    OptionsFixture f;
    f.screenshotPreferences.values[keys::target] = std::string("clipboard");
    auto& view = f.show();
    EXPECT_EQ(view.locationDetail()->text(),
              Wording::text("macOS is sending screenshots to the clipboard, so Tavrelo can't see them."));
    EXPECT_FALSE(f.checkShown());
    EXPECT_FALSE(f.restoreShown());
    ASSERT_TRUE(view.saveHereButton()->isEnabled());

    QTest::mouseClick(view.saveHereButton(), Qt::LeftButton);
    // Four keys change but the counter says one: the folder and the target go out together in a
    // single write.
    EXPECT_EQ(f.screenshotPreferences.writes, 1);
    // Each value is stored under both of its key names, and the two must agree.
    for (const char* key : {keys::location, keys::screenshotLocation})
        EXPECT_EQ(f.screenshotPreferences.string(key), f.folder) << key;
    for (const char* key : {keys::target, keys::screenshotTarget})
        EXPECT_EQ(f.screenshotPreferences.string(key), std::string("file")) << key;
    // The backup is what the Restore row depends on: the earlier settings are known, so they can
    // be put back.
    EXPECT_TRUE(f.preferences.preferences().systemScreenshotBackup.has_value());
    EXPECT_TRUE(f.checkShown());
    EXPECT_TRUE(view.saveHereButton()->isHidden());
    EXPECT_EQ(view.doneCheck()->accessibleName(), "Done");
    // Only the last part of the path is named, so a watched folder ending in /shots appears as
    // “shots”.
    EXPECT_EQ(view.locationDetail()->text(), Wording::text("macOS saves screenshots in “%@”.", {"shots"}));
    EXPECT_TRUE(f.restoreShown());
}

TEST(ScreenshotOptionsView, RestoreRemovesTheKeysThatWereAbsentAndTheRowUnlessAWriteFails) {
    OptionsFixture f;
    f.screenshotPreferences.values[keys::target] = std::string("clipboard");
    auto& view = f.show();
    // Copied before the save. It has the clipboard target but none of the keys that Save Here
    // adds, so equality at the end proves that they were removed and not merely emptied.
    const auto original = f.screenshotPreferences.values;
    QTest::mouseClick(view.saveHereButton(), Qt::LeftButton);
    ASSERT_TRUE(f.restoreShown());

    f.screenshotPreferences.failingKeys.insert(keys::location);
    QTest::mouseClick(view.restoreButton(), Qt::LeftButton);
    // A failed restore must keep the backup, or the original settings would be lost with no second
    // attempt possible.
    EXPECT_TRUE(f.restoreShown());
    EXPECT_TRUE(f.preferences.preferences().systemScreenshotBackup.has_value());
    EXPECT_TRUE(f.controller->lastSettingsWriteError().has_value());
    // The location could not be changed back, so the tool still saves to the watched folder and
    // the check is still right.
    EXPECT_TRUE(f.checkShown());

    f.screenshotPreferences.failingKeys.clear();
    QTest::mouseClick(view.restoreButton(), Qt::LeftButton);
    // The retry works from the same backup and completes; only then do the row, the check and the
    // earlier error go.
    EXPECT_EQ(f.screenshotPreferences.values, original);
    EXPECT_FALSE(f.restoreShown());
    EXPECT_FALSE(f.checkShown());
    EXPECT_EQ(f.controller->lastSettingsWriteError(), std::nullopt);
}

TEST(ScreenshotOptionsView, AFailingFirstSaveLeavesNoBackupAndNoRestoreRow) {
    OptionsFixture f;
    auto& view = f.show();
    f.screenshotPreferences.failingKeys.insert(keys::location);
    QTest::mouseClick(view.saveHereButton(), Qt::LeftButton);
    // Nothing was changed, so a backup left behind would offer to restore settings that are still
    // in place.
    EXPECT_EQ(f.preferences.preferences().systemScreenshotBackup, std::nullopt);
    EXPECT_FALSE(f.restoreShown());
    EXPECT_FALSE(f.checkShown());
    EXPECT_TRUE(f.controller->lastSettingsWriteError().has_value());
}

TEST(ScreenshotOptionsView, TheSwitchShowsTheStoredValueAndALinkToTheWatchedFolderCounts) {
    OptionsFixture f;
    auto& view = f.show();
    // Absent means the thumbnail shows: the switch is off.
    EXPECT_FALSE(view.instantEditorSwitch()->isChecked());
    // The switch is the reverse of the setting: on means that no thumbnail is shown. When the
    // write fails the thumbnail stays, so the switch must fall back to off and not keep the
    // clicked position.
    f.screenshotPreferences.failingKeys.insert(keys::thumbnail);
    QTest::mouseClick(view.instantEditorSwitch()->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(view.instantEditorSwitch()->isChecked());
    EXPECT_TRUE(f.controller->showsFloatingThumbnail());
    f.screenshotPreferences.failingKeys.clear();
    QTest::mouseClick(view.instantEditorSwitch()->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(view.instantEditorSwitch()->isChecked());
    EXPECT_EQ(f.screenshotPreferences.boolean(keys::thumbnail), false);

    // The location is compared by the folder it leads to, so a link to the watched folder counts
    // as the same place. The text still uses the name as stored, “link” and not “shots”.
    std::filesystem::create_directory_symlink(f.folder, f.dir.path() + "/link");
    f.screenshotPreferences.values[keys::location] = f.dir.path() + "/link";
    // The view is already open and is not rebuilt; this refresh alone has to make the check
    // appear.
    f.controller->refreshSystemState();
    EXPECT_TRUE(f.checkShown());
    EXPECT_EQ(view.locationDetail()->text(), Wording::text("macOS saves screenshots in “%@”.", {"link"}));
}

TEST(ScreenshotOptionsView, WithoutAWatchedFolderSaveHereIsDisabled) {
    OptionsFixture f(false);
    auto& view = f.show();
    EXPECT_FALSE(view.saveHereButton()->isEnabled());
    // The beginning of the text names a folder that this test does not set, so only the ending is
    // compared.
    EXPECT_TRUE(view.locationDetail()->text().endsWith(Wording::text(", not in the watched folder.")));
}

// A tool without a thumbnail setting would read the switch back unchanged
// after every click, so the switch is off limits there as for a read-only
// tool; its folder can still be set when the tool is writable.
TEST(ScreenshotOptionsView, TheInstantEditorSwitchIsDisabledWhereTheToolHasNoThumbnailSetting) {
    struct Case {
        const char* name;
        const char* tool;
        bool lacksThumbnail;
        bool readOnly;
        // Whether a click may change anything; it decides the expected state, the number of writes
        // and the backup below.
        bool switchable;
    };
    const Case cases[] = {
        {"Tavrelo's own store", "", false, false, true},
        {"a writable tool without the setting", "Flameshot", true, false, false},
        {"a read-only tool", "GNOME Shell", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsFixture f;
        f.screenshotPreferences.tool = c.tool;
        f.screenshotPreferences.readOnly = c.readOnly;
        // Lacking is separate from being read-only: the second case can still store a folder, and
        // only its switch is blocked.
        if (c.lacksThumbnail) f.screenshotPreferences.lacking.insert(keys::thumbnail);
        auto& view = f.show();
        EXPECT_EQ(view.instantEditorSwitch()->isEnabled(), c.switchable);
        EXPECT_FALSE(view.instantEditorSwitch()->isChecked());
        EXPECT_EQ(view.saveHereButton()->isEnabled(), !c.readOnly);

        // The click is sent to a disabled switch as well, to show that it has no effect there: no
        // write, no backup and the switch still off. In the first case it gives one write and a
        // backup, so the switch records the old settings just as Save Here does.
        QTest::mouseClick(view.instantEditorSwitch()->switchButton(), Qt::LeftButton);
        EXPECT_EQ(view.instantEditorSwitch()->isChecked(), c.switchable);
        EXPECT_EQ(f.screenshotPreferences.writes, c.switchable ? 1 : 0);
        EXPECT_EQ(f.preferences.preferences().systemScreenshotBackup.has_value(), c.switchable);
    }
}

TEST(ScreenshotOptionsView, TheCaptionNamesTheToolFoundAndWhetherItsFolderCanChange) {
    struct Case {
        bool readOnly;
        const char* start;
    };
    for (const Case& c : {Case{false, "These are Flameshot's own settings"},
                          Case{true, "Tavrelo can read Flameshot's settings but not change them."}}) {
        OptionsFixture f;
        f.screenshotPreferences.tool = "Flameshot";
        f.screenshotPreferences.readOnly = c.readOnly;
        auto& view = f.show();
        // Only the opening is compared, because that is where the two captions differ; the full
        // text is printed if it does not match.
        EXPECT_TRUE(view.caption()->text().startsWith(c.start)) << view.caption()->text().toStdString();
    }
}

TEST(ScreenshotOptionsView, TheCaptionSaysWhatTheSettingsAreAndWhenTheyLastOnlyThisRun) {
    // No tool name is set, so the caption has the same opening in both runs. The in-memory flag
    // affects only the extra note.
    for (const bool inMemory : {false, true}) {
        OptionsFixture f;
        auto& view = f.show(inMemory);
        EXPECT_TRUE(view.caption()->text().startsWith("Tavrelo found no screenshot tool it knows"))
            << view.caption()->text().toStdString();
        EXPECT_TRUE(view.caption()->wordWrap());
        EXPECT_EQ(!view.inMemoryNote()->isHidden(), inMemory);
        // The note has its text even while hidden; showing or hiding it is the only difference
        // between the runs.
        EXPECT_EQ(view.inMemoryNote()->text(),
                  "Tavrelo found no configuration folder, so these settings last only until it quits.");
        EXPECT_EQ(view.inMemoryNote()->label()->palette().color(QPalette::WindowText), NoteLine::orange());
    }
}

} // namespace
} // namespace tavrelo::app
