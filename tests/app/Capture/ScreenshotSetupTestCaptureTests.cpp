/*
 * Checks the test capture of the setup, which waits up to 90 seconds for one new screenshot. While
 * it waits, the controller watches the folder even if the watching preference is off, and a live
 * capture or the timeout ends it and returns the status to off. Time moves only through the
 * harness, while queued work needs the event loop, so the tests advance first and then wait for
 * the state.
 */
#include "support/CaptureControllerHarness.h"

#include <gtest/gtest.h>

namespace tavrelo {
namespace {

using app::TestCaptureState;
using app::WatcherStatus;
using test::runUntil;
using namespace std::chrono_literals;

TEST(ScreenshotSetupTestCapture, WatchesWithWatchingOffUntilTheFirstLiveCapture) {
    test::ControllerHarness h;
    auto& controller = h.makeStarted();
    // Watching is turned off first, so the watching status seen later can only come from the test
    // capture.
    h.preferences.update([](AppPreferences& p) { p.watchingEnabled = false; });
    ASSERT_TRUE(h.statusIs(WatcherStatus::off()));
    controller.setup().beginTestCapture();
    EXPECT_EQ(controller.setup().testCapture(), TestCaptureState::waiting());
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    // The status shows watching as soon as the test asks for it; the intake's
    // new run exists once the controller's queued stop and start have run.
    ASSERT_TRUE(runUntil([&] { return h.intake->stops() == 1 && h.intake->starts().size() == 2; }))
        << h.intake->stops() << " stops, " << h.intake->starts().size() << " starts";
    ASSERT_TRUE(h.sendShot("shot.png"));
    ASSERT_TRUE(runUntil([&] { return controller.setup().testCapture() == TestCaptureState::succeeded("shot.png"); }));
    EXPECT_EQ(controller.status(), WatcherStatus::off());
    EXPECT_EQ(h.sleepClock.sleeping(), 0u); // the timeout ended with the success
}

TEST(ScreenshotSetupTestCapture, WithoutOnboardingNothingIsWatchedAndTheTestTimesOut) {
    test::ControllerHarness h;
    auto& controller = h.make();
    // A source folder is set but the setup is not confirmed, so the test waits without any intake
    // being started.
    h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.folder); });
    controller.start();
    controller.setup().beginTestCapture();
    EXPECT_EQ(controller.setup().testCapture(), TestCaptureState::waiting());
    EXPECT_EQ(controller.status(), WatcherStatus::off());
    h.advance(89s);
    // Gives a timeout that came too early the chance to show, one second before the 90 are over.
    test::runUntil([] { return false; }, 20ms);
    EXPECT_EQ(controller.setup().testCapture(), TestCaptureState::waiting());
    h.advance(1s);
    ASSERT_TRUE(runUntil([&] { return controller.setup().testCapture() == TestCaptureState::timedOut(); }));
    EXPECT_TRUE(h.intake->starts().empty());
}

TEST(ScreenshotSetupTestCapture, BeginningAgainRestartsTheTimeAndACatchUpDoesNotComplete) {
    test::ControllerHarness h;
    auto& controller = h.makeStarted();
    h.preferences.update([](AppPreferences& p) { p.watchingEnabled = false; });
    controller.setup().beginTestCapture();
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    int signals = 0;
    // Connected after the first begin, so only signals from the second one onwards are counted.
    QObject::connect(&controller, &app::CaptureController::testCaptureChanged, [&] { ++signals; });
    h.advance(60s);
    controller.setup().beginTestCapture(); // already waiting: no signal
    h.advance(30s);                // the first test's 90 s are over: it changes nothing
    // The second argument marks a catch-up. It is recorded as a capture, yet the test goes on
    // waiting for a live one.
    ASSERT_TRUE(h.sendShot("old.png", true));
    ASSERT_TRUE(runUntil([&] { return h.captures.size() == 1; }));
    EXPECT_EQ(controller.setup().testCapture(), TestCaptureState::waiting());
    EXPECT_EQ(signals, 0);
    // The second begin came at 60 s, so its 90 s end at 150: 60 + 30 + 60.
    h.advance(60s);
    ASSERT_TRUE(runUntil([&] { return controller.setup().testCapture() == TestCaptureState::timedOut(); }));
    EXPECT_TRUE(h.statusIs(WatcherStatus::off()));
}

} // namespace
} // namespace tavrelo
