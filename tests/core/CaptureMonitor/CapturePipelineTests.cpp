/*
 * Drives a CapturePipeline from both ends and checks what comes out against real files in a
 * temporary folder. A test scripts the settings, starts the pipeline and sends intake events. For
 * a live accepted capture the pipeline asks the settings, routes the file, saves a record in the
 * history and then puts an event on the stream that `next` reads. A moved original is removed
 * after its record is saved, so a failing history leaves it in place. Gating the settings holds a
 * capture halfway through routing, which is how the stop and restart tests get their timing.
 */
#include "CaptureMonitor/CapturePipeline.h"

#include "CaptureMonitor/DirectoryScanner.h"
#include "support/PipelineFakes.h"
#include "support/AsyncTest.h"
#include "support/FakeBookmarkProvider.h"
#include "support/LogCapture.h"
#include "support/Privileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace tavrelo {
namespace {

using test::readFile;
using test::runUntil;
using test::runUntilDone;
using H = OriginalHandling;
using W = RoutingWarning;

/// A source folder with screenshots in it, a destination folder, and a
/// pipeline over a scripted intake, a recording history and scripted settings.
struct Bench {
    // Declared first because the two paths below are built from it, and members are initialised in
    // declaration order. It is also destroyed last, after the bench has let go of the pipeline.
    test::TempDir dir;
    std::string source = dir.path() + "/source";
    std::string destination = dir.path() + "/destination";
    std::shared_ptr<test::ScriptedIntake> intake = std::make_shared<test::ScriptedIntake>();
    std::shared_ptr<test::RecordingHistory> history = std::make_shared<test::RecordingHistory>();
    // The pipeline gets a provider made from this object at construction, yet tests call `set`
    // afterwards. The handling is therefore read when a capture is routed, not when the pipeline
    // is built.
    test::ScriptedSettings settings;
    std::shared_ptr<test::FakeBookmarkProvider> bookmarks = std::make_shared<test::FakeBookmarkProvider>();
    // Must stay below the intake, history, settings and bookmarks, since its initialiser uses all
    // four. The routing service gets the real system calls, so copies and moves happen on disk,
    // while the references to files go through the fake provider.
    std::shared_ptr<CapturePipeline> pipeline = makeActor<CapturePipeline>(
        intake, FileRoutingService(FileCalls::system()), history, settings.provider(), bookmarks);

    Bench() {
        // Runs after the member initialisers, so the pipeline is built before either folder
        // exists. That is fine because it learns the source folder in `start` and the destination
        // from the settings.
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(destination);
    }
    /// Ends the run as the application does, so its processing task finishes
    /// (a round trip through the pipeline lets it) instead of being abandoned.
    ~Bench() {
        // The destructor body runs before any member is destroyed, so the intake, history and
        // settings are still there while the processing task finishes. Tests that already stopped
        // the pipeline stop it a second time here, which has to complete as well.
        runUntilDone(pipeline->stop());
        runUntilDone(pipeline->rescan());
    }

    // Throws instead of asserting, because GoogleTest's fatal assertions need a function that
    // returns void. An exception fails the calling test just the same. The stream is moved out, so
    // the caller owns it.
    CapturePipeline::Events start(std::optional<Date> since = std::nullopt) {
        auto events = runUntilDone(pipeline->start(source, since));
        if (!events) throw std::runtime_error("the pipeline did not start");
        return std::move(*events);
    }

