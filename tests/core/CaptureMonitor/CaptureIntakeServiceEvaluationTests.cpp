// One file's evaluation: polling until stable, validation, the duplicate test.
#include "IntakeHarness.h"

#include "CaptureMonitor/ImageFileValidator.h"
#include "ImageFixtures.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;
using namespace tavrelo::test;
using namespace std::chrono_literals;
using Kind = IntakeEvent::Kind;

namespace {

void append(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

TEST(CaptureIntakeEvaluation, ACompleteScreenshotIsAcceptedAfterOneStablePoll) {
    IntakeHarness h;
    EventLog events = h.start();
    const std::string path = h.write("shot.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    const Date before = Date::now();
    h.poll(0);
    ASSERT_TRUE(events.waitFor(1));
    const IntakeEvent e = events.events()[0];
    ASSERT_EQ(e.kind, Kind::accepted);
    const auto snap = DirectoryScanner::snapshot(path);
    ASSERT_TRUE(snap);
    EXPECT_EQ(e.capture.path, path);
    EXPECT_EQ(e.capture.fingerprint, snap->fingerprint);
    EXPECT_EQ(e.capture.pixelWidth, 40);
    EXPECT_EQ(e.capture.pixelHeight, 30);
    EXPECT_EQ(e.capture.typeIdentifier, "public.png");
    EXPECT_FALSE(e.capture.isCatchUp);
    EXPECT_GE(e.capture.detectedAt, before);
    EXPECT_EQ(h.history.asked(), 1);

    // Settled: never offered again in this run, even when it changes.
    append(path, "x");
    h.notify();
    h.rescan();
    EXPECT_EQ(h.clock->sleeping(), 0u);
}

TEST(CaptureIntakeEvaluation, AGrowingFileIsAcceptedAtTheFirstPollThatSeesNoChange) {
    IntakeHarness h;
    EventLog events = h.start();
    const std::string& png = smallPng();
    const std::string path = h.write("grow.png", png.substr(0, 100));
    ASSERT_TRUE(h.waitSleeping(1));
    append(path, png.substr(100, 100));
    h.poll(1); // changed
    append(path, png.substr(200));
    h.poll(1); // changed again, now complete
    EXPECT_EQ(events.size(), 0u);
    h.poll(0); // the same as the previous poll: stable
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.events()[0].kind, Kind::accepted);
    EXPECT_EQ(events.events()[0].capture.fingerprint.fileSize, static_cast<std::int64_t>(png.size()));
}

TEST(CaptureIntakeEvaluation, AHalfWrittenImageThatPausesIsPolledAgainUntilComplete) {
    struct Case {
        const char* name;
        std::string image;
        std::size_t firstPart;
        const char* type;
    };
    const std::string& png = smallPng();
    const std::string tiff = encodedImage(".tif", 40, 30);
    const std::string webp = encodedImage(".webp", 40, 30);
    const std::vector<Case> cases = {
        {"PNG paused half-way", png, png.size() / 2, "public.png"},
        {"PNG paused inside its header", png, 20, "public.png"},
        {"TIFF paused half-way", tiff, tiff.size() / 2, "public.tiff"},
        {"WebP paused half-way", webp, webp.size() / 2, "org.webmproject.webp"},
    };
    for (const auto& c : cases) {
        IntakeHarness h;
        EventLog events = h.start();
        const std::string path = h.write("halves.img", c.image.substr(0, c.firstPart));
        ASSERT_TRUE(h.waitSleeping(1)) << c.name;
        h.poll(1); // stable but incomplete: poll again
        h.poll(1);
        EXPECT_EQ(events.size(), 0u) << c.name;
        append(path, c.image.substr(c.firstPart));
        h.poll(1); // changed
        h.poll(0);
        ASSERT_TRUE(events.waitFor(1)) << c.name;
        EXPECT_EQ(events.events()[0].kind, Kind::accepted) << c.name;
        EXPECT_EQ(events.events()[0].capture.typeIdentifier, c.type) << c.name;
    }
}

struct GiveUpCase {
    const char* name;
    std::string bytes;
    bool keepsGrowing;
};

TEST(CaptureIntakeEvaluation, FilesThatNeverSettleAreRejectedAtTheFirstPollAfterTheDeadline) {
    const std::string& png = smallPng();
    const std::vector<GiveUpCase> cases = {
        {"empty", "", false},
        {"never stops changing", png.substr(0, 50), true},
        {"stays truncated", png.substr(0, png.size() - 20), false},
    };
    for (const auto& c : cases) {
        IntakeHarness h({350ms, 1s});
        EventLog events = h.start();
        const std::string path = h.write("f.png", c.bytes);
        ASSERT_TRUE(h.waitSleeping(1)) << c.name;
        for (int i = 0; i < 2; ++i) { // at 350 and 700 ms
            if (c.keepsGrowing) append(path, "x");
            h.poll(1);
        }
        EXPECT_EQ(events.size(), 0u) << c.name;
        if (c.keepsGrowing) append(path, "x");
        h.poll(0); // at 1050 ms
        ASSERT_TRUE(events.waitFor(1)) << c.name;
        EXPECT_EQ(events.events()[0], IntakeEvent::rejected(path, IntakeRejection::incompleteOrCorrupt)) << c.name;
    }
}

TEST(CaptureIntakeEvaluation, StableFilesAreJudgedByContent) {
    struct Case {
        const char* name;
        std::string bytes;
        bool known;
        IntakeEvent::Kind kind;
        IntakeRejection reason;
    };
    const std::vector<Case> cases = {
        {"text named like an image", "hello, not a picture", false, Kind::rejected, IntakeRejection::notAnImage},
        {"already in the history", smallPng(), true, Kind::rejected, IntakeRejection::alreadyKnown},
        {"a JPEG", encodedImage(".jpg", 40, 30), false, Kind::accepted, IntakeRejection::notAnImage},
    };
    for (const auto& c : cases) {
        IntakeHarness h;
        EventLog events = h.start();
        const std::string path = h.dir.write("file.png", c.bytes);
        if (c.known) h.history.add(DirectoryScanner::snapshot(path)->fingerprint);
        h.notify();
        ASSERT_TRUE(h.waitSleeping(1)) << c.name;
        h.poll(0);
        ASSERT_TRUE(events.waitFor(1)) << c.name;
        const auto e = events.events()[0];
        EXPECT_EQ(e.kind, c.kind) << c.name;
        if (c.kind == Kind::rejected)
            EXPECT_EQ(e, IntakeEvent::rejected(path, c.reason)) << c.name;
        else
            EXPECT_EQ(e.capture.typeIdentifier, "public.jpeg");
        EXPECT_EQ(h.history.asked(), c.reason == IntakeRejection::notAnImage && c.kind == Kind::rejected ? 0 : 1)
            << c.name;
    }
}

// A verdict of "unreadable" waits like "incomplete": the file is polled again
// until it reads, or given up as incomplete once the wait is over.
TEST(CaptureIntakeEvaluation, AnUnreadableFileIsPolledAgainUntilTheDeadline) {
    for (const bool readsLater : {true, false}) {
        IntakeHarness h({350ms, 1s});
        h.validator->script([readsLater](int call, const std::string& path) {
            return readsLater && call == 3 ? ImageFileValidator::validate(path) : ImageValidation::unreadable();
        });
        EventLog events = h.start();
        const std::string path = h.write("shot.png", smallPng());
        ASSERT_TRUE(h.waitSleeping(1)) << readsLater;
        h.poll(1); // 350 ms
        h.poll(1); // 700 ms
        EXPECT_EQ(events.size(), 0u) << readsLater;
        h.poll(0); // 1050 ms
        ASSERT_TRUE(events.waitFor(1)) << readsLater;
        EXPECT_EQ(h.validator->calls(), 3) << readsLater;
        if (readsLater)
            EXPECT_EQ(events.events()[0].kind, Kind::accepted);
        else
            EXPECT_EQ(events.events()[0], IntakeEvent::rejected(path, IntakeRejection::incompleteOrCorrupt));
    }
}

/// Gives the file another modification date, keeping its content.
void touch(const std::string& path, int secondsLater) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += secondsLater;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A file that changes while it is being validated is polled again; only the
// file as confirmed after validation is accepted.
TEST(CaptureIntakeEvaluation, AFileChangedDuringValidationIsPolledAgain) {
    IntakeHarness h;
    h.validator->script([](int call, const std::string& path) {
        if (call == 1) touch(path, 5);
        return ImageFileValidator::validate(path);
    });
    EventLog events = h.start();
    const std::string path = h.write("shot.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    h.poll(1); // stable and valid, but changed meanwhile
    h.poll(1); // differs from the poll before: not stable
    EXPECT_EQ(events.size(), 0u);
    h.poll(0);
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(h.validator->calls(), 2);
    ASSERT_EQ(events.events()[0].kind, Kind::accepted);
    EXPECT_EQ(events.events()[0].capture.fingerprint, DirectoryScanner::snapshot(path)->fingerprint);
    EXPECT_EQ(h.history.asked(), 1);
}

// The deadline is looked at only when a poll finds the file unsettled, not
// when the file changed during a validation that found it valid.
TEST(CaptureIntakeEvaluation, AChangeDuringValidationPastTheDeadlineIsNotTheEndOfTheWait) {
    IntakeHarness h({350ms, 1s});
    h.validator->script([](int call, const std::string& path) {
        if (call < 3) return ImageValidation::incomplete();
        touch(path, 5);
        return ImageFileValidator::validate(path);
    });
    EventLog events = h.start();
    const std::string path = h.write("shot.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    h.poll(1); // 350 ms
    h.poll(1); // 700 ms
    h.poll(1); // 1050 ms, past the deadline: valid, changed meanwhile, polled again
    EXPECT_EQ(events.size(), 0u);
    h.poll(0); // 1400 ms: not stable, and past the deadline
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.events()[0], IntakeEvent::rejected(path, IntakeRejection::incompleteOrCorrupt));
    EXPECT_EQ(h.history.asked(), 0);
}

TEST(CaptureIntakeEvaluation, AFileRenamedDuringEvaluationIsReportedOnceUnderItsNewName) {
    IntakeHarness h;
    EventLog events = h.start();
    h.write("draft.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    ASSERT_EQ(::rename(h.dir.file("draft.png").c_str(), h.dir.file("final.png").c_str()), 0);
    h.poll(1); // the old name is gone: the listing finds the file under the new one
    h.notify();
    h.poll(0);
    ASSERT_TRUE(events.waitFor(1));
    h.rescan();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.events()[0].kind, Kind::accepted);
    EXPECT_EQ(events.events()[0].capture.path, h.dir.file("final.png"));
}

TEST(CaptureIntakeEvaluation, AFileDeletedAndWrittenAgainAfterItWasReportedIsReportedAgain) {
    IntakeHarness h;
    EventLog events = h.start();
    const std::string path = h.write("shot.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    h.poll(0);
    ASSERT_TRUE(events.waitFor(1));

    // Keep the old inode alive so the new file cannot reuse its number.
    ASSERT_EQ(::link(path.c_str(), h.dir.file(".old").c_str()), 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    h.write("shot.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    h.poll(0);
    ASSERT_TRUE(events.waitFor(2));
    EXPECT_EQ(events.events()[1].kind, Kind::accepted);
    EXPECT_NE(events.events()[1].capture.fingerprint.fileNumber, events.events()[0].capture.fingerprint.fileNumber);
}

TEST(CaptureIntakeEvaluation, ManyNoticesForOneFileStartOneEvaluation) {
    IntakeHarness h;
    EventLog events = h.start();
    h.write("shot.png", smallPng());
    for (int i = 0; i < 5; ++i) h.notify();
    h.rescan();
    ASSERT_TRUE(h.waitSleeping(1));
    h.rescan();
    EXPECT_EQ(h.clock->sleeping(), 1u);
    h.poll(0);
    ASSERT_TRUE(events.waitFor(1));
    h.rescan();
    EXPECT_EQ(events.size(), 1u);
}

/// Validations that wait until the test lets their file go, then give the real
/// verdict. Shared with the validator, whose calls may outlive a test's scope.
class HeldValidations {
public:
    static std::shared_ptr<HeldValidations> install(IntakeHarness& h) {
        auto held = std::make_shared<HeldValidations>();
        h.validator->script([held](int, const std::string& path) { return held->pass(path); });
        return held;
    }

    void release(const std::string& path) {
        std::lock_guard lock(mutex_);
        released_.insert(path);
        changed_.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(mutex_);
        all_ = true;
        changed_.notify_all();
    }
    /// The files whose validation began, in the order they began.
    std::vector<std::string> started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::size_t holding() const {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    std::size_t mostAtOnce() const {
        std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }
    std::size_t finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    /// Runs the test's event loop until `n` validations are held at once.
    bool waitHolding(std::size_t n) const {
        return runUntil([&] { return holding() == n; });
    }

private:
    ImageValidation pass(const std::string& path) {
        {
            std::unique_lock lock(mutex_);
            started_.push_back(path);
            mostAtOnce_ = std::max(mostAtOnce_, ++holding_);
            changed_.wait(lock, [&] { return all_ || released_.contains(path); });
            --holding_;
        }
        const ImageValidation verdict = ImageFileValidator::validate(path);
        std::lock_guard lock(mutex_);
        ++finished_;
        return verdict;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> released_;
    bool all_ = false;
    std::vector<std::string> started_;
    std::size_t holding_ = 0;
    std::size_t mostAtOnce_ = 0;
    std::size_t finished_ = 0;
};

// A burst's files are decoded side by side, each into its own outcome, and the
// service answers other requests while they are.
TEST(CaptureIntakeEvaluation, FilesAreValidatedSideBySideAndEachGetsItsOwnOutcome) {
    IntakeHarness h;
    auto held = HeldValidations::install(h);
    EventLog events = h.start();
    const std::string image = h.dir.write("image.png", smallPng());
    const std::string text = h.dir.write("text.png", "hello, not a picture");
    h.notify();
    ASSERT_TRUE(h.waitSleeping(2));
    h.clock->advance(h.configuration.stabilityInterval);
    ASSERT_TRUE(held->waitHolding(2)); // both run before either is let go
    h.rescan();                        // the service is not held up by them

    // Let the one that began last go first.
    const auto order = held->started();
    ASSERT_EQ(order.size(), 2u);
    const std::map<std::string, IntakeEvent::Kind> expected = {{image, Kind::accepted}, {text, Kind::rejected}};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& path = order[1 - i];
        held->release(path);
        ASSERT_TRUE(events.waitFor(i + 1)) << path;
        const IntakeEvent e = events.events()[i];
        EXPECT_EQ(e.kind, expected.at(path)) << path;
        if (path == image) {
            EXPECT_EQ(e.capture.path, image);
            EXPECT_EQ(e.capture.pixelWidth, 40);
            EXPECT_EQ(e.capture.pixelHeight, 30);
        } else {
            EXPECT_EQ(e, IntakeEvent::rejected(text, IntakeRejection::notAnImage));
        }
    }
    EXPECT_EQ(held->mostAtOnce(), 2u);
    EXPECT_EQ(h.history.asked(), 1);
}

// stop() does not wait for the validations under way; what they find later is
// dropped, and a run started meanwhile hears nothing of them.
TEST(CaptureIntakeEvaluation, StopDuringValidationsReturnsAtOnceAndNothingFollows) {
    IntakeHarness h;
    auto held = HeldValidations::install(h);
    EventLog events = h.start();
    const std::string image = h.dir.write("image.png", smallPng());
    h.dir.write("text.png", "hello, not a picture");
    h.notify();
    ASSERT_TRUE(h.waitSleeping(2));
    h.clock->advance(h.configuration.stabilityInterval);
    ASSERT_TRUE(held->waitHolding(2));

    h.stop(); // would time out if it waited for them
    EXPECT_EQ(held->holding(), 2u);
    EXPECT_TRUE(events.waitForEnd());

    EventLog next = h.start(); // both files are present at this start: ignored
    held->releaseAll();
    ASSERT_TRUE(h.waitEvaluationsEnded());
    h.rescan();
    EXPECT_EQ(held->finished(), 2u);
    EXPECT_EQ(events.size(), 0u);
    EXPECT_EQ(next.size(), 0u);
    EXPECT_EQ(h.history.asked(), 0);

    // The new run works as usual.
    h.write("later.png", smallPng());
    ASSERT_TRUE(h.waitSleeping(1));
    h.poll(0);
    ASSERT_TRUE(next.waitFor(1));
    EXPECT_EQ(next.events()[0].kind, Kind::accepted);
    EXPECT_EQ(next.events()[0].capture.path, h.dir.file("later.png"));
}

// A burst larger than the machine's cores is decoded a few files at a time.
TEST(CaptureIntakeEvaluation, NoMoreFilesAreValidatedAtOnceThanThereAreValidationThreads) {
    const auto bound = static_cast<std::size_t>(CaptureIntakeService::validationThreads());
    ASSERT_GE(bound, 2u);
    IntakeHarness h;
    auto held = HeldValidations::install(h);
    EventLog events = h.start();
    const std::size_t files = bound + 2;
    for (std::size_t i = 0; i < files; ++i) h.dir.write("shot " + std::to_string(i) + ".png", smallPng());
    h.notify();
    ASSERT_TRUE(h.waitSleeping(files));
    h.clock->advance(h.configuration.stabilityInterval);
    ASSERT_TRUE(held->waitHolding(bound));

    // One finishes; a waiting one takes its place.
    held->release(held->started()[0]);
    ASSERT_TRUE(events.waitFor(1));
    ASSERT_TRUE(runUntil([&] { return held->started().size() == bound + 1; }));
    EXPECT_EQ(held->mostAtOnce(), bound);

    held->releaseAll();
    ASSERT_TRUE(events.waitFor(files));
    EXPECT_EQ(held->mostAtOnce(), bound);
    for (const auto& e : events.events()) EXPECT_EQ(e.kind, Kind::accepted) << e.capture.path;
}

} // namespace
