/*
 * Checks the assembled Screenshots page: which lines it shows for warnings and errors, in what
 * order and colour, how the cards are laid out, and when it rereads the system's settings. Most
 * tests prepare preferences and the fake screenshot settings in the fixture, show the page, then
 * drive the controller and read the widgets back. The page follows the controller and preferences
 * while it is open, so a test can change either after showing it. Write counters on both fakes
 * prove that showing or rereading stores nothing.
 */
#include "Settings/Capture/CaptureSettingsView.h"

#include "CaptureMonitor/FileRoutingService.h"
#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/NoteLine.h"
#include "UI/Kit/PillButton.h"
#include "Settings/Capture/FolderSetupView.h"
#include "Settings/Capture/ScreenshotOptionsView.h"
#include "Settings/Capture/WatcherStatusView.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/SettingsView.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Wording.h"
#include "support/ScreenshotsPageWorld.h"
#include "support/VisibleTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>

#include <filesystem>

namespace tavrelo::app {
namespace {

namespace keys = screenshot_keys;

// The page holds on to the controller and preferences of the base class. As a member of the
// derived struct it is destroyed before them, so it does not outlive what it refers to.
struct PageFixture : test::ScreenshotsPageWorld {
    std::unique_ptr<CaptureSettingsView> page;
    // Makes the controller only if the test has not, so settings prepared earlier survive. The
    // events are processed before returning because positions and heights are read straight away
    // and need a finished layout. A second call replaces the page and ends the life of the
    // reference returned before.
    CaptureSettingsView& show(bool inMemory = false) {
        if (!controller) make();
        page = std::make_unique<CaptureSettingsView>(*controller, preferences, setCaptureAction(), panes, clipboard,
                                                     inMemory);
        page->resize(600, CaptureSettingsView::pageHeight);
        page->show();
        QApplication::processEvents();
        return *page;
    }
    // Measured in the scrolled content and not in the viewport, so the scroll position does not
    // change the result.
    int yOf(QWidget* widget) const { return widget->mapTo(page->widget(), QPoint(0, 0)).y(); }
};

// Each case gets a fresh fixture, because the last warning is state of the controller and would
// leak into the next case. A real screenshot is routed through the watcher, so the warning comes
// from an actual attempt and not from looking at the preferences.
TEST(CaptureSettingsView, WarningTable) {
    struct Case {
        const char* name;
        std::function<void(PageFixture&, AppPreferences&)> set;
        std::optional<RoutingWarning> warning;
    };
    const std::vector<Case> cases{
        {"copy without a destination", [](auto&, auto& p) { p.originalHandling = OriginalHandling::copyToDestination; },
         RoutingWarning::noDestinationConfigured},
        {"the watched folder as destination",
         [](auto& f, auto& p) {
             p.originalHandling = OriginalHandling::moveToDestination;
             p.destinationFolder = StoredFileReference(f.folder);
         },
         RoutingWarning::destinationIsSourceFolder},
        {"a destination that is gone",
         [](auto& f, auto& p) {
             p.originalHandling = OriginalHandling::copyToDestination;
             // This path is never created, so the copy has a destination configured but fails when
             // it is tried.
             p.destinationFolder = StoredFileReference(f.dir.path() + "/gone");
         },
         RoutingWarning::copyFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f;
        f.makeStarted();
        ASSERT_TRUE(f.statusIs(WatcherStatus::watching(f.folder)));
        // The faulty routing is in place before the page is shown, and the line is still hidden: a
        // warning appears once a screenshot has been routed, not as soon as the preferences are
        // wrong.
        f.preferences.update([&](AppPreferences& p) { c.set(f, p); });
        auto& page = f.show();
        EXPECT_TRUE(page.routingWarning()->isHidden());
        ASSERT_TRUE(f.sendShot("one.png"));
        // Routing finishes some time after the file appears, so the test waits for the controller
        // before it looks at the page.
        ASSERT_TRUE(test::runUntil([&] { return f.controller->lastWarning() == c.warning; }));
        EXPECT_FALSE(page.routingWarning()->isHidden());
        EXPECT_EQ(page.routingWarning()->text(), CaptureSettingsView::warningText(*c.warning));
        EXPECT_EQ(page.routingWarning()->label()->palette().color(QPalette::WindowText), NoteLine::orange());

        // A capture without a warning clears the line.
        f.preferences.update([](AppPreferences& p) { p.originalHandling = OriginalHandling::keepInPlace; });
        ASSERT_TRUE(f.sendShot("two.png"));
        ASSERT_TRUE(test::runUntil([&] { return !f.controller->lastWarning().has_value(); }));
        EXPECT_TRUE(page.routingWarning()->isHidden());
    }
    // No case above produces this warning, so only its wording is checked.
    EXPECT_EQ(CaptureSettingsView::warningText(RoutingWarning::originalNotRemoved),
              "The last screenshot was copied, but the original could not be removed.");
}

TEST(CaptureSettingsView, OrangeBeforeRedBelowTheWatcherAndADisabledSwitchShowsTheStoredValue) {
    PageFixture f;
    f.makeStarted();
    ASSERT_TRUE(f.statusIs(WatcherStatus::watching(f.folder)));
    // Copying without a destination is the simplest way to get a routing warning, the orange line
    // of this test.
    f.preferences.update([](AppPreferences& p) { p.originalHandling = OriginalHandling::copyToDestination; });
    ASSERT_TRUE(f.sendShot("one.png"));
    ASSERT_TRUE(test::runUntil([&] { return f.controller->lastWarning().has_value(); }));
    // A failed save of the preferences, then a failed write of the screenshot settings.
    f.preferencesDomain->setWriteFailure(DefaultsWriteError{DefaultsWriteError::Cause::notWritable, EROFS, "test"});
    f.preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::ten; });
    // The domain has to accept writes again here, because the settings change below stores its
    // record in the preferences before it touches the screenshot settings. The error of the failed
    // save stays until then, as the assertion after show() confirms.
    f.preferencesDomain->setWriteFailure(std::nullopt);
    auto& page = f.show();
    ASSERT_TRUE(f.preferences.lastSaveError().has_value());
    // Only the thumbnail key fails, so the record is stored and the error belongs to the
    // screenshot settings alone.
    f.screenshotPreferences.failingKeys.insert(screenshot_keys::thumbnail);
    f.controller->setShowsFloatingThumbnail(false); // stores the pending record first, then fails to write
    ASSERT_TRUE(f.controller->lastSettingsWriteError().has_value());
    // A successful save of the preferences lies between the first failure and this point. Failing
    // once more, with a changed value to store, makes sure a save error is current together with
    // the other two.
    f.preferencesDomain->setWriteFailure(DefaultsWriteError{DefaultsWriteError::Cause::notWritable, EROFS, "test"});
    f.preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::five; });
    ASSERT_TRUE(f.preferences.lastSaveError().has_value());
    QApplication::processEvents();

    for (QWidget* line : std::initializer_list<QWidget*>{page.routingWarning(), page.saveError(),
                                                         page.settingsWriteError()})
        EXPECT_FALSE(line->isHidden());
    // Read as a chain, these comparisons fix the whole order: switch, watcher status, routing
    // warning, save error, settings write error.
    EXPECT_LT(f.yOf(page.watchSwitch()), f.yOf(page.watcherStatus()));
    EXPECT_LT(f.yOf(page.watcherStatus()), f.yOf(page.routingWarning()));
    EXPECT_LT(f.yOf(page.routingWarning()), f.yOf(page.saveError()));
    EXPECT_LT(f.yOf(page.saveError()), f.yOf(page.settingsWriteError()));
    EXPECT_EQ(page.settingsWriteError()->text(),
              Wording::text("Couldn't save the screenshot settings: %@",
                            {QString::fromStdString(*f.controller->lastSettingsWriteError())}));
    EXPECT_EQ(page.settingsWriteError()->label()->palette().color(QPalette::WindowText), NoteLine::red());

    // Without a watched folder the switch cannot change, and still shows what is stored.
    f.preferencesDomain->setWriteFailure(std::nullopt);
    // Only the folder is removed. The stored wish to watch stays as it was, so the switch is
    // disabled but remains checked.
    f.preferences.update([](AppPreferences& p) { p.sourceFolder.reset(); });
    EXPECT_FALSE(page.watchSwitch()->isEnabled());
    EXPECT_TRUE(page.watchSwitch()->isChecked());
}