    /// A file in the source folder, accepted as the intake would accept it.
    DetectedCapture shot(const std::string& name, bool isCatchUp = false, std::string_view bytes = "PNG bytes") {
        const std::string path = dir.write("source/" + name, bytes);
        // The fingerprint is taken here, from the file as just written. A test that wants a file
        // changed after acceptance calls `shot` first, alters the file, and sends the capture
        // last.
        const auto snapshot = DirectoryScanner::snapshot(path);
        if (!snapshot) throw std::runtime_error("no snapshot of " + path);
        // The bytes need not be a real image: the type and the two numbers are stated by hand, not
        // read from the file.
        return DetectedCapture{snapshot->path, snapshot->fingerprint, 4, 3, "public.png", Date::now(), isCatchUp};
    }
};

// Waits for the next event. An empty result means the stream has ended, and the run tests use it
// for exactly that check.
std::optional<PipelineEvent> next(CapturePipeline::Events& events) {
    return runUntilDone(events.next());
}

bool exists(const std::string& path) {
    // `lstat` does not follow links, so a symbolic link counts as existing whatever it points to.
    // The swapped-file test depends on this when it looks for the link left at the capture's path.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

/// The pipeline's failures are logged at error level, without arguments.
bool loggedAsError(const test::LogCapture& log, const std::string& category, const std::string& message) {
    // Category, text and level must all match exactly, so rewording a log message in the pipeline
    // breaks the tests that look for it.
    for (const auto& line : log.lines())
        if (line.category == category && line.message == message && line.level == QtCriticalMsg) return true;
    return false;
}

// ---- routing by handling --------------------------------------------------

TEST(CapturePipeline, RoutesEachCaptureAsTheSettingsSay) {
    struct Case {
        const char* name;
        H handling;
        // A function rather than a string, because the folder's path is known only once the bench
        // of that case has made its temporary directory.
        std::function<std::optional<std::string>(const Bench&)> destination;
        bool isCatchUp;
        std::optional<W> warning;
        std::string original;                   ///< file name under source/ or destination/
        std::optional<std::string> managedCopy; ///< under destination/
        bool sourceKept;
        // How often the settings may be asked for this capture. A catch-up capture stays where it
        // is whatever the user chose, so the expected count there is 0.
        int settingsCalls;
    };
    auto none = [](const Bench&) -> std::optional<std::string> { return std::nullopt; };
    auto dest = [](const Bench& b) -> std::optional<std::string> { return b.destination; };
    // The source folder spelled differently. A plain comparison of the two strings would take it
    // for another folder and move the file onto itself.
    auto itself = [](const Bench& b) -> std::optional<std::string> { return b.source + "/."; };
    // In the two cases that reach the destination, shot.png is already taken there, so the file
    // lands as shot-1.png. The copy keeps the source and records a managed copy; the move removes
    // the source and records shot-1.png as the original, with no managed copy.
    const std::vector<Case> cases = {
        {"keep", H::keepInPlace, dest, false, std::nullopt, "source/shot.png", std::nullopt, true, 1},
        {"copy without destination", H::copyToDestination, none, false, W::noDestinationConfigured, "source/shot.png",
         std::nullopt, true, 1},
        {"move into the source folder", H::moveToDestination, itself, false, W::destinationIsSourceFolder,
         "source/shot.png", std::nullopt, true, 1},
        {"copy beside an existing shot.png", H::copyToDestination, dest, false, std::nullopt, "source/shot.png",
         "destination/shot-1.png", true, 1},
        {"move", H::moveToDestination, dest, false, std::nullopt, "destination/shot-1.png", std::nullopt, false, 1},
        {"catch-up with move chosen", H::moveToDestination, dest, true, std::nullopt, "source/shot.png", std::nullopt,
         true, 0},
    };
    // Each case gets a new bench, so the settings count, the history and the destination start
    // fresh.
    for (const auto& c : cases) {
        Bench b;
        // Occupies the plain name, which forces numbering. Its different contents show, at the end
        // of the loop, that it was not overwritten.
        b.dir.write("destination/shot.png", "someone else's");
        b.settings.set({c.handling, c.destination(b)});
        auto events = b.start();
        const DetectedCapture capture = b.shot("shot.png", c.isCatchUp);
        ASSERT_TRUE(b.intake->send(IntakeEvent::accepted(capture))) << c.name;

        const auto event = next(events);
        ASSERT_TRUE(event && event->asCaptured()) << c.name;
        const PipelineEvent::Captured& captured = *event->asCaptured();
        EXPECT_EQ(captured.warning, c.warning) << c.name;
        EXPECT_EQ(captured.isCatchUp, c.isCatchUp) << c.name;
        const CaptureRecord& record = captured.record;
        EXPECT_EQ(record.original().path(), b.dir.path() + "/" + c.original) << c.name;
        // Every reference is made through the provider the pipeline was given.
        EXPECT_EQ(record.original().bookmarkData(), test::FakeBookmarkProvider::bookmarkFor(record.original().path()))
            << c.name;
        // Presence is compared first and the details only when both sides have a copy, so a
        // missing copy is reported as a failure instead of dereferencing an empty optional.
        EXPECT_EQ(record.managedCopy().has_value(), c.managedCopy.has_value()) << c.name;
        if (c.managedCopy && record.managedCopy()) {
            EXPECT_EQ(record.managedCopy()->path(), b.dir.path() + "/" + *c.managedCopy) << c.name;
            EXPECT_EQ(record.managedCopy()->bookmarkData(),
                      test::FakeBookmarkProvider::bookmarkFor(record.managedCopy()->path()))
                << c.name;
            EXPECT_EQ(readFile(record.managedCopy()->path()), "PNG bytes") << c.name;
        }
        EXPECT_EQ(readFile(record.original().path()), "PNG bytes") << c.name;
        EXPECT_EQ(exists(capture.path), c.sourceKept) << c.name;
        EXPECT_EQ(readFile(b.destination + "/shot.png"), "someone else's") << c.name;
        EXPECT_EQ(record.fingerprint(), capture.fingerprint) << c.name;
        // The capture time is the file's modification date. `shot` also passes the current time as
        // the moment of detection, and that must not end up here.
        EXPECT_EQ(record.capturedAt(), capture.fingerprint.contentModificationDate) << c.name;
        EXPECT_EQ(record.source(), CaptureSource::nativeWatcher) << c.name;
        EXPECT_EQ(b.settings.calls(), c.settingsCalls) << c.name;
        // Comparing whole lists proves two things at once: one record was saved, and it equals the
        // record carried by the event.
        EXPECT_EQ(b.history->records(), std::vector<CaptureRecord>{record}) << c.name;
    }
}

TEST(CapturePipeline, ACaptureCarriesItsOriginalFileFoundOnce) {
    // The application copies, previews and notifies with the path the event
    // carries: the pipeline looks for the original once, as the reference says.
    struct Case {
        const char* name;
        bool atItsPath;
        bool bookmarkLeadsElsewhere;
        bool found;
        // Expected lookups through the bookmark: none when the file is still at its recorded path,
        // otherwise a single one, whether or not it leads anywhere.
        std::size_t bookmarkResolutions;
    };
    const std::vector<Case> cases = {
        {"at its path", true, false, true, 0},
        {"renamed, found through its bookmark", false, true, true, 1},
        {"gone", false, false, false, 1},
    };
    for (const auto& c : cases) {
        Bench b;
        // Keeping in place makes the record's original the source path itself, which is the path
        // the fake bookmarks below are keyed by.
        b.settings.set({H::keepInPlace, std::nullopt});
        const std::string elsewhere = b.dir.write("elsewhere.png", "PNG bytes");
        const std::string path = b.source + "/shot.png";
        // Existence is answered by the fake provider and not by the disk. `shot` writes shot.png
        // in all three cases, yet the renamed and gone cases treat it as absent because its path
        // is not in this set.
        if (c.atItsPath) b.bookmarks->existingPaths.insert(path);
        if (c.bookmarkLeadsElsewhere) {
            b.bookmarks->resolutions[test::FakeBookmarkProvider::bookmarkFor(path)] = {elsewhere, true};
            b.bookmarks->existingPaths.insert(elsewhere);
        }
        auto events = b.start();
        ASSERT_TRUE(b.intake->send(IntakeEvent::accepted(b.shot("shot.png")))) << c.name;

        const auto event = next(events);
        ASSERT_TRUE(event && event->asCaptured()) << c.name;
        const auto& originalFile = event->asCaptured()->originalFile;
        // Gives the source path for the first case, elsewhere.png for the second and nothing for
        // the third.
        const std::optional<std::string> expected =
            c.found ? std::optional(c.atItsPath ? path : elsewhere) : std::nullopt;
        EXPECT_EQ(originalFile, expected) << c.name;
        EXPECT_EQ(b.bookmarks->resolveCalls().size(), c.bookmarkResolutions) << c.name;
    }
}

TEST(CapturePipeline, AMovedOriginalTouchedSinceAcceptanceStaysAndIsReported) {
    Bench b;
    test::LogCapture log;
    b.settings.set({H::moveToDestination, b.destination});
    auto events = b.start();
    const DetectedCapture capture = b.shot("shot.png");
    // Leaves the access time alone and changes the modification time. Size and inode stay as
    // accepted, so the copy still goes through and the date alone stops the removal.
    const timespec touched[2] = {{0, UTIME_OMIT}, {1'700'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, capture.path.c_str(), touched, 0), 0);
    b.intake->send(IntakeEvent::accepted(capture));

    const auto event = next(events);
    ASSERT_TRUE(event && event->asCaptured());
    // Both files exist afterwards: the record already points to the copy in the destination, and
    // the warning tells that the source was left behind.
    EXPECT_EQ(event->asCaptured()->warning, W::originalNotRemoved);
    EXPECT_EQ(event->asCaptured()->record.original().path(), b.destination + "/shot.png");
    EXPECT_TRUE(exists(capture.path));
    EXPECT_TRUE(exists(b.destination + "/shot.png"));
    EXPECT_TRUE(loggedAsError(log, "capture", "Moved capture: original could not be removed"));
}

/// Routes one capture into a destination that cannot take it: the capture is
/// reported with copyFailed, recorded where it is, untouched, and the failure logged.
void expectCopyFailureKeepsTheOriginal(Bench& b, H handling, const std::string& destination) {
    // Capturing starts before the pipeline does, so the failure is logged while this object is
    // listening.
    test::LogCapture log;
    b.settings.set({handling, destination});
    auto events = b.start();
    const DetectedCapture capture = b.shot("shot.png");
    b.intake->send(IntakeEvent::accepted(capture));

    const auto event = next(events);
    // A fatal assertion leaves just this helper, not the test that called it. The caller's own
    // checks still run afterwards.
    ASSERT_TRUE(event && event->asCaptured());
    EXPECT_EQ(event->asCaptured()->warning, W::copyFailed);
    EXPECT_EQ(event->asCaptured()->record.original().path(), capture.path);
    EXPECT_FALSE(event->asCaptured()->record.managedCopy());
    EXPECT_EQ(readFile(capture.path), "PNG bytes");
    // A failed copy still counts as a capture: it is saved once, under its source path.
    EXPECT_EQ(b.history->records().size(), 1u);
    EXPECT_TRUE(loggedAsError(log, "capture", "Copy to destination failed; original kept in place"));
}

TEST(CapturePipeline, CopyIntoAReadOnlyDestinationAsUserKeepsTheOriginal) {
    // Permission bits do not stop root, so the copy would succeed there and the failure could not
    // be provoked.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    Bench b;
    // Mode 0555 allows listing and entering the folder but not creating files in it. The listing
    // right is needed by the emptiness check at the end.
    ASSERT_EQ(::chmod(b.destination.c_str(), 0555), 0);
    expectCopyFailureKeepsTheOriginal(b, H::copyToDestination, b.destination);
    EXPECT_TRUE(std::filesystem::is_empty(b.destination));
}

TEST(CapturePipeline, ACopyOrMoveIntoAMissingDestinationKeepsTheOriginal) {
    for (const H handling : {H::copyToDestination, H::moveToDestination}) {
        Bench b;
        expectCopyFailureKeepsTheOriginal(b, handling, b.dir.path() + "/deleted-destination");
        // Routing must not create a destination that has gone missing, for instance because the
        // user deleted it.
        EXPECT_FALSE(exists(b.dir.path() + "/deleted-destination"));
    }
}

TEST(CapturePipeline, AFileSwappedAfterAcceptanceIsNeitherCopiedNorRemoved) {
    struct Case {
        const char* name;
        H handling;
        bool throughLink; ///< a link to a private file, else another regular file
    };
    for (const Case c : {Case{"copy, link", H::copyToDestination, true}, Case{"move, link", H::moveToDestination, true},
                         Case{"copy, other file", H::copyToDestination, false},
                         Case{"move, other file", H::moveToDestination, false}}) {
        Bench b;
        b.settings.set({c.handling, b.destination});
        auto events = b.start();
        const DetectedCapture capture = b.shot("shot.png");
        // A second name keeps the accepted inode in use, so the newcomer cannot get its number.
        ASSERT_EQ(::link(capture.path.c_str(), (b.dir.path() + "/accepted").c_str()), 0) << c.name;
        const std::string secret = b.dir.write("private/id_ed25519", "PRIVATE KEY");
        if (c.throughLink) {
            ASSERT_EQ(::unlink(capture.path.c_str()), 0) << c.name;
            ASSERT_EQ(::symlink(secret.c_str(), capture.path.c_str()), 0) << c.name;
        } else {
            // The same nine bytes as the accepted file, so neither size nor contents tell the two
            // apart. The inode number does.
            const std::string other = b.dir.write("other.png", "PNG bytes");
            // The rename replaces the accepted file in one step, so the path exists throughout and
            // now leads to a different inode.
            ASSERT_EQ(::rename(other.c_str(), capture.path.c_str()), 0) << c.name;
        }
        b.intake->send(IntakeEvent::accepted(capture));

        const auto event = next(events);
        ASSERT_TRUE(event && event->asCaptured()) << c.name;
        EXPECT_EQ(event->asCaptured()->warning, W::copyFailed) << c.name;
        EXPECT_EQ(event->asCaptured()->record.original().path(), capture.path) << c.name;
        // Covers temporary files too: a refused copy must leave nothing at all in the destination.
        EXPECT_TRUE(std::filesystem::is_empty(b.destination)) << c.name;
        EXPECT_TRUE(exists(capture.path)) << c.name;
        EXPECT_EQ(readFile(secret), "PRIVATE KEY") << c.name;
    }
}

TEST(CapturePipeline, AHistoryThatFailsStillGetsTheCaptureReportedAndKeepsAMovedOriginal) {
    struct Case {
        H handling;
        // Keeping and copying leave the original alone anyway, so a failed save adds no warning
        // for them. A move normally removes it, and here it has to say that it did not.
        std::optional<W> warning;
    };
    for (const auto& c : {Case{H::keepInPlace, std::nullopt}, Case{H::copyToDestination, std::nullopt},
                          Case{H::moveToDestination, W::originalNotRemoved}}) {
        Bench b;
        test::LogCapture log;
        b.history->failing = true;
        b.settings.set({c.handling, b.destination});
        auto events = b.start();
        const DetectedCapture capture = b.shot("shot.png");
        b.intake->send(IntakeEvent::accepted(capture));

        const auto event = next(events);
        ASSERT_TRUE(event && event->asCaptured());
        EXPECT_EQ(event->asCaptured()->warning, c.warning) << static_cast<int>(c.handling);
        // The save is attempted once and not repeated.
        EXPECT_EQ(b.history->upserts(), 1);
        EXPECT_EQ(readFile(capture.path), "PNG bytes") << "the original stays while no record names the capture";
        EXPECT_TRUE(loggedAsError(log, "history", "Could not save capture record"));
        if (c.handling == H::moveToDestination) {
            // The copy made for the move is not undone, so the file now exists in both folders.
            EXPECT_EQ(readFile(b.destination + "/shot.png"), "PNG bytes");
            EXPECT_TRUE(loggedAsError(log, "capture", "Moved capture: original kept because its record was not saved"));
        }
    }
}

TEST(CapturePipeline, PassesTheIntakesOtherEventsOnInOrder) {
    Bench b;
    auto events = b.start();
    const std::vector<std::pair<IntakeEvent, PipelineEvent>> table = {
        {IntakeEvent::rejected("/s/a.txt", IntakeRejection::notAnImage),
         PipelineEvent::rejected("/s/a.txt", IntakeRejection::notAnImage)},
        {IntakeEvent::folderUnavailable(), PipelineEvent::folderUnavailable()},
        {IntakeEvent::rejected("/s/b.png", IntakeRejection::alreadyKnown),
         PipelineEvent::rejected("/s/b.png", IntakeRejection::alreadyKnown)},
        {IntakeEvent::permissionDenied(), PipelineEvent::permissionDenied()},
        {IntakeEvent::rejected("/s/c.png", IntakeRejection::incompleteOrCorrupt),
         PipelineEvent::rejected("/s/c.png", IntakeRejection::incompleteOrCorrupt)},
    };
    // All events are sent before the first is read, so the stream has to hold them, and the second
    // loop shows that order is kept across different kinds of event.
    for (const auto& [in, out] : table) b.intake->send(in);
    for (const auto& [in, out] : table) EXPECT_EQ(next(events), out);
    // These events involve no routing, so the settings are not consulted.
    EXPECT_EQ(b.settings.calls(), 0);
}

// ---- runs -----------------------------------------------------------------

TEST(CapturePipeline, StartHandsTheIntakeItsArgumentsAndASecondStartEndsTheFirstStream) {
    Bench b;
    auto first = b.start(Date(123.5));
    auto second = b.start();
    // The first stream ends by itself once the second run starts; its reader needs no separate
    // stop.
    EXPECT_EQ(next(first), std::nullopt);
    const auto starts = b.intake->starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].folder, b.source);
    EXPECT_EQ(starts[0].catchUpSince, Date(123.5));
    EXPECT_EQ(starts[1].catchUpSince, std::nullopt);

