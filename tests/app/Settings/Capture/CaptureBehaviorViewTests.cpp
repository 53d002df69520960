/*
 * Checks the view that sets what becomes of an original screenshot: kept in place, copied or
 * moved, and to which folder. A radio button or the folder dialog writes to the preferences, and
 * the destination row, warning and move note follow from what is stored there. The tests usually
 * fill the preferences first and then build the view with show(), so they check both the first
 * display and later changes.
 */
#include "Settings/Capture/CaptureBehaviorView.h"

#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/NoteLine.h"
#include "UI/Kit/PillButton.h"
#include "UI/Wording.h"
#include "support/ScreenshotsPageWorld.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <filesystem>

namespace tavrelo::app {
namespace {

namespace fs = std::filesystem;

// The view is a member and the world a base class, so the view is destroyed first, while the
// controller and preferences it was given still exist.
struct BehaviorFixture : test::ScreenshotsPageWorld {
    std::unique_ptr<CaptureBehaviorView> view;
    CaptureBehaviorView& show() {
        // A test that needs the preferences set beforehand calls make() itself; a second call here
        // would then replace its controller, hence the check.
        if (!controller) make();
        view = std::make_unique<CaptureBehaviorView>(*controller, preferences, setCaptureAction(), panes);
        view->resize(540, view->sizeHint().height());
        view->show();
        return *view;
    }
};

TEST(CaptureBehaviorView, WarningTable) {
    struct Case {
        const char* name;
        // Runs inside the preference update after the watched folder and the handling are set, so
        // a row can override or clear them.
        std::function<void(BehaviorFixture&, AppPreferences&)> set;
        std::optional<QString> warning;
    };
    const QString sameFolder = Wording::text("The destination is the watched folder: originals will be kept in place.");
    const std::vector<Case> cases{
        {"the watched folder itself",
         [](auto& f, auto& p) { p.destinationFolder = StoredFileReference(f.folder); }, sameFolder},
        {"a link to the watched folder",
         [](auto& f, auto& p) {
             // The link has a different path but leads to the same folder, so comparing the two
             // path strings would miss it.
             fs::create_directory_symlink(f.folder, f.dir.path() + "/link");
             p.destinationFolder = StoredFileReference(f.dir.path() + "/link");
         },
         sameFolder},
        {"a sibling differing only in case",
         [](auto& f, auto& p) {
             // On a case-sensitive file system this is a separate folder. A comparison that
             // ignores case would warn here without reason.
             fs::create_directories(f.dir.path() + "/Shots");
             p.destinationFolder = StoredFileReference(f.dir.path() + "/Shots");
         },
         std::nullopt},
        {"no watched folder",
         [](auto& f, auto& p) {
             // The destination is the same path as in the first row, but with no watched folder
             // there is nothing it could coincide with.
             p.sourceFolder.reset();
             p.destinationFolder = StoredFileReference(f.folder);
         },
         std::nullopt},
        {"no destination", [](auto&, auto& p) { p.destinationFolder.reset(); },
         Wording::text("No destination folder selected: originals will be kept in place.")},
        {"another folder", [](auto& f, auto& p) { p.destinationFolder = StoredFileReference(f.other); }, std::nullopt},
    };
    // keepInPlace is left out because it uses no destination and shows no warning; the next test
    // covers it.
    for (const OriginalHandling handling : {OriginalHandling::copyToDestination, OriginalHandling::moveToDestination}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each of the 2 × 6 runs gets its own world. In a shared one the link would already
            // exist in the second round, and create_directory_symlink would throw.
            BehaviorFixture f;
            f.make();
            f.preferences.update([&](AppPreferences& p) {
                p.sourceFolder = StoredFileReference(f.folder);
                p.originalHandling = handling;
                c.set(f, p);
            });
            auto& view = f.show();
            EXPECT_EQ(view.destinationWarning(), c.warning);
            // No warning means a hidden label and not an empty one that still takes up room.
            EXPECT_EQ(!view.warning()->isHidden(), c.warning.has_value());
            if (c.warning) {
                EXPECT_EQ(view.warning()->text(), *c.warning);
            }
            // The move note depends on the handling alone, so it shows with or without a warning.
            EXPECT_EQ(!view.moveNote()->isHidden(), handling == OriginalHandling::moveToDestination);
        }
    }
}

TEST(CaptureBehaviorView, KeepShowsOnlyThePickerAndTheRadiosAndAClickWritesOnce) {
    BehaviorFixture f;
    f.make();
    f.preferences.update([&](AppPreferences& p) {
        // Watched folder and destination are the same on purpose. This would warn when copying or
        // moving, so the hidden warning below is due to keeping.
        p.sourceFolder = StoredFileReference(f.folder);
        p.destinationFolder = StoredFileReference(f.folder);
    });
    auto& view = f.show();
    ASSERT_TRUE(view.handlingButton(OriginalHandling::keepInPlace)->isChecked());
    EXPECT_TRUE(view.destinationRow()->isHidden());
    EXPECT_TRUE(view.warning()->isHidden());
    EXPECT_TRUE(view.moveNote()->isHidden());

    // Setting up may already have written, so later counts are taken relative to this one.
    const int writes = f.preferencesDomain->writeCount();
    view.handlingButton(OriginalHandling::moveToDestination)->click();
    EXPECT_EQ(f.preferencesDomain->writeCount(), writes + 1);
    EXPECT_EQ(f.preferences.preferences().originalHandling, OriginalHandling::moveToDestination);
    EXPECT_FALSE(view.destinationRow()->isHidden());
    EXPECT_EQ(view.destinationPath()->text(), QString::fromStdString(f.folder));
    EXPECT_FALSE(view.warning()->isHidden());
    EXPECT_FALSE(view.moveNote()->isHidden());

    // Move to copy removes only the move note.
    view.handlingButton(OriginalHandling::copyToDestination)->click();
    EXPECT_EQ(f.preferencesDomain->writeCount(), writes + 2);
    EXPECT_FALSE(view.destinationRow()->isHidden());
    EXPECT_FALSE(view.warning()->isHidden());
    EXPECT_TRUE(view.moveNote()->isHidden());

    // The current choice again writes nothing; keeping hides the row but keeps the destination.
    view.handlingButton(OriginalHandling::copyToDestination)->click();
    EXPECT_EQ(f.preferencesDomain->writeCount(), writes + 2);
    view.handlingButton(OriginalHandling::keepInPlace)->click();
    EXPECT_TRUE(view.destinationRow()->isHidden());
    EXPECT_TRUE(f.preferences.preferences().destinationFolder.has_value());
}

TEST(CaptureBehaviorView, ChooseStoresTheDestination) {
    BehaviorFixture f;
    f.make();
    // Copying needs a destination and none is stored yet, so the path shows a dash until one is
    // chosen.
    f.preferences.update([](AppPreferences& p) { p.originalHandling = OriginalHandling::copyToDestination; });
    auto& view = f.show();
    EXPECT_EQ(view.destinationPath()->text(), QStringLiteral("—"));
    // The dialog takes its answer from this list, so the folder must be in place before the click
    // opens it.
    f.dialogs.folderAnswers = {f.other};
    QTest::mouseClick(view.chooseDestinationButton(), Qt::LeftButton);
    // The answer may arrive only after the click has returned, so events run until the folder is
    // stored; the label is read after that.
    ASSERT_TRUE(test::runUntil([&] { return f.preferences.preferences().destinationFolder.has_value(); }));
    EXPECT_EQ(view.destinationPath()->text(), QString::fromStdString(f.other));
}

} // namespace
} // namespace tavrelo::app