TEST(CaptureSettingsView, TallContentStays540HighAndScrolls) {
    PageFixture f;
    f.make();
    auto& page = f.show();
    EXPECT_EQ(page.height(), CaptureSettingsView::pageHeight);
    EXPECT_EQ(page.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // A maximum above zero means there is something to scroll to; the content itself must be
    // taller than the page, not squeezed into it.
    EXPECT_GT(page.verticalScrollBar()->maximum(), 0);
    EXPECT_GT(page.widget()->height(), CaptureSettingsView::pageHeight);
    // 16 around the panels and 12 between them; each card spans the page.
    const QList<Card*> cards = page.cards();
    ASSERT_EQ(cards.size(), 4);
    // The panel is the rectangle the card reports in its own coordinates, so its corner has to be
    // mapped into the content before two cards can be compared.
    auto panel = [&](Card* card) { return QRect(card->mapTo(page.widget(), card->panelRect().topLeft()),
                                                card->panelRect().size()); };
    EXPECT_EQ(panel(cards[0]).top(), 16);
    EXPECT_EQ(panel(cards[0]).left(), 16);
    // QRect::right() is the last pixel inside, left + width - 1. In a viewport 580 wide the panel
    // ends at 563, which leaves pixels 564 to 579, 16 of them, as the margin.
    EXPECT_EQ(panel(cards[0]).right(), page.viewport()->width() - 16 - 1);
    // bottom() is also the last pixel inside, hence the extra 1: a panel from 16 with height 100
    // has bottom 115, and with the next top at 128 the gap is 128 - 115 - 1 = 12.
    for (int i = 1; i < cards.size(); ++i) EXPECT_EQ(panel(cards[i]).top() - panel(cards[i - 1]).bottom() - 1, 12);
    EXPECT_EQ(cards[1]->titleLabel()->text(), "Screenshot settings");
    EXPECT_TRUE(test::visibleTextsNamingTheMac(&page).isEmpty()) << test::visibleTextsNamingTheMac(&page).join(" | ").toStdString();
}

TEST(CaptureSettingsView, TheWindowsHookRereadsTheSettingsOnShowAndTabChangeAndWritesNothing) {
    PageFixture f;
    f.make();
    f.watchingPreferences(f.folder);
    SettingsView window;
    auto* first = new QWidget;
    window.addPage(first, "General", "gearshape");
    auto* page = new CaptureSettingsView(*f.controller, f.preferences, f.setCaptureAction(), f.panes, f.clipboard,
                                         false);
    int shown = 0;
    window.addPage(page, Wording::text("Screenshots"), "camera.viewfinder", [&] {
        ++shown;
        page->comesOnScreen();
    });
    // The page is made current while the window is still hidden. The hook must not run yet, so the
    // count is exactly one after show() and not two.
    window.tabs()->setCurrentWidget(page);
    // Taken after the setup, which may store preferences itself; only writes from here on count
    // against the page.
    const int preferenceWrites = f.preferencesDomain->writeCount();
    window.show();
    EXPECT_EQ(shown, 1);
    // Changed outside Tavrelo while the window was open: seen when the tab comes back.
    f.screenshotPreferences.values[screenshot_keys::location] = f.other;
    // Leaving the tab must not run the hook; only coming back to it does.
    window.tabs()->setCurrentWidget(first);
    EXPECT_EQ(shown, 1);
    window.tabs()->setCurrentWidget(page);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(f.controller->systemLocation().folder, f.other);
    EXPECT_EQ(f.screenshotPreferences.writes, 0);
    EXPECT_EQ(f.preferencesDomain->writeCount(), preferenceWrites);
}

// A folder name is bytes: one that is not UTF-8 (made here with "\xff\xfe")
// is shown on every line of the page that names it as the file system's
// decoding gives it, never empty and never dropped, and watching it works.
TEST(CaptureSettingsView, AFolderNameThatIsNotUtf8IsShownAsTheFileSystemDecodesIt) {
    PageFixture f;
    // The bytes 0xff and 0xfe never occur in UTF-8. The space after them matters too: a hex digit
    // directly after \xfe would be read as part of the escape.
    const std::string name = "Aufnahmen \xff\xfe 1";
    // Replaced before makeStarted(), so the world watches this folder instead of its usual one.
    f.folder = f.dir.path() + "/" + name;
    ASSERT_TRUE(std::filesystem::create_directory(f.folder));
    f.screenshotPreferences.values[keys::location] = f.folder;
    f.screenshotPreferences.values[keys::target] = std::string("file");
    f.makeStarted();
    ASSERT_TRUE(f.statusIs(WatcherStatus::watching(f.folder)));
    auto& page = f.show();

    // Built from the raw bytes by the same decoding the page is expected to use.
    // QString::fromStdString would read them as UTF-8 and lose the two odd bytes.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(f.folder));
    ASSERT_TRUE(shown.startsWith(QString::fromStdString(f.dir.path())));
    // Guards the expectation itself: decoding the whole path must give the same ending as decoding
    // the name alone, since the settings line below is compared with the name only.
    ASSERT_TRUE(shown.endsWith(QFile::decodeName(QByteArray::fromStdString(name))));
    EXPECT_EQ(page.folderSetup()->watchedFolder()->text(), shown);
    EXPECT_EQ(page.folderSetup()->locationPath()->path(), shown);
    EXPECT_EQ(page.watcherStatus()->path()->text(), shown);
    EXPECT_FALSE(page.watcherStatus()->path()->isHidden());
    EXPECT_EQ(page.screenshotOptions()->locationDetail()->text(),
              Wording::text("macOS saves screenshots in “%@”.", {QFile::decodeName(QByteArray::fromStdString(name))}));
    // The folder is looked up by its bytes, so it must not be reported as missing even though its
    // name cannot be shown exactly.
    EXPECT_FALSE(page.folderSetup()->missingNote()->isVisible());
}

TEST(CaptureSettingsView, AToolWithAFixedFolderSaysSoBesideTheFolderAndOffersNoChangeOfIt) {
    struct Case {
        const char* tool;
        bool readOnly;
    };
    for (const Case& c : {Case{"", false}, Case{"Flameshot", false}, Case{"GNOME Shell", true}}) {
        SCOPED_TRACE(c.tool);
        PageFixture f;
        f.screenshotPreferences.tool = c.tool;
        f.screenshotPreferences.readOnly = c.readOnly;
        // A location other than the watched folder keeps Save Here worth offering, so whether it
        // is enabled depends on the tool being writable.
        f.screenshotPreferences.values[keys::location] = f.home + "/Pictures/Screenshots";
        f.makeStarted();
        auto& page = f.show();
        QLabel* note = page.folderSetup()->fixedFolderNote();
        // A named tool alone is not enough for the note: Flameshot is writable here and must not
        // get it, just like the case with no tool name.
        EXPECT_EQ(!note->isHidden(), c.readOnly);
        if (c.readOnly) {
            EXPECT_EQ(note->text(), "GNOME Shell always saves screenshots to its own folder, which Tavrelo can read "
                                    "but not change.");
            // In the location box, right under the folder it names.
            EXPECT_EQ(note->parentWidget(), page.folderSetup()->locationPath()->parentWidget());
            EXPECT_GT(f.yOf(note), f.yOf(page.folderSetup()->locationPath()));
            // The settings card says it once, in its own words.
            EXPECT_FALSE(page.screenshotOptions()->caption()->text().contains("always saves"));
        }
        EXPECT_EQ(page.screenshotOptions()->saveHereButton()->isEnabled(), !c.readOnly);
        EXPECT_EQ(page.screenshotOptions()->instantEditorSwitch()->isEnabled(), !c.readOnly);
        EXPECT_EQ(test::visibleTextsNamingTheMac(page.widget()), QStringList());
    }
}

} // namespace
} // namespace tavrelo::app
