/*
 * Drives the repeating task of CaptureTasks with hand-moved clocks, so that no test waits out a
 * real interval. Each test starts a repeat, waits until the task is asleep, moves one or both
 * clocks, and then waits for the step count or for the tasks to become idle.
 */
#include "Capture/CaptureTasks.h"

#include "support/AsyncTest.h"
#include "support/ManualTime.h"

#include <gtest/gtest.h>

namespace tavrelo {
namespace {

using namespace std::chrono_literals;
using test::runUntil;

/// The boot clock and the sleeper's clock apart, so a test can suspend (advance only the boot clock).
struct Tasks {
    test::ManualClock bootClock;
    test::ManualClock sleepClock;
    test::ManualSleeper sleeper{sleepClock};
    app::CaptureTasks tasks{bootClock, sleeper};
    int steps = 0;

    /// Steps every 10 s until `times` steps ran.
    void repeat(std::stop_token stop, int times) {
        // The step is counted before the comparison: with times = 2 the first step gives 1 < 2 and
        // goes on, the second gives 2 < 2 and ends the repeat.
        tasks.repeatEvery(10s, std::move(stop), [this, times] { return ++steps < times; });
    }
    void advance(std::chrono::nanoseconds by) {
        bootClock.advance(by);
        sleepClock.advance(by);
    }
    void idle() { test::runUntilDone(tasks.whenIdle()); }
};

TEST(CaptureTasks, RepeatsAfterEachIntervalUntilTheStepSaysStop) {
    Tasks t;
    t.repeat({}, 2);
    // The clock may move only once the task sleeps; moved earlier, the time would pass before the
    // sleep's deadline was set.
    ASSERT_TRUE(runUntil([&] { return t.sleepClock.sleeping() == 1; }));
    t.advance(9s);
    EXPECT_EQ(t.steps, 0);
    t.advance(1s);
    ASSERT_TRUE(runUntil([&] { return t.steps == 1; }));
    t.advance(10s);
    ASSERT_TRUE(runUntil([&] { return t.steps == 2; }));
    t.idle();
    EXPECT_EQ(t.sleepClock.sleeping(), 0u);
}

TEST(CaptureTasks, AWakeEndsASleepWhoseDeadlinePassedDuringASuspend) {
    Tasks t;
    t.repeat({}, 1);
    ASSERT_TRUE(runUntil([&] { return t.sleepClock.sleeping() == 1; }));
    t.bootClock.advance(60s); // suspended: the sleeper's clock stood still
    // The 10 s deadline has passed on the boot clock alone, so nothing runs until the sleep is
    // interrupted.
    EXPECT_EQ(t.steps, 0);
    t.tasks.interruptSleeps();
    ASSERT_TRUE(runUntil([&] { return t.steps == 1; }));
    t.idle();
}

TEST(CaptureTasksCancel, ACancelOrACloseEndsTheTaskWithoutAStep) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "cancelled");
        Tasks t;
        std::stop_source stop;
        t.repeat(stop.get_token(), 5);
        ASSERT_TRUE(runUntil([&] { return t.sleepClock.sleeping() == 1; }));
        if (close)
            t.tasks.close();
        else
            stop.request_stop();
        t.idle();
        // Six intervals after the task has ended, to show that no step was left pending.
        t.advance(60s);
        EXPECT_EQ(t.steps, 0);
    }
}

} // namespace
} // namespace tavrelo
