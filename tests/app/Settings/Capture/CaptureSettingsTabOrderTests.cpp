/*
 * Moves real keyboard focus through the Screenshots page with Tab and compares the names it meets
 * with the list expected for each state. One window, page and controller serve the whole test and
 * each step changes them further, so the steps depend on their order. After a step the pending
 * events are processed, then the walk runs from the tab bar round to the tab bar again.
 */
#include "Settings/Capture/CaptureSettingsView.h"

#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "UI/Kit/PillButton.h"
#include "Settings/Capture/FolderSetupView.h"
#include "Settings/Capture/ScreenshotOptionsView.h"
#include "Settings/Capture/TestCaptureRow.h"
#include "Settings/SettingsView.h"
#include "support/ScreenshotsPageWorld.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace tavrelo::app {
namespace {

// The tab bar is tested first so that it has one fixed name. An accessible name wins over a
// button's text, and a widget with neither appears as its class name, so an unexpected stop can
// still be read in the failure.
QString nameOf(QWidget* widget) {
    if (!widget) return QStringLiteral("(none)");
    if (qobject_cast<QTabBar*>(widget)) return QStringLiteral("tab bar");
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return widget->metaObject()->className();
}

/// The focus stops that Tab reaches after the tab bar, up to the tab bar again.
QStringList stopsAfterTabBar(SettingsView& window) {
    QTabBar* bar = window.tabs()->tabBar();
    bar->setFocus(Qt::OtherFocusReason);
    QStringList stops;
    // The limit ends the walk if focus never returns to the bar. The longest list expected below
    // has 14 stops, so a walk cut off at 40 names cannot match by accident.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (focused == bar) break;
        stops.append(nameOf(focused));
    }
    return stops;
}

// The order the end-to-end script walks with Tab and Space, state by state:
// from the tab bar, Tab visits the page top to bottom, skipping what is
// hidden or disabled.
TEST(CaptureSettingsView, TabOrderOnX11) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::ScreenshotsPageWorld w;
    // With the clipboard as target, new screenshots miss the watched folder, so Save Here is a
    // stop in the first step.
    w.screenshotPreferences.values[screenshot_keys::target] = std::string("clipboard");
    w.make();
    w.preferences.update([&](AppPreferences& p) {
        p.hasCompletedOnboarding = true;
        p.watchingEnabled = false;
        p.captureAction = CaptureAction::none;
        p.sourceFolder = StoredFileReference(w.home + "/Desktop");
    });
    w.controller->start();
    SettingsView window;
    window.addPage(new QWidget, "General", "gearshape");
    auto* page = new CaptureSettingsView(*w.controller, w.preferences, w.setCaptureAction(), w.panes, w.clipboard,
                                         false);
    window.addPage(page, "Screenshots", "camera.viewfinder", [page] { page->comesOnScreen(); });
    window.show();
    window.activateWindow();
    // Key focus belongs to the active window; without this wait QApplication::focusWidget() could
    // still be null when the walk begins.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    window.tabs()->setCurrentWidget(page);

    const QStringList cards{"Open the editor", "Floating preview", "Notification", "Just save it"};
    const QStringList tail = cards + QStringList{"Also copy it to the clipboard", "Keep it where it is"};
    struct Step {
        const char* state;
        std::function<void()> reach;
        QStringList stops;
    };
    // Use “Screenshots” makes the watched folder and the tool's location agree, so Save Here and
    // the suggestion leave the walk and Restore joins it: 14 stops become 13. Watching w.folder
    // afterwards makes the two differ again and brings Save Here back, and the waiting test
    // capture then takes its own button out.
    const std::vector<Step> steps{
        {"the desktop watched, screenshots to the clipboard", [] {},
         QStringList{"Watch for new screenshots", "Open the editor instantly", "Save Here", "Use “Screenshots”",
                     "Use screenshot location", "Choose Folder…", "Refresh", "Test Capture"} +
             tail},
        {"after Use “Screenshots”", [&] { page->folderSetup()->useDedicatedButton()->click(); },
         QStringList{"Watch for new screenshots", "Open the editor instantly", "Restore Screenshot Settings",
                     "Use screenshot location", "Choose Folder…", "Refresh", "Test Capture"} +
             tail},
        {"after choosing another folder",
         [&] { w.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(w.folder); }); },
         QStringList{"Watch for new screenshots", "Open the editor instantly", "Save Here",
                     "Restore Screenshot Settings", "Use screenshot location", "Choose Folder…", "Refresh",
                     "Test Capture"} +
             tail},
        {"while the test capture waits", [&] { page->folderSetup()->testCaptureRow()->button()->click(); },
         QStringList{"Watch for new screenshots", "Open the editor instantly", "Save Here",
                     "Restore Screenshot Settings", "Use screenshot location", "Choose Folder…", "Refresh"} +
             tail},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        step.reach();
        QApplication::processEvents();
        EXPECT_EQ(stopsAfterTabBar(window), step.stops);
    }
    // The last step leaves a test capture waiting; this ends it while the window and page still
    // exist.
    w.controller->setTestCapture(TestCaptureState::idle());
}

} // namespace
} // namespace tavrelo::app