    // An event sent after the restart arrives on the second stream.
    b.intake->send(IntakeEvent::folderUnavailable());
    EXPECT_EQ(next(second), PipelineEvent::folderUnavailable());
}

TEST(CapturePipeline, AnIntakeThatCannotStartLeavesThePipelineStopped) {
    Bench b;
    auto old = b.start();
    b.intake->refuseStart = DirectoryScanError::folderMissing;
    auto refused = runUntilDone(b.pipeline->start(b.dir.path() + "/missing", std::nullopt));
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error(), DirectoryScanError::folderMissing);
    // The earlier run is over even though the new one was refused, so a failed start does not fall
    // back to the old folder.
    EXPECT_EQ(next(old), std::nullopt);
}

TEST(CapturePipeline, StopEndsTheStreamAndStopsTheIntake) {
    Bench b;
    auto events = b.start();
    runUntilDone(b.pipeline->stop());
    EXPECT_EQ(next(events), std::nullopt);
    EXPECT_EQ(b.intake->stops(), 1);
    // A rescan after the stop still reaches the intake. The bench's destructor relies on such a
    // call completing on a stopped pipeline.
    runUntilDone(b.pipeline->rescan());
    EXPECT_EQ(b.intake->rescans(), 1);
}

TEST(CapturePipeline, ACaptureRoutedAcrossAStopIsRecordedButNotReportedAndNothingFollows) {
    Bench b;
    b.settings.set({H::moveToDestination, b.destination});
    // Holds back the settings' answer until `open`, which leaves the first capture suspended in
    // the middle of its routing.
    b.settings.gate();
    auto events = b.start();
    const DetectedCapture first = b.shot("first.png");
    b.intake->send(IntakeEvent::accepted(first));
    b.intake->send(IntakeEvent::accepted(b.shot("second.png")));
    // One call means the first capture has been taken and waits at the gate. Stopping before that
    // point would test a capture that was never started.
    ASSERT_TRUE(runUntil([&] { return b.settings.calls() == 1; }));

    // The stop completes while the capture is still waiting, so it does not depend on routing
    // having finished.
    runUntilDone(b.pipeline->stop());
    b.settings.open();
    ASSERT_TRUE(runUntil([&] { return b.history->upserts() == 1; }));
    runUntilDone(b.pipeline->rescan()); // queued behind whatever the pipeline still had to do

    EXPECT_EQ(next(events), std::nullopt);
    EXPECT_EQ(b.settings.calls(), 1) << "the second capture was taken";
    // The routing already begun runs to its end: first.png is moved and recorded at its new place,
    // although nobody is told.
    EXPECT_EQ(b.history->records().at(0).original().path(), b.destination + "/first.png");
    EXPECT_FALSE(exists(first.path)) << "the moved original is still removed";
    EXPECT_TRUE(exists(b.source + "/second.png"));
}

