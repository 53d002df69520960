/*
 * Runs the reader against real temporary folders and checks what its sink receives, when delivery
 * ends, and that its inotify descriptor is closed. A collector guarded by a mutex takes notices
 * from the reader; the test thread changes files, then blocks until an awaited notice arrives or
 * five seconds pass. A reader is built with a folder, a latency and a sink, then started once and
 * stopped; whatever the sink touches has to outlive it. The tests therefore declare the collector
 * before the reader, so it is destroyed afterwards.
 */
#include "Platform/InotifyWatchReader.h"

#include "support/OpenDescriptors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>

using namespace tavrelo;
using namespace std::chrono_literals;

namespace {

/// Notices handed on by a reader, collected across threads.
class Collected {
public:
    // The returned closure holds a bare `this`, so the collector must stay at its address and live
    // until the reader can no longer deliver.
    InotifyWatchReader::Sink sink() {
        return [this](FolderWatchEvent e) {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(e));
            changed_.notify_all();
        };
    }
    /// Waits until `done` holds for the notices so far (5 s safety net).
    bool waitFor(const std::function<bool(const std::vector<FolderWatchEvent>&)>& done) {
        std::unique_lock lock(mutex_);
        // The predicate runs with the mutex held and gets the vector itself; calling events() from
        // inside it would lock the same mutex again and hang.
        return changed_.wait_for(lock, 5s, [&] { return done(events_); });
    }
    std::vector<FolderWatchEvent> events() const {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, so a test can loop over it while further notices are
        // being appended.
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FolderWatchEvent> events_;
};

// Takes the path by value because callers pass a temporary string, which would be gone by the time
// the predicate runs.
auto mentions(const std::string& path) {
    return [path](const std::vector<FolderWatchEvent>& events) {
        return std::any_of(events.begin(), events.end(), [&](const FolderWatchEvent& e) {
            return std::find(e.paths.begin(), e.paths.end(), path) != e.paths.end();
        });
    };
}

TEST(InotifyWatchReader, ReportsFilesDirectlyInsideButNotDeeper) {
    test::TempDir dir;
    ::mkdir(dir.file("sub").c_str(), 0700);
    Collected got;
    InotifyWatchReader reader(dir.path(), 20ms, got.sink());
    ASSERT_TRUE(reader.start());
    // The deeper file is written first: once shot.png has been reported, a notice about
    // sub/deep.png would have had its chance to show up.
    dir.write("sub/deep.png", "x");
    dir.write("shot.png", "x");
    ASSERT_TRUE(got.waitFor(mentions(dir.file("shot.png"))));
    for (const auto& e : got.events()) {
        EXPECT_EQ(e.kind, FolderWatchEvent::Kind::contentsChanged);
        // The folder's own path is accepted too, since a change may be reported for the folder as
        // a whole rather than for an entry.
        for (const auto& p : e.paths) EXPECT_TRUE(p == dir.path() || p == dir.file("shot.png")) << p;
    }
}

TEST(InotifyWatchReader, TheFolderGoingAwayIsReportedOnceAndTheReaderStaysUp) {
    test::TempDir dir;
    const std::string root = dir.file("shots");
    ::mkdir(root.c_str(), 0700);
    Collected got;
    InotifyWatchReader reader(root, 20ms, got.sink());
    ASSERT_TRUE(reader.start());
    ASSERT_EQ(::rename(root.c_str(), dir.file("elsewhere").c_str()), 0);
    const auto invalidated = [](const std::vector<FolderWatchEvent>& events) {
        return !events.empty() && events.back() == FolderWatchEvent::rootInvalidated();
    };
    ASSERT_TRUE(got.waitFor(invalidated));
    ::mkdir(root.c_str(), 0700);
    // One file goes into a new folder at the old path and one into the moved folder; neither may
    // produce a notice after the invalidation.
    dir.write("shots/new.png", "x");
    dir.write("elsewhere/new.png", "x");
    reader.stop();
    const auto events = got.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), FolderWatchEvent::rootInvalidated()), 1);
    EXPECT_EQ(events.back(), FolderWatchEvent::rootInvalidated());
}

TEST(InotifyWatchReader, StoppingEndsTheThreadAndClosesTheDescriptor) {
    test::TempDir dir;
    // Counts are compared with this starting value, so inotify descriptors already open in the
    // process do not matter.
    const int before = test::openInotifyDescriptors();
    Collected got;
    {
        InotifyWatchReader reader(dir.path(), 20ms, got.sink());
        ASSERT_TRUE(reader.start());
        EXPECT_EQ(test::openInotifyDescriptors(), before + 1);
        dir.write("a.png", "x");
        ASSERT_TRUE(got.waitFor(mentions(dir.file("a.png"))));
        reader.stop(); // joins the thread
        EXPECT_EQ(test::openInotifyDescriptors(), before);
        const std::size_t count = got.events().size();
        dir.write("b.png", "x");
        reader.stop(); // a second stop does nothing
        EXPECT_EQ(got.events().size(), count);
        EXPECT_FALSE(reader.start()) << "a reader is never restarted";
    }
    EXPECT_EQ(test::openInotifyDescriptors(), before);
}

TEST(InotifyWatchReader, ASinkMayStopItsOwnReader) {
    test::TempDir dir;
    std::mutex mutex;
    std::condition_variable done;
    int delivered = 0;
    std::unique_ptr<InotifyWatchReader> reader;
    // stop() is called from inside a delivery, so it must return without waiting for that delivery
    // to finish. The short latency gives b.png and c.png a quick way to raise the count if the
    // reader were still running.
    reader = std::make_unique<InotifyWatchReader>(dir.path(), 1ms, [&](FolderWatchEvent) {
        std::lock_guard lock(mutex);
        ++delivered;
        reader->stop();
        done.notify_all();
    });
    ASSERT_TRUE(reader->start());
    dir.write("a.png", "x");
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, 5s, [&] { return delivered > 0; }));
    // Released before reset(): the sink takes this mutex, so destroying the reader while holding
    // it could wait on a delivery that cannot proceed.
    lock.unlock();
    dir.write("b.png", "x");
    dir.write("c.png", "x");
    reader.reset();
    EXPECT_EQ(delivered, 1);
}

TEST(InotifyWatchReader, StartFailsWhenTheFolderCannotBeWatched) {
    test::TempDir dir;
    Collected got;
    InotifyWatchReader missing(dir.file("missing"), 20ms, got.sink());
    EXPECT_FALSE(missing.start());
    // Stands in for inotify_add_watch and fails as the kernel does when the user's watch limit is
    // reached: -1 with errno set to ENOSPC.
    InotifyWatchReader limited(dir.path(), 20ms, got.sink(), [](int, const char*, std::uint32_t) {
        errno = ENOSPC;
        return -1;
    });
    EXPECT_FALSE(limited.start());
    EXPECT_TRUE(got.events().empty());
}

} // namespace
