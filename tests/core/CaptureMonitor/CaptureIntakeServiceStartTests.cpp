// Starting, stopping and losing the folder.
#include "IntakeHarness.h"

#include "support/AsyncTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace tavrelo;
using namespace tavrelo::test;
using namespace std::chrono_literals;
using Kind = IntakeEvent::Kind;

namespace {

// The three visible names count as existing files, c.txt included, while the hidden one is left
// out of the count.
TEST(CaptureIntakeStart, WithoutACatchUpDateEveryExistingFileIsIgnoredForTheWholeRun) {
    IntakeHarness h;
    for (const char* name : {"a.png", "b.png", "c.txt"}) h.dir.write(name, smallPng());
    h.dir.write(".hidden.png", smallPng());
    // Capturing begins before the start, since the line under test is written during it.
    LogCapture log;
    EventLog events = h.start();
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "capture");
    EXPECT_EQ(lines[0].level, QtInfoMsg);
    EXPECT_EQ(lines[0].message, "Intake started; 3 existing files ignored, 0 to catch up");
    EXPECT_EQ(h.watcher->watchedFolders(), std::vector<std::string>{h.dir.path()});

    // Modified during the run: still never reported.
    h.write("a.png", smallPng() + "more");
    h.rescan();
    // No evaluation is asleep, so moving the clock on by a minute has nothing to wake.
    EXPECT_EQ(h.clock->sleeping(), 0u);
    h.clock->advance(1min);
    h.rescan();
    EXPECT_EQ(events.size(), 0u);
}

TEST(CaptureIntakeStart, CatchesUpTheTwentyNewestFilesCreatedStrictlyAfterTheDate) {
    IntakeHarness h;
    const Date since(800000000);
    // 25 newer files listed in an order unrelated to their age, 3 older ones,
    // one created exactly at the date and one without a creation date.
    for (int i = 0; i < 25; ++i) {
        // 7 and 25 share no factor, so (i * 7) % 25 takes each value from 0 to 24 once: 0, 7, 14,
        // 21, 3 and so on. The file newK.png is created K + 1 seconds after the date, which makes
        // new0 the oldest and new24 the newest.
        const std::string name = "new" + std::to_string((i * 7) % 25) + ".png";
        h.dir.write(name, smallPng());
        h.snapshots->setCreation(name, since.addingSeconds(1 + (i * 7) % 25));
    }
    for (int i = 0; i < 3; ++i) {
        h.dir.write("old" + std::to_string(i) + ".png", smallPng());
        h.snapshots->setCreation("old" + std::to_string(i) + ".png", since.addingSeconds(-1 - i));
    }
    h.dir.write("exact.png", smallPng());
    // Equal to the date is not after it, so this file must be ignored.
    h.snapshots->setCreation("exact.png", since);
    h.dir.write("undated.png", smallPng());
    h.snapshots->setCreation("undated.png", std::nullopt);

    LogCapture log;
    EventLog events = h.start(since);
    // Of the 30 files, 20 are caught up. The 10 ignored are the five oldest new ones, the three
    // old ones, the exact one and the undated one.
    EXPECT_TRUE(log.contains("capture", "Intake started; 10 existing files ignored, 20 to catch up"));
    ASSERT_TRUE(h.waitSleeping(20));
    h.poll(0);
    ASSERT_TRUE(events.waitFor(20));

    std::vector<std::string> names;
    for (const auto& e : events.events()) {
        ASSERT_EQ(e.kind, Kind::accepted);
        EXPECT_TRUE(e.capture.isCatchUp);
        // Cuts off the folder and the slash after it, leaving the bare name.
        names.push_back(e.capture.path.substr(h.dir.path().size() + 1));
    }
    // The test does not fix the order in which outcomes arrive. Both lists are sorted as text,
    // where new10 comes before new5, so they can be compared directly.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    // Starts at 5 because new0 to new4 are the five beyond the limit of twenty.
    for (int i = 5; i < 25; ++i) expected.push_back("new" + std::to_string(i) + ".png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    // The five beyond the newest twenty, and the rest, are never reported.
    h.notify();
    h.rescan();
    h.clock->advance(1min);
    h.rescan();
    EXPECT_EQ(events.size(), 20u);
}

TEST(CaptureIntakeStart, WithoutBirthTimesNothingIsCaughtUpAndThatIsLoggedOncePerRun) {
    IntakeHarness h;
    for (int i = 0; i < 3; ++i) h.dir.write("f" + std::to_string(i) + ".png", smallPng());
    h.snapshots->dropAllBirthTimes();
    LogCapture log;
    // Reads the captured lines afresh on each call, so the count covers all runs so far and grows
    // by one for each run that logs the note.
    const auto countNotes = [&] {
        const auto lines = log.messages("capture");
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& m) { return m.find("cannot be caught up") != std::string::npos; });
    };
    EventLog first = h.start(Date(0));
    EXPECT_TRUE(log.contains("capture", "Intake started; 3 existing files ignored, 0 to catch up"));
    EXPECT_EQ(countNotes(), 1);
    h.rescan();
    EXPECT_EQ(countNotes(), 1);
    // Starting again without a stop replaces the first run, and the new run logs its own note.
    EventLog second = h.start(Date(0));
    EXPECT_EQ(countNotes(), 2);
    // Without a catch-up date there is nothing to miss.
    EventLog third = h.start();
    EXPECT_EQ(countNotes(), 2);
    EXPECT_EQ(h.clock->sleeping(), 0u);
}

