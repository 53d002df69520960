/*
 * Sends intake events to a controller in the test harness and checks what each does to the status,
 * warning, checkpoint, clipboard and test capture. Most event tests begin from the Watching
 * fixture, which leaves a warning and a waiting test capture behind so that both a change and the
 * lack of one can be seen. The retry test starts from refused folders instead and moves time,
 * wakes the machine or mounts a volume. Events are handled asynchronously, so a test waits for a
 * status, a count or a later marker before it checks that something did not happen.
 */
#include "support/CaptureControllerHarness.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace tavrelo {
namespace {

using app::TestCaptureState;
using app::WatcherStatus;
using test::runUntil;
using namespace std::chrono_literals;

/// Watching h.folder, with a test capture waiting and an earlier warning set
/// by a first live capture with no destination for a copy.
struct Watching : test::ControllerHarness {
    // The harness is the base class and so is complete before make() runs here.
    app::CaptureController& controller = make();
    Watching(bool copyToClipboard) {
        watchingPreferences(folder);
        preferences.update([&](AppPreferences& p) {
            p.copyOriginalToClipboard = copyToClipboard;
            // Copying to a destination while none is configured makes the first capture leave the
            // noDestinationConfigured warning.
            p.originalHandling = OriginalHandling::copyToDestination;
        });
        controller.start();
        // ASSERT macros return from the function and cannot be used in a constructor, so a failed
        // setup throws.
        if (!statusIs(WatcherStatus::watching(folder))) throw std::runtime_error("not watching");
        if (!sendShot("first.png") || !runUntil([&] { return captures.size() == 1; }))
            throw std::runtime_error("no first capture");
        // From here on a live capture has nothing to warn about, which lets it clear the earlier
        // warning.
        preferences.update([&](AppPreferences& p) { p.originalHandling = OriginalHandling::keepInPlace; });
        // The first capture's traces are removed, so the tests can count from zero.
        captures.clear();
        capturedFiles.clear();
        clipboard.copiedFiles.clear();
        controller.beginTestCapture();
        // Later than the dates written during setup, so a checkpoint of 2000 can only come from an
        // event sent afterwards.
        nowSeconds = 2000;
    }
};

// A catch-up capture reaches the callback but leaves the checkpoint, the warning, the clipboard
// and the test capture alone. A live one updates them, with the clipboard used only when the
// preference asks for it.
TEST(CaptureWatchingEvents, CatchUpAndLiveCapturesTable) {
    struct Case {
        const char* name;
        bool catchUp;
        bool copyToClipboard;
        bool copyAnswer;
    };
    // The catch-up case has copying switched on and a clipboard that would accept, so an empty
    // clipboard there is due to the catch-up flag alone.
    const Case cases[] = {
        {"catch-up", true, true, true},
        {"live", false, false, true},
        {"live, copied", false, true, true},
        {"live, copy refused", false, true, false},
    };
    for (const Case& c : cases) {
        Watching h(c.copyToClipboard);
        ASSERT_EQ(h.controller.watching().lastWarning(), RoutingWarning::noDestinationConfigured) << c.name;
        const std::optional<Date> checkpointBefore = h.storedCheckpoint(h.folder);
        h.clipboard.acceptFiles = c.copyAnswer;
        // Created after the fixture's own capture, so that a message from the setup is not taken
        // for one from this case.
        test::LogCapture log;
        ASSERT_TRUE(h.sendShot("shot.png", c.catchUp)) << c.name;
        ASSERT_TRUE(runUntil([&] { return h.captures.size() == 1; })) << c.name;
        EXPECT_EQ(h.captures[0].second, c.catchUp) << c.name;
        EXPECT_EQ(h.captures[0].first.original().path(), h.folder + "/shot.png") << c.name;
        EXPECT_EQ(h.capturedFiles[0], std::optional(h.folder + "/shot.png")) << c.name;
        const bool copyLogged = log.contains("capture", "Could not copy capture to clipboard");
        if (c.catchUp) {
            EXPECT_EQ(h.storedCheckpoint(h.folder), checkpointBefore) << c.name;
            EXPECT_EQ(h.controller.watching().lastWarning(), RoutingWarning::noDestinationConfigured) << c.name;
            EXPECT_TRUE(h.clipboard.copiedFiles.empty()) << c.name;
            EXPECT_EQ(h.controller.testCapture(), TestCaptureState::waiting()) << c.name;
            EXPECT_FALSE(copyLogged) << c.name;
        } else {
            EXPECT_EQ(h.storedCheckpoint(h.folder), Date(2000)) << c.name;
            EXPECT_EQ(h.controller.watching().lastWarning(), std::nullopt) << c.name; // none clears
            EXPECT_EQ(h.clipboard.copiedFiles.size(), c.copyToClipboard ? 1u : 0u) << c.name;
            if (c.copyToClipboard) {
                EXPECT_EQ(h.clipboard.copiedFiles[0].toStdString(), h.folder + "/shot.png") << c.name;
            }
            // Logged only when a copy was both wanted and refused; the refused case still counts
            // one copied file above, because the attempt itself is recorded.
            EXPECT_EQ(copyLogged, c.copyToClipboard && !c.copyAnswer) << c.name;
            EXPECT_EQ(h.controller.testCapture(), TestCaptureState::succeeded("shot.png")) << c.name;
        }
    }
}

/// The real provider, counting every look-up of one file (by its path or its bookmark).
class CountingBookmarks final : public BookmarkProvider {
public:
    CountingBookmarks(std::shared_ptr<const BookmarkProvider> real, std::string path)
        : real_(std::move(real)), path_(std::move(path)) {}
    // Mutable because the provider's methods are const, and atomic so that look-ups may come from
    // another thread than the one reading the count.
    mutable std::atomic<int> lookups = 0;

