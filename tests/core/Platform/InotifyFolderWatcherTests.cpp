/*
 * Runs the inotify watcher against real folders and reads its notices from the stream that events
 * returns. The stream owns the watching: while it lives one inotify descriptor is open, and
 * dropping it closes that descriptor, which the tests see by counting. Moving the folder or its
 * parent gives rootInvalidated with the stream still open, whereas a folder that cannot be watched
 * gives that notice once and then the end.
 */
#include "Platform/InotifyFolderWatcher.h"

#include "support/AsyncTest.h"
#include "support/LogCapture.h"
#include "support/OpenDescriptors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;
using namespace std::chrono_literals;

namespace {

/// Takes notices until one mentions `path` (or the safety net gives up).
std::vector<FolderWatchEvent> takeUntilMentioned(FolderWatching::Notices& notices, const std::string& path) {
    std::vector<FolderWatchEvent> out;
    // One change may arrive spread over several notices, so unrelated ones are collected too. The
    // limit of 100 keeps a steady flow of them from looping for good.
    for (int i = 0; i < 100; ++i) {
        auto notice = test::runUntilDone(notices.next());
        // An empty result means that the stream has ended and nothing more will come.
        if (!notice) break;
        out.push_back(*notice);
        if (std::find(notice->paths.begin(), notice->paths.end(), path) != notice->paths.end()) return out;
    }
    ADD_FAILURE() << "no notice for " << path;
    return out;
}

TEST(InotifyFolderWatcher, NoticesCarryTheResolvedPathOfAFolderReachedThroughALink) {
    test::TempDir dir;
    ::mkdir(dir.file("real").c_str(), 0700);
    ASSERT_EQ(::symlink(dir.file("real").c_str(), dir.file("link").c_str()), 0);
    InotifyFolderWatcher watcher(20ms);
    // Both the link and the trailing slash must be gone from the reported paths.
    auto notices = watcher.events(dir.file("link") + "/");
    dir.write("real/shot.png", "x");
    const auto got = takeUntilMentioned(notices, dir.file("real/shot.png"));
    for (const auto& n : got) {
        EXPECT_EQ(n.kind, FolderWatchEvent::Kind::contentsChanged);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        for (const auto& p : n.paths) EXPECT_EQ(p.rfind(dir.file("real"), 0), 0u) << p;
    }
}

TEST(InotifyFolderWatcher, TheFolderOrItsParentMovedInvalidatesTheRootAndTheStreamStaysOpen) {
    for (const bool moveParent : {false, true}) {
        test::TempDir dir;
        ::mkdir(dir.file("parent").c_str(), 0700);
        ::mkdir(dir.file("parent/shots").c_str(), 0700);
        // Measured first, since the process may hold other inotify descriptors; the checks compare
        // against this number.
        const int before = test::openInotifyDescriptors();
        InotifyFolderWatcher watcher(20ms);
        auto notices = watcher.events(dir.file("parent/shots"));
        if (moveParent)
            ASSERT_EQ(::rename(dir.file("parent").c_str(), dir.file("moved").c_str()), 0);
        else
            ASSERT_EQ(::rename(dir.file("parent/shots").c_str(), dir.file("parent/moved").c_str()), 0);
        auto notice = test::runUntilDone(notices.next());
        ASSERT_TRUE(notice);
        EXPECT_EQ(*notice, FolderWatchEvent::rootInvalidated()) << moveParent;
        // Still watching (the reader and its descriptor are there) until the
        // consumer lets go.
        EXPECT_EQ(test::openInotifyDescriptors(), before + 1);
        { const FolderWatching::Notices dropped = std::move(notices); }
        // The move above handed the stream to a local that died at once. The watcher object is
        // still alive, so it was the stream that held the descriptor.
        EXPECT_EQ(test::openInotifyDescriptors(), before);
    }
}

TEST(InotifyFolderWatcher, DroppingTheStreamStopsTheReaderAndNothingArrivesAfterwards) {
    test::TempDir dir;
    const int before = test::openInotifyDescriptors();
    InotifyFolderWatcher watcher(20ms);
    {
        auto notices = watcher.events(dir.path());
        EXPECT_EQ(test::openInotifyDescriptors(), before + 1);
        dir.write("a.png", "x");
        takeUntilMentioned(notices, dir.file("a.png"));
    }
    // The reader thread was joined when the stream ended: its descriptor is closed.
    EXPECT_EQ(test::openInotifyDescriptors(), before);
}

TEST(InotifyFolderWatcher, AFolderThatCannotBeWatchedGivesOneRootInvalidatedAndTheEnd) {
    test::TempDir dir;
    const int before = test::openInotifyDescriptors();
    InotifyFolderWatcher watcher(20ms);
    // One path does not exist and the other is a regular file; both have to end the same way,
    // without leaving a descriptor open.
    for (const std::string& folder : {dir.file("missing"), dir.write("file", "x")}) {
        auto notices = watcher.events(folder);
        EXPECT_EQ(test::runUntilDone(notices.next()), FolderWatchEvent::rootInvalidated()) << folder;
        EXPECT_EQ(test::runUntilDone(notices.next()), std::nullopt) << folder;
    }
    EXPECT_EQ(test::openInotifyDescriptors(), before);
}

TEST(InotifyFolderWatcher, TheWatchLimitIsLoggedAndReportedAsTheFolderUnavailable) {
    test::TempDir dir;
    test::LogCapture log;
    // Replaces the call that adds a watch. ENOSPC is what inotify_add_watch reports when the
    // user's watch limit is reached, which would be hard to bring about for real.
    InotifyFolderWatcher watcher(20ms, [](int, const char*, std::uint32_t) {
        errno = ENOSPC;
        return -1;
    });
    auto notices = watcher.events(dir.path());
    EXPECT_EQ(test::runUntilDone(notices.next()), FolderWatchEvent::rootInvalidated());
    EXPECT_EQ(test::runUntilDone(notices.next()), std::nullopt);
    ASSERT_EQ(log.messages("capture").size(), 1u);
    EXPECT_NE(log.messages("capture")[0].find("inotify limit"), std::string::npos);
}

TEST(InotifyFolderWatcher, ASlowConsumerGetsTheNewest64NoticesInOrder) {
    auto [sender, notices] = InotifyFolderWatcher::makeNoticeStream();
    // Nothing is read until all 100 are sent, so the buffer overflows and has to drop its oldest
    // entries.
    for (int i = 0; i < 100; ++i) sender.send(FolderWatchEvent::contentsChanged({std::to_string(i)}));
    sender.finish();
    std::vector<std::string> got;
    while (auto n = test::runUntilDone(notices.next())) got.push_back(n->paths.at(0));
    ASSERT_EQ(got.size(), 64u);
    // 100 sent less 64 kept means 0 to 35 are lost: the first one read is 36 and the last is 99.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(got[i], std::to_string(36 + i));
}

} // namespace