TEST(CaptureIntakeStart, AFailedStartThrowsTheListingErrorAndLeavesTheServiceStopped) {
    IntakeHarness h;
    // A run is already under way, so the failed start can be seen to end it as well.
    EventLog running = h.start();
    ASSERT_EQ(h.watcher->openStreams(), 1);

    const auto failed = h.startOn(h.dir.file("missing"), std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), DirectoryScanError::folderMissing);
    EXPECT_TRUE(running.waitForEnd()) << "the previous run was stopped";
    // Watching began before the listing (which failed), so that no change
    // between the two could go unnoticed; its stream was then dropped.
    EXPECT_EQ(h.watcher->watchedFolders(), (std::vector<std::string>{h.dir.path(), h.dir.file("missing")}));
    EXPECT_TRUE(runUntil([&] { return h.watcher->openStreams() == 0; })) << "the new notice stream was dropped";

    // Stopped: a rescan does nothing.
    h.write("late.png", smallPng());
    h.rescan();
    EXPECT_EQ(h.clock->sleeping(), 0u);

    // A path that exists but is no folder gives a different error from a missing one.
    const auto file = h.dir.write("plain", "x");
    const auto notAFolder = h.startOn(file, std::nullopt);
    ASSERT_FALSE(notAFolder);
    EXPECT_EQ(notAFolder.error(), DirectoryScanError::unreadable);
}

TEST(CaptureIntakeStart, StoppingWhileAnEvaluationSleepsSendsNothingAndEndsTheStream) {
    IntakeHarness h;
    EventLog events = h.start();
    h.write("shot.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    h.stop();
    // Checked straight after stop() without waiting: the sleep must already be over when it
    // returns.
    EXPECT_EQ(h.clock->sleeping(), 0u) << "the wait was cut short";
    EXPECT_TRUE(events.waitForEnd());
    // Had a sleep been left behind, this would wake it and let it report the file.
    h.clock->advance(1min);
    h.rescan();
    EXPECT_EQ(events.size(), 0u);
    EXPECT_TRUE(runUntil([&] { return h.watcher->openStreams() == 0; }));
}

TEST(CaptureIntakeStart, StoppingWhileTheDuplicateTestIsPendingSendsNothing) {
    IntakeHarness h;
    h.history.hold();
    EventLog events = h.start();
    h.write("shot.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    h.poll(0);
    // Stopping only once the history has been asked makes sure the evaluation is inside the
    // duplicate test and no longer in its sleep.
    ASSERT_TRUE(runUntil([&] { return h.history.asked() == 1; }));
    h.stop();
    // The held answer is let go only now, so it reaches an evaluation whose run has already ended.
    h.history.open();
    EXPECT_TRUE(events.waitForEnd());
    h.rescan();
    EXPECT_EQ(events.size(), 0u);
}

TEST(CaptureIntakeStart, TheConsumerLettingGoStopsTheServiceAndTheNextStartWorks) {
    IntakeHarness h;
    EventLog first = h.start();
    h.write("one.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    // Nobody calls stop() here; giving up the stream has to be enough.
    first.drop();
    ASSERT_TRUE(first.waitForEnd());
    // The service stopped itself: its evaluation ended and its watching too.
    EXPECT_TRUE(runUntil([&] { return h.clock->sleeping() == 0 && h.watcher->openStreams() == 0; }));

    EventLog second = h.start();
    // Exactly one stream: the second run's own, with none left over from the first.
    EXPECT_EQ(h.watcher->openStreams(), 1);
    h.write("two.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    h.poll(0);
    ASSERT_TRUE(second.waitFor(1));
    EXPECT_EQ(second.events()[0].kind, Kind::accepted);
    EXPECT_EQ(second.events()[0].capture.path, h.dir.file("two.png"));
    EXPECT_FALSE(second.ended());
}

TEST(CaptureIntakeStart, LosingTheFolderIsReportedAndTheRunGoesOn) {
    IntakeHarness h;
    // The watched folder lies inside the harness's folder, so it can be removed and made again
    // while the harness keeps its own.
    const std::string folder = h.dir.file("shots");
    ::mkdir(folder.c_str(), 0700);
    auto started = h.startOn(folder, std::nullopt);
    ASSERT_TRUE(started);
    EventLog events(std::move(*started));

    // rmdir removes only an empty folder, so no file may be written to it before this.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    h.watcher->notify(FolderWatchEvent::rootInvalidated());
    ASSERT_TRUE(events.waitFor(1));
    // The folder is still missing, so this notice leads to another failed listing and a second
    // event.
    h.watcher->notifyChanged(folder); // every later listing that fails says so again
    ASSERT_TRUE(events.waitFor(2));
    for (const auto& e : events.events()) EXPECT_EQ(e.kind, Kind::folderUnavailable);

    // The folder comes back: the run picks up new files again.
    ::mkdir(folder.c_str(), 0700);
    h.dir.write("shots/back.png", smallPng());
    h.watcher->notifyChanged(folder);
    ASSERT_TRUE(h.waitSleeping(1));
    h.poll(0);
    ASSERT_TRUE(events.waitFor(3));
    // Index 2, because the two folderUnavailable events came first.
    EXPECT_EQ(events.events()[2].kind, Kind::accepted);
    EXPECT_FALSE(events.ended());
}

// Three failures give only two events: denied permission and a missing folder are told to the
// consumer, while an unreadable folder is only logged.
TEST(CaptureIntakeStart, ListingFailuresDuringTheRunAreMappedAndTheRunGoesOn) {
    IntakeHarness h;
    EventLog events = h.start();
    LogCapture log;
    h.snapshots->failListings(DirectoryScanError::permissionDenied);
    h.rescan();
    h.snapshots->failListings(DirectoryScanError::unreadable);
    h.rescan();
    h.snapshots->failListings(DirectoryScanError::folderMissing);
    h.rescan();
    // The failure is lifted before the last rescan, which then lists normally and must add no
    // third event.
    h.snapshots->failListings(std::nullopt);
    ASSERT_TRUE(events.waitFor(2));
    h.rescan();
    const auto got = events.events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], IntakeEvent::permissionDenied());
    EXPECT_EQ(got[1], IntakeEvent::folderUnavailable());
    const auto lines = log.lines();
    ASSERT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const LogLine& l) { return l.message == "Folder listing failed during reconciliation"; }),
        1);
    for (const auto& l : lines) {
        if (l.message == "Folder listing failed during reconciliation") {
            EXPECT_EQ(l.level, QtCriticalMsg);
            EXPECT_EQ(l.category, "capture");
        }
    }
    EXPECT_FALSE(events.ended());
}