TEST(CapturePipeline, ACaptureRoutedAcrossARestartIsReportedOnTheNewStream) {
    Bench b;
    b.settings.set({H::copyToDestination, b.destination});
    b.settings.gate();
    auto oldRun = b.start();
    const DetectedCapture capture = b.shot("shot.png");
    b.intake->send(IntakeEvent::accepted(capture));
    ASSERT_TRUE(runUntil([&] { return b.settings.calls() == 1; }));

    // Starts a new run while the capture of the old one is still at the gate. The old stream has
    // ended by the time the gate opens, so the new one is where the event must appear.
    auto newRun = b.start();
    EXPECT_EQ(next(oldRun), std::nullopt);
    b.settings.open();
    const auto event = next(newRun);
    ASSERT_TRUE(event && event->asCaptured());
    EXPECT_EQ(event->asCaptured()->record.original().path(), capture.path);
    EXPECT_EQ(event->asCaptured()->record.managedCopy()->path(), b.destination + "/shot.png");
}

TEST(CapturePipeline, ReportsCapturesInTheIntakesOrder) {
    Bench b;
    b.settings.set({H::copyToDestination, b.destination});
    auto events = b.start();
    // Neither sorted nor reversed, so a pipeline that ordered captures by name would fail.
    const std::vector<std::string> names = {"e.png", "a.png", "d.png", "b.png", "c.png"};
    for (const auto& name : names) {
        // Each file has contents of its own, so a copy placed under another capture's name is
        // noticed.
        auto d = b.shot(name, false, "bytes of " + name);
        b.intake->send(IntakeEvent::accepted(d));
    }
    for (const auto& name : names) {
        const auto event = next(events);
        ASSERT_TRUE(event && event->asCaptured());
        const auto& copy = event->asCaptured()->record.managedCopy();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->path(), b.destination + "/" + name);
        EXPECT_EQ(readFile(copy->path()), "bytes of " + name);
    }
    EXPECT_EQ(b.history->records().size(), names.size());
}

} // namespace
} // namespace tavrelo