    std::optional<std::string> makeBookmark(const std::string& path, bool withSecurityScope) const override {
        return real_->makeBookmark(path, withSecurityScope);
    }
    std::optional<ResolvedBookmark> resolveBookmark(std::string_view data, bool withoutUI,
                                                    bool withSecurityScope) const override {
        auto resolved = real_->resolveBookmark(data, withoutUI, withSecurityScope);
        // The path is known only after resolving, so the real provider is asked first and a failed
        // look-up is not counted.
        if (resolved && resolved->path == path_) ++lookups;
        return resolved;
    }
    bool exists(const std::string& path) const override {
        if (path == path_) ++lookups;
        return real_->exists(path);
    }

private:
    std::shared_ptr<const BookmarkProvider> real_;
    std::string path_;
};

TEST(CaptureWatchingEvents, ALiveCapturesFileIsLookedUpOnceForTheClipboardAndTheCallback) {
    test::ControllerHarness h;
    const std::string shot = h.folder + "/shot.png";
    const auto counting = std::make_shared<CountingBookmarks>(h.bookmarks, shot);
    // Swapped in before makeStarted() creates the controller, so that look-ups during the capture
    // go through the counter.
    h.bookmarks = counting;
    h.makeStarted();
    h.preferences.update([](AppPreferences& p) { p.copyOriginalToClipboard = true; });
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    ASSERT_TRUE(h.sendShot("shot.png"));
    ASSERT_TRUE(runUntil([&] { return h.captures.size() == 1; }));
    EXPECT_EQ(h.clipboard.copiedFiles, std::vector<QString>{QString::fromStdString(shot)});
    EXPECT_EQ(h.capturedFiles, std::vector<std::optional<std::string>>{shot});
    // Found by the pipeline; the clipboard and the callback take its answer.
    EXPECT_EQ(counting->lookups.load(), 1);
}

TEST(CaptureWatchingEvents, ARejectedFileChangesNothing) {
    Watching h(false);
    ASSERT_TRUE(h.intake->send(IntakeEvent::rejected(h.folder + "/x.png", IntakeRejection::notAnImage)));
    // Once the marker has arrived, the rejection sent before it has been handled. It is a catch-up
    // capture because a live one would clear the warning checked below.
    ASSERT_TRUE(h.sendShot("after.png", true)); // a marker behind it
    ASSERT_TRUE(runUntil([&] { return h.captures.size() == 1; }));
    EXPECT_EQ(h.controller.watching().status(), WatcherStatus::watching(h.folder));
    EXPECT_EQ(h.controller.watching().lastWarning(), RoutingWarning::noDestinationConfigured);
    EXPECT_EQ(h.intake->stops(), 0);
}

TEST(CaptureWatchingEvents, AVanishedFolderStopsAndRetries) {
    Watching h(false);
    // Only the event is sent; the directory stays on disk, which is why the first retry finds it.
    ASSERT_TRUE(h.intake->send(IntakeEvent::folderUnavailable()));
    ASSERT_TRUE(h.statusIs(WatcherStatus::folderUnavailable(h.folder)));
    // A folder lost while watching is no longer active, unlike one refused at the start, which
    // stays active while it is retried.
    EXPECT_EQ(h.controller.watching().activeFolder(), std::nullopt);
    EXPECT_EQ(h.storedCheckpoint(h.folder), Date(2000)); // written as watching stopped
    ASSERT_TRUE(runUntil([&] { return h.intake->stops() == 1; }));
    // The retry sleeps (the test capture's timeout sleeps too).
    EXPECT_EQ(h.sleepClock.sleeping(), 2u);
    h.advance(5s); // the folder is there again
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    EXPECT_EQ(h.intake->starts().size(), 2u);
}

TEST(CaptureWatchingEvents, PermissionDeniedWhileWatchingKeepsThePipelineRunning) {
    Watching h(false);
    ASSERT_TRUE(h.intake->send(IntakeEvent::permissionDenied()));
    ASSERT_TRUE(h.statusIs(WatcherStatus::permissionDenied(h.folder)));
    // A capture that still arrives as live shows that the pipeline survived the permission
    // problem.
    ASSERT_TRUE(h.sendShot("later.png"));
    ASSERT_TRUE(runUntil([&] { return h.captures.size() == 1; }));
    EXPECT_FALSE(h.captures[0].second);
    EXPECT_EQ(h.intake->stops(), 0);
    EXPECT_EQ(h.sleepClock.sleeping(), 1u); // the heartbeat (the capture ended the test); no retry
}

TEST(CaptureWatchingRetry, RetryWakeAndMountTable) {
    // Refused with folderMissing: unavailable, retried every 5 s until a directory is there.
    {
        test::ControllerHarness h;
        auto& controller = h.make();
        // Removed before the start, so that the retries have no directory to find.
        std::filesystem::remove(h.folder);
        h.intake->refuse(DirectoryScanError::folderMissing);
        h.watchingPreferences(h.folder);
        controller.start();
        ASSERT_TRUE(h.statusIs(WatcherStatus::folderUnavailable(h.folder)));
        EXPECT_EQ(controller.watching().activeFolder(), h.folder);
        // The intake would now accept a start, so only the state of the path on disk still holds
        // watching back.
        h.intake->refuse(std::nullopt);
        h.dir.write("shots", "a file, not a folder");
        // The retry must be asleep before time moves, or the 5 s would pass before its deadline
        // was set.
        ASSERT_TRUE(runUntil([&] { return h.sleepClock.sleeping() == 1; }));
        h.advance(5s);
        ASSERT_TRUE(runUntil([&] { return h.sleepClock.sleeping() == 1; })); // sleeps again
        EXPECT_EQ(controller.watching().status(), WatcherStatus::folderUnavailable(h.folder));
        // Still only the refused start: the retry looks for a directory first and does not ask the
        // intake while a plain file is in the way.
        EXPECT_EQ(h.intake->starts().size(), 1u);
        std::filesystem::remove(h.folder);
        std::filesystem::create_directories(h.folder);
        h.advance(5s);
        ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
        EXPECT_EQ(h.intake->starts().size(), 2u);
    }
    // Refused with permissionDenied: no retry pending; wake and mount do nothing.
    {
        test::ControllerHarness h;
        auto& controller = h.makeStarted(DirectoryScanError::permissionDenied);
        ASSERT_TRUE(h.statusIs(WatcherStatus::permissionDenied(h.folder)));
        EXPECT_EQ(h.sleepClock.sleeping(), 0u);
        h.events.wake();
        h.events.mount();
        // The shutdown is waited for before counting, so that a start caused by the wake or the
        // mount would have been recorded.
        test::runUntilDone(controller.shutdown());
        EXPECT_EQ(h.intake->starts().size(), 1u);
    }
    // Unavailable, then a wake or a mount restarts watching at once.
    for (const bool byWake : {true, false}) {
        test::ControllerHarness h;
        // An unreadable folder is treated like a missing one: it also gives folderUnavailable.
        h.makeStarted(DirectoryScanError::unreadable);
        ASSERT_TRUE(h.statusIs(WatcherStatus::folderUnavailable(h.folder)));
        h.intake->refuse(std::nullopt);
        // No clock is advanced here, so the second start can only come from the wake or the mount
        // and not from the 5 s retry.
        if (byWake) h.events.wake();
        else h.events.mount();
        ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder))) << byWake;
        EXPECT_EQ(h.intake->starts().size(), 2u);
    }
    // Watching: a wake rescans once without a restart, a mount does nothing.
    {
        test::ControllerHarness h;
        auto& controller = h.makeStarted();
        ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
        h.events.wake();
        // Awaited before the mount is sent, so that the one rescan is known to be the wake's; the
        // count is checked again after the shutdown to show that the mount added none.
        ASSERT_TRUE(runUntil([&] { return h.intake->rescans() == 1; }));
        h.events.mount();
        test::runUntilDone(controller.shutdown());
        EXPECT_EQ(h.intake->rescans(), 1);
        EXPECT_EQ(h.intake->starts().size(), 1u);
        EXPECT_EQ(h.intake->stops(), 1); // the shutdown's
    }
}

} // namespace
} // namespace tavrelo