TEST(CaptureIntakeStart, AWatcherThatCannotBeginReportsTheFolderUnavailable) {
    IntakeHarness h;
    h.watcher->failNextStart();
    // The start itself succeeds; the watcher's failure arrives as the first event on a stream that
    // stays open.
    EventLog events = h.start();
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.events()[0], IntakeEvent::folderUnavailable());
    EXPECT_FALSE(events.ended());
}

TEST(CaptureIntakeStartDeathTest, AnEnvironmentLackingAPieceIsRefusedWhenTheServiceIsMade) {
    // The service picks no real piece itself: a missing one is a fault of the
    // code that builds it, found at once instead of at the first file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Environment = CaptureIntakeService::Environment;
    auto clock = std::make_shared<ManualClock>();
    // The validator here is a stub, since no run is started and no file is ever judged.
    const Environment complete{
        .clock = clock,
        .sleeper = std::make_shared<ManualSleeper>(*clock),
        .snapshots = std::make_shared<FakeSnapshotSource>(),
        .validate = [](const std::string&) { return ImageValidation{}; },
        .warmUpValidation = false,
    };
    struct Case {
        const char* piece;
        std::function<void(Environment&)> remove;
    };
    const std::vector<Case> cases = {
        {"clock", [](Environment& e) { e.clock = nullptr; }},
        {"sleeper", [](Environment& e) { e.sleeper = nullptr; }},
        {"snapshots", [](Environment& e) { e.snapshots = nullptr; }},
        {"validate", [](Environment& e) { e.validate = nullptr; }},
    };
    FakeHistory history;
    // Takes the environment by value, so moving it into the service leaves the caller's copy
    // whole.
    auto make = [&](Environment environment) {
        return makeActor<CaptureIntakeService>(std::make_shared<FakeFolderWatching>(),
                                               CaptureIntakeService::Configuration{350ms, 20s}, history.isKnown(),
                                               std::move(environment));
    };
    // The complete set must be accepted first; otherwise the deaths below could have some cause
    // other than the removed piece.
    EXPECT_TRUE(make(complete));
    for (const Case& c : cases) {
        // Each case begins with a fresh copy, so exactly one piece is lacking at a time.
        Environment lacking = complete;
        c.remove(lacking);
        // The statement runs in a child process, so its death leaves this one free to go on to the
        // next case. The threadsafe style runs the test afresh in that child instead of only
        // forking, which matters when other threads may exist. The text must match what the child
        // writes to standard error.
        EXPECT_DEATH(make(lacking), "environment lacks") << c.piece;
    }
}

} // namespace
