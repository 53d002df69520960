/*
 * Checks how the capture controller turns preferences into a watcher that runs, stays off or lacks
 * a folder. Each test builds a ControllerHarness, changes preferences or holds the intake at its
 * gate, then compares the watching status with the starts and stops the intake recorded. A start
 * reaches the intake later than the request for it, so tests wait with statusIs or runUntil before
 * they count, or run the shutdown to its end when they expect nothing more to happen.
 */
#include "support/CaptureControllerHarness.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace tavrelo {
namespace {

using app::WatcherStatus;
using test::runUntil;
using namespace std::chrono_literals;

struct StatusCase {
    const char* name;
    bool onboarded;
    bool setupConfirmed;
    bool watchingEnabled;
    bool testWaiting;
    bool sourceFolder;
    WatcherStatus::Kind expected;
};

TEST(CaptureWatching, StatusFollowsThePreferences) {
    const StatusCase cases[] = {
        {"not onboarded", false, false, true, false, true, WatcherStatus::Kind::off},
        {"watching off", true, false, false, false, true, WatcherStatus::Kind::off},
        {"no source folder", true, false, true, false, false, WatcherStatus::Kind::noFolder},
        {"onboarded and on", true, false, true, false, true, WatcherStatus::Kind::watching},
        {"setup confirmed stands for onboarding", false, true, true, false, true, WatcherStatus::Kind::watching},
        {"a waiting test stands for watching on", true, false, false, true, true, WatcherStatus::Kind::watching},
        {"a waiting test without onboarding", false, false, false, true, true, WatcherStatus::Kind::off},
        {"confirmed, no source folder", false, true, true, false, false, WatcherStatus::Kind::noFolder},
    };
    for (const StatusCase& c : cases) {
        test::ControllerHarness h;
        auto& controller = h.make();
        // Comes before the update, which then sets onboarding, watching and the folder to the
        // row's values, whatever adopting the folder did to them. Only the confirmation itself is
        // left over.
        if (c.setupConfirmed) {
            ASSERT_TRUE(controller.adoptFolder(h.folder, false, false)) << c.name;
        }
        h.preferences.update([&](AppPreferences& p) {
            p.hasCompletedOnboarding = c.onboarded;
            p.watchingEnabled = c.watchingEnabled;
            p.sourceFolder = c.sourceFolder ? std::optional(StoredFileReference(h.folder)) : std::nullopt;
        });
        controller.start();
        if (c.testWaiting) controller.beginTestCapture();
        if (c.expected == WatcherStatus::Kind::watching) {
            // Read before the event loop turns again, so the status is still starting; statusIs
            // then lets it move on to watching.
            EXPECT_EQ(controller.watching().status(), WatcherStatus::starting(h.folder)) << c.name;
            EXPECT_TRUE(h.statusIs(WatcherStatus::watching(h.folder))) << c.name;
            ASSERT_EQ(h.intake->starts().size(), 1u) << c.name;
            EXPECT_EQ(h.intake->starts()[0].folder, h.folder) << c.name;
        } else {
            EXPECT_EQ(controller.watching().status().kind, c.expected) << c.name;
            // Waiting for the shutdown gives a start that was queued by mistake the time to show
            // up in the list.
            test::runUntilDone(controller.shutdown());
            EXPECT_TRUE(h.intake->starts().empty()) << c.name;
        }
    }
}

TEST(CaptureWatching, AChangeThatKeepsTheFolderRestartsNothing) {
    test::ControllerHarness h;
    auto& controller = h.makeStarted();
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    int signals = 0;
    // Connected once the watcher has settled, so the status changes of the start-up are not
    // counted.
    QObject::connect(&controller, &app::CaptureController::statusChanged, [&] { ++signals; });
    h.preferences.update([](AppPreferences& p) { p.captureAction = CaptureAction::notification; });
    h.preferences.update([](AppPreferences& p) { p.copyOriginalToClipboard = true; });
    test::runUntilDone(controller.shutdown());
    EXPECT_EQ(h.intake->starts().size(), 1u);
    EXPECT_EQ(h.intake->stops(), 1); // the shutdown's
    EXPECT_EQ(signals, 0);
}

TEST(CaptureWatching, ANewFolderWatchedThroughThePreferenceObservation) {
    test::ControllerHarness h;
    h.makeStarted();
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    // Only the preference changes here and nothing calls the watcher, so the new folder can arrive
    // only through the observation.
    h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.other); });
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.other)));
    ASSERT_EQ(h.intake->starts().size(), 2u);
    EXPECT_EQ(h.intake->starts()[1].folder, h.other);
    // The old folder is stopped once, and no shutdown has run yet to add a stop.
    EXPECT_EQ(h.intake->stops(), 1);
}

TEST(CaptureWatching, TwoFolderRequestsInOneTurnStartOnlyTheLast) {
    test::ControllerHarness h;
    auto& controller = h.makeStarted();
    h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.other); });
    // Applies the change at once instead of leaving it to the observation. The event loop has not
    // turned since makeStarted, so the request for the first folder is still waiting and is
    // replaced.
    controller.watching().applyPreferences();
    EXPECT_EQ(controller.watching().status(), WatcherStatus::starting(h.other));
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.other)));
    ASSERT_EQ(h.intake->starts().size(), 1u);
    EXPECT_EQ(h.intake->starts()[0].folder, h.other);
}

TEST(CaptureWatching, AStartRefusedAfterALaterRequestChangesNothing) {
    test::ControllerHarness h;
    // Closed before the controller starts, or the first start would pass through before the folder
    // changes.
    h.intake->gate();
    auto& controller = h.makeStarted();
    ASSERT_TRUE(runUntil([&] { return h.intake->starts().size() == 1; })); // held at the gate
    h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.other); });
    ASSERT_TRUE(h.statusIs(WatcherStatus::starting(h.other)));
    // Set while the first start is still held, so the refusal hits a folder that is no longer
    // wanted.
    h.intake->refuse(DirectoryScanError::folderMissing);
    h.intake->open();
    // The second start reaches the intake only after the first and the stop between them returned.
    ASSERT_TRUE(runUntil([&] { return h.intake->starts().size() == 2; }));
    // The refusal was for h.folder. Had it counted, the status would no longer be the starting one
    // of the second request.
    EXPECT_EQ(controller.watching().status(), WatcherStatus::starting(h.other));
    EXPECT_EQ(h.sleepClock.sleeping(), 0u); // no retry
    EXPECT_EQ(h.intake->stops(), 1);
    // Cleared before the gate opens again, so the second start, now held there, succeeds.
    h.intake->refuse(std::nullopt);
    h.intake->open();
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.other)));
    EXPECT_EQ(h.intake->starts()[1].folder, h.other);
}

} // namespace
} // namespace tavrelo
