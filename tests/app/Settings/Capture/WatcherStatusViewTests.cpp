/*
 * Checks the two parts of the Screenshots page that report on capturing: the watcher's status line
 * and the row that runs a test capture. Both views are built on a real controller from the
 * harness, whose intake, file opener and clock the tests steer. The tables bring the controller
 * into a state and compare what the view shows, while the other tests click the buttons and follow
 * the effect through the controller back to the view.
 */
#include "Settings/Capture/TestCaptureRow.h"
#include "Settings/Capture/WatcherStatusView.h"

#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/Spinner.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Wording.h"
#include "support/CaptureControllerHarness.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace tavrelo::app {
namespace {

QStringList texts(const QList<PillButton*>& buttons) {
    QStringList out;
    for (PillButton* button : buttons) out.append(button->text());
    return out;
}

// Each case gets its own harness, and its reach function drives the controller to the wanted
// status. The view is created only after that status is reached, so the table tests what a new
// view shows at once, not how it follows changes.
TEST(WatcherStatusView, StatusTable) {
    struct Case {
        const char* name;
        std::function<void(test::ControllerHarness&)> reach;
        WatcherStatus::Kind kind;
        QString symbol;
        QString title;
        bool showsPath;
        QStringList buttons;
    };
    const QString retry = Wording::text("Retry");
    const std::vector<Case> cases{
        {"off", [](auto& h) { h.make(); }, WatcherStatus::Kind::off, "pause.circle", "Monitoring is off", false, {}},
        {"no folder",
         [](auto& h) {
             // Watching is enabled but no source folder is set, and this is the combination that
             // ends in noFolder rather than off.
             h.make();
             h.preferences.update([](AppPreferences& p) {
                 p.hasCompletedOnboarding = true;
                 p.watchingEnabled = true;
             });
             h.controller->start();
         },
         WatcherStatus::Kind::noFolder, "pause.circle", "No screenshot folder selected", false, {}},
        {"starting",
         [](auto& h) {
             // The closed gate holds the intake's start back, so the controller stays in
             // "starting" long enough to be looked at.
             h.intake->gate();
             h.makeStarted();
         },
         WatcherStatus::Kind::starting, "hourglass", "Starting…", true, {}},
        {"watching", [](auto& h) { h.makeStarted(); }, WatcherStatus::Kind::watching,
         "dot.radiowaves.left.and.right", "Watching for new screenshots", true, {}},
        {"unavailable", [](auto& h) { h.makeStarted(DirectoryScanError::folderMissing); },
         WatcherStatus::Kind::folderUnavailable, "exclamationmark.triangle.fill",
         "Folder unavailable. Tavrelo will retry when it comes back.", true, {retry, Wording::text("Choose Folder…")}},
        {"permission", [](auto& h) { h.makeStarted(DirectoryScanError::permissionDenied); },
         WatcherStatus::Kind::permissionDenied, "exclamationmark.triangle.fill",
         "Tavrelo has no permission to read this folder.", true, {"Show in File Manager", retry}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ControllerHarness h;
        c.reach(h);
        ASSERT_TRUE(test::runUntil([&] { return h.controller->status().kind == c.kind; }));
        WatcherStatusView view(*h.controller);
        view.show();
        EXPECT_EQ(view.symbol()->symbol(), c.symbol);
        EXPECT_EQ(view.title()->text(), Wording::text(c.title.toUtf8().constData()));
        EXPECT_EQ(!view.path()->isHidden(), c.showsPath);
        if (c.showsPath) {
            EXPECT_EQ(view.path()->text(), QString::fromStdString(h.folder));
        }
        EXPECT_EQ(texts(view.visibleButtons()), c.buttons);
        // Lets the held start finish before the harness is destroyed at the end of this round.
        if (c.kind == WatcherStatus::Kind::starting) h.intake->open();
    }
}

TEST(WatcherStatusView, RetryStartsTheSameFolderAfreshAndShowInFileManagerOpensItsParent) {
    test::ControllerHarness h;
    h.makeStarted(DirectoryScanError::permissionDenied);
    ASSERT_TRUE(h.statusIs(WatcherStatus::permissionDenied(h.folder)));
    WatcherStatusView view(*h.controller);
    view.show();
    const auto buttons = view.visibleButtons();
    // Must be fatal, as the buttons are used by position below: 0 shows the folder in the file
    // manager, 1 retries.
    ASSERT_EQ(buttons.size(), 2);

    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_EQ(h.opener.opened.size(), 1u);
    EXPECT_EQ(h.opener.opened[0], QUrl::fromLocalFile(QString::fromStdString(h.dir.path())));

    // Counted just before the click, so the check below proves that Retry causes exactly one new
    // start, whatever happened earlier.
    const std::size_t startsBefore = h.intake->starts().size();
    // Clears the refusal set up by makeStarted(), so the next start can succeed.
    h.intake->refuse(std::nullopt); // access granted meanwhile
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    ASSERT_EQ(h.intake->starts().size(), startsBefore + 1);
    EXPECT_EQ(h.intake->starts().back().folder, h.folder);
    // The same view is still in use: it has to follow the change by itself and drop both buttons.
    EXPECT_EQ(view.title()->text(), Wording::text("Watching for new screenshots"));
    EXPECT_TRUE(view.visibleButtons().isEmpty());
}

// One row goes through all the states in turn, so each state must also clear what the one before
// it showed; the spinner of "waiting", for example, has to be gone in "succeeded".
TEST(TestCaptureRow, StateTable) {
    struct Case {
        TestCaptureState state;
        bool spinner;
        QString symbol; ///< empty: none shown
        QString message; ///< empty: none shown
    };
    const std::vector<Case> cases{
        {TestCaptureState::idle(), false, {}, {}},
        {TestCaptureState::waiting(), true, {}, "Take a screenshot now (Print)…"},
        {TestCaptureState::succeeded("shot 1 — 東京.png"), false, "checkmark.circle.fill",
         "Detected: shot 1 — 東京.png"},
        {TestCaptureState::timedOut(), false, "xmark.circle",
         Wording::text("No screenshot detected. Check the folder and the macOS “Save to” option.")},
    };
    test::ControllerHarness h;
    h.make();
    // The button also depends on a watched folder being set. With one in place, the state alone
    // decides whether it is enabled.
    h.watchingPreferences(h.folder);
    TestCaptureRow row(*h.controller, h.preferences);
    row.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The state is set directly and read back without running the event loop, so the row has
        // to update within this call.
        h.controller->setTestCapture(c.state);
        EXPECT_EQ(!row.spinner()->isHidden(), c.spinner);
        EXPECT_EQ(!row.symbol()->isHidden(), !c.symbol.isEmpty());
        if (!c.symbol.isEmpty()) {
            EXPECT_EQ(row.symbol()->symbol(), c.symbol);
        }
        EXPECT_EQ(!row.message()->isHidden(), !c.message.isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(row.message()->text(), c.message);
        }
        EXPECT_EQ(row.button()->isEnabled(), !c.state.is(TestCaptureState::Kind::waiting));
    }
}

TEST(TestCaptureRow, TheButtonWaitsForTheTestAndComesBackAfterATimeOut) {
    test::ControllerHarness h;
    h.make();
    h.preferences.update([&](AppPreferences& p) {
        p.hasCompletedOnboarding = true;
        p.sourceFolder = StoredFileReference(h.folder);
    });
    h.controller->start();
    TestCaptureRow row(*h.controller, h.preferences);
    row.show();
    ASSERT_TRUE(row.button()->isEnabled());
    QTest::mouseClick(row.button(), Qt::LeftButton);
    EXPECT_TRUE(h.controller->testCapture().is(TestCaptureState::Kind::waiting));
    EXPECT_FALSE(row.button()->isEnabled());
    EXPECT_TRUE(row.spinner()->isSpinning());
    // The controller's 90 s pass on its sleeper's clock.
    ASSERT_TRUE(test::runUntil([&] { return h.sleepClock.sleeping() > 0; }));
    // One second more than the controller's 90, so the deadline has certainly passed.
    h.advance(std::chrono::seconds(91));
    ASSERT_TRUE(test::runUntil([&] { return h.controller->testCapture().is(TestCaptureState::Kind::timedOut); }));
    EXPECT_TRUE(row.button()->isEnabled());
    EXPECT_FALSE(row.spinner()->isVisible());

    // Without a watched folder the button stays disabled, whatever the state.
    h.preferences.update([](AppPreferences& p) { p.sourceFolder.reset(); });
    EXPECT_FALSE(row.button()->isEnabled());
}

} // namespace
} // namespace tavrelo::app
