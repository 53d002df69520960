#include "Platform/InotifyWatchSet.h"

#include "support/LogCapture.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrelo;
namespace wf = tavrelo::watchflags;

namespace {

struct Pair {
    std::string path;
    std::uint32_t flags;
    friend bool operator==(const Pair&, const Pair&) = default;
};

/// Reads translated events until one satisfies `until` (kernel events are
/// queued in order, so whatever came before it has arrived) or 5 s pass.
std::vector<Pair> readUntil(InotifyWatchSet& set, const std::function<bool(const Pair&)>& until) {
    std::vector<Pair> seen;
    for (int round = 0; round < 100; ++round) {
        pollfd p{set.fd(), POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        WatchBatch batch;
        set.readEvents(batch);
        for (std::size_t i = 0; i < batch.paths.size(); ++i) {
            seen.push_back({batch.paths[i], batch.flags[i]});
            if (until(seen.back())) return seen;
        }
    }
    ADD_FAILURE() << "expected event did not arrive";
    return seen;
}

std::unique_ptr<InotifyWatchSet> openSet(const std::string& root) {
    auto set = InotifyWatchSet::open(root);
    if (!set) {
        ADD_FAILURE() << "open failed: " << set.error().error;
        return nullptr;
    }
    return std::move(*set);
}

bool hasPath(const std::vector<Pair>& pairs, const std::string& path) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.path == path; });
}

std::function<bool(const Pair&)> pathIs(const std::string& path) {
    return [path](const Pair& p) { return p.path == path; };
}

const auto rootChanged = [](const Pair& p) { return (p.flags & wf::rootChanged) != 0; };

TEST(InotifyWatchSet, EveryWayAFileAppearsGivesAnEventInTheFolder) {
    test::TempDir dir;
    const std::string root = dir.path() + "/shots";
    ::mkdir(root.c_str(), 0700);
    auto set = openSet(root);
    ASSERT_TRUE(set);

    // A plain writer: create, modify, close-write with the name.
    dir.write("shots/plain.png", "abc");
    auto pairs = readUntil(*set, pathIs(root + "/plain.png"));
    EXPECT_TRUE(hasPath(pairs, root + "/plain.png"));

    // QSaveFile creating a new file: an O_TMPFILE linked in, so the close is
    // reported without a name, as a change of the folder itself.
    {
        QSaveFile save(QString::fromStdString(root + "/saved.png"));
        ASSERT_TRUE(save.open(QIODevice::WriteOnly));
        save.write(QByteArray("first"));
        ASSERT_TRUE(save.commit());
    }
    pairs = readUntil(*set, pathIs(root + "/saved.png"));
    // QSaveFile replacing that file: a temporary name moved over it.
    {
        QSaveFile save(QString::fromStdString(root + "/saved.png"));
        ASSERT_TRUE(save.open(QIODevice::WriteOnly));
        save.write(QByteArray("second"));
        ASSERT_TRUE(save.commit());
    }
    pairs = readUntil(*set, pathIs(root + "/saved.png"));
    for (const auto& p : pairs) {
        EXPECT_EQ(p.flags, 0u) << p.path;
        EXPECT_TRUE(p.path == root || p.path.rfind(root + "/", 0) == 0) << p.path;
    }
}

TEST(InotifyWatchSet, ALinkedTemporaryFileIsReportedUnderItsName) {
    // What QSaveFile does for a new file: write an O_TMPFILE, link it in,
    // close. Depending on the kernel the close comes without a name (a change
    // of the folder) or not at all; the link always comes with the name.
    test::TempDir dir;
    auto set = openSet(dir.path());
    ASSERT_TRUE(set);
    const int fd = ::open(dir.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) GTEST_SKIP() << "no O_TMPFILE on this file system";
    ASSERT_EQ(::write(fd, "x", 1), 1);
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    ASSERT_EQ(::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, dir.file("linked.png").c_str(), AT_SYMLINK_FOLLOW), 0);
    ::close(fd);
    dir.write("sentinel", "");
    const auto pairs = readUntil(*set, pathIs(dir.file("sentinel")));
    EXPECT_EQ(pairs.front(), (Pair{dir.file("linked.png"), 0}));
    for (const auto& p : pairs)
        EXPECT_TRUE(p.path == dir.path() || p.path == dir.file("linked.png") || p.path == dir.file("sentinel"))
            << p.path;
}

TEST(InotifyWatchSet, EntriesOfSubfoldersAreNotWatched) {
    test::TempDir dir;
    ::mkdir(dir.file("sub").c_str(), 0700);
    auto set = openSet(dir.path());
    ASSERT_TRUE(set);
    dir.write("sub/deep.png", "x");
    dir.write("sentinel", "");
    const auto pairs = readUntil(*set, pathIs(dir.file("sentinel")));
    EXPECT_FALSE(hasPath(pairs, dir.file("sub/deep.png")));
    EXPECT_EQ(std::count_if(pairs.begin(), pairs.end(),
                            [](const Pair& p) { return p.path.find("/sub") != std::string::npos; }),
              0);
}

struct RootCase {
    const char* name;
    std::function<void(const std::string& base)> act;
};

TEST(InotifyWatchSet, TheFolderOrAnAncestorGoingAwayChangesTheRootOnce) {
    const std::vector<RootCase> cases = {
        {"folder renamed", [](const std::string& b) { ::rename((b + "/a/shots").c_str(), (b + "/a/moved").c_str()); }},
        {"folder removed", [](const std::string& b) { ::rmdir((b + "/a/shots").c_str()); }},
        {"parent renamed", [](const std::string& b) { ::rename((b + "/a").c_str(), (b + "/b").c_str()); }},
        {"parent replaced by a move",
         [](const std::string& b) {
             ::mkdir((b + "/other").c_str(), 0700);
             ::renameat2(AT_FDCWD, (b + "/other").c_str(), AT_FDCWD, (b + "/a").c_str(), RENAME_EXCHANGE);
         }},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        ::mkdir(dir.file("a").c_str(), 0700);
        const std::string root = dir.file("a/shots");
        ::mkdir(root.c_str(), 0700);
        auto set = openSet(root);
        ASSERT_TRUE(set) << c.name;
        c.act(dir.path());
        auto pairs = readUntil(*set, rootChanged);
        ASSERT_FALSE(pairs.empty()) << c.name;
        EXPECT_EQ(pairs.back(), (Pair{root, wf::rootChanged})) << c.name;
        // Spent: the folder is no longer at the watched path, so nothing more
        // is reported for it.
        dir.write("a/shots/late.png", "x");
        dir.write("b/shots/late.png", "x");
        dir.write("a/moved/late.png", "x");
        pollfd p{set->fd(), POLLIN, 0};
        WatchBatch rest;
        if (::poll(&p, 1, 20) > 0) set->readEvents(rest);
        EXPECT_TRUE(rest.empty()) << c.name << ": " << (rest.empty() ? "" : rest.paths.front());
    }
}

TEST(InotifyWatchSet, UnmountingTheFoldersVolumeChangesTheRoot) {
    test::TempDir dir;
    ::mkdir(dir.file("mnt").c_str(), 0700);
    ::mkdir(dir.file("other").c_str(), 0700);
    const int result = test::inPrivateMountNamespace([&] {
        if (::mount("tmpfs", dir.file("mnt").c_str(), "tmpfs", 0, "size=1m") != 0) return test::kNoPrivateMounts;
        if (::mount("tmpfs", dir.file("other").c_str(), "tmpfs", 0, "size=1m") != 0) return test::kNoPrivateMounts;
        const std::string root = dir.file("mnt/shots");
        ::mkdir(root.c_str(), 0700);
        auto set = InotifyWatchSet::open(root);
        if (!set) return 1;
        // An unrelated volume going away is not ours.
        if (::umount2(dir.file("other").c_str(), MNT_DETACH) != 0) return 2;
        if (::umount2(dir.file("mnt").c_str(), MNT_DETACH) != 0) return 3;
        const auto pairs = readUntil(**set, rootChanged);
        if (pairs.empty() || pairs.back() != Pair{root, wf::rootChanged}) return 4;
        return 0;
    });
    // The suite runs as root, where a private mount namespace can always be had;
    // without one this test proves nothing, so it fails (the injected unmount
    // below covers the translation on any machine).
    ASSERT_NE(result, -1) << "no private mount namespace here";
    EXPECT_EQ(result, 0);
}

/// Hands the set the events in `pending` (once set), as the kernel would have
/// queued them, ahead of whatever the real instance has.
InotifyWatchSet::ReadEvents queuedFirst(std::shared_ptr<std::vector<char>> pending) {
    return [pending](int fd, void* buffer, size_t count) -> ssize_t {
        if (pending->empty()) return ::read(fd, buffer, count);
        const std::size_t n = std::min(count, pending->size());
        std::memcpy(buffer, pending->data(), n);
        pending->erase(pending->begin(), pending->begin() + static_cast<std::ptrdiff_t>(n));
        return static_cast<ssize_t>(n);
    };
}

std::vector<char> kernelEvents(const std::vector<std::pair<int, std::uint32_t>>& events) {
    std::vector<char> bytes;
    for (const auto& [wd, mask] : events) {
        inotify_event e{};
        e.wd = wd;
        e.mask = mask;
        const char* raw = reinterpret_cast<const char*>(&e);
        bytes.insert(bytes.end(), raw, raw + sizeof e);
    }
    return bytes;
}

TEST(InotifyWatchSet, AnInjectedQueueOverflowOrUnmountIsTranslated) {
    struct Case {
        const char* name;
        std::function<std::vector<std::pair<int, std::uint32_t>>(int rootWd)> events;
        std::vector<std::uint32_t> flags;
    };
    const std::vector<Case> cases = {
        {"overflow",
         [](int) {
             return std::vector<std::pair<int, std::uint32_t>>{{-1, IN_Q_OVERFLOW}};
         },
         {wf::kernelDropped}},
        // The kernel's unmount: IN_UNMOUNT then IN_IGNORED on every watch of the volume.
        {"unmount",
         [](int rootWd) {
             return std::vector<std::pair<int, std::uint32_t>>{{rootWd, IN_UNMOUNT}, {rootWd, IN_IGNORED}};
         },
         {wf::rootChanged}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        int rootWd = -1;
        auto recordRoot = [&](int fd, const char* p, std::uint32_t m) {
            const int wd = ::inotify_add_watch(fd, p, m);
            if (dir.path() == p) rootWd = wd;
            return wd;
        };
        auto events = std::make_shared<std::vector<char>>();
        auto set = InotifyWatchSet::open(dir.path(), recordRoot, queuedFirst(events));
        ASSERT_TRUE(set) << c.name;
        ASSERT_GE(rootWd, 0) << c.name;
        *events = kernelEvents(c.events(rootWd));
        WatchBatch batch;
        (*set)->readEvents(batch);
        EXPECT_EQ(batch.paths, std::vector<std::string>(c.flags.size(), dir.path())) << c.name;
        EXPECT_EQ(batch.flags, c.flags) << c.name;
        if (c.flags.front() == wf::rootChanged) {
            // Spent: whatever happens in the folder afterwards is not reported.
            dir.write("after", "x");
            WatchBatch later;
            (*set)->readEvents(later);
            EXPECT_TRUE(later.empty()) << c.name;
        }
    }
}

TEST(InotifyWatchSet, UnrelatedChangesInAncestorsAreIgnored) {
    test::TempDir dir;
    const std::string root = dir.file("shots");
    ::mkdir(root.c_str(), 0700);
    auto set = openSet(root);
    ASSERT_TRUE(set);
    dir.write("neighbour", "x");
    ::rename(dir.file("neighbour").c_str(), dir.file("neighbour2").c_str());
    ::unlink(dir.file("neighbour2").c_str());
    ::mkdir(dir.file("shots-other").c_str(), 0700);
    ::rmdir(dir.file("shots-other").c_str());
    dir.write("shots/sentinel", "");
    const auto pairs = readUntil(*set, pathIs(root + "/sentinel"));
    for (const auto& p : pairs) EXPECT_EQ(p.flags, 0u) << p.path;
    EXPECT_EQ(pairs.size(), static_cast<std::size_t>(std::count_if(pairs.begin(), pairs.end(), [&](const Pair& p) {
                  return p.path == root + "/sentinel";
              })));
}

TEST(InotifyWatchSet, AKernelQueueOverflowAsksForARescan) {
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long limit = 0;
    limitFile >> limit;
    // A few seconds of calls at most. Debian's limit is 16384; a machine set far
    // higher fails here rather than passing unproven (the injected overflow
    // above covers the translation anywhere).
    ASSERT_TRUE(limit > 0 && limit <= 4000000) << "queue limit " << limit;
    test::TempDir dir;
    auto set = openSet(dir.path());
    ASSERT_TRUE(set);
    const int a = ::open(dir.write("a", "").c_str(), O_RDONLY);
    const int b = ::open(dir.write("b", "").c_str(), O_RDONLY);
    // Alternate between two files: the kernel merges only identical
    // consecutive events.
    for (long i = 0; i <= limit; ++i) ::futimens(i % 2 ? a : b, nullptr);
    ::close(a);
    ::close(b);
    const auto pairs = readUntil(*set, [](const Pair& p) { return p.flags != 0; });
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs.back().flags, wf::kernelDropped);
}

TEST(InotifyWatchSet, StartFailures) {
    test::TempDir dir;
    test::LogCapture log;
    auto missing = InotifyWatchSet::open(dir.file("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().error, ENOENT);
    EXPECT_FALSE(missing.error().watchLimit);

    auto notAFolder = InotifyWatchSet::open(dir.write("file", "x"));
    ASSERT_FALSE(notAFolder);
    EXPECT_EQ(notAFolder.error().error, ENOTDIR);
    EXPECT_TRUE(log.lines().empty());

    // The watch limit, on the folder or on an ancestor, is logged.
    for (int failAt : {0, 1}) {
        log.clear();
        int calls = 0;
        auto limited = InotifyWatchSet::open(dir.path(), [&](int fd, const char* p, std::uint32_t m) {
            if (calls++ == failAt) {
                errno = ENOSPC;
                return -1;
            }
            return ::inotify_add_watch(fd, p, m);
        });
        ASSERT_FALSE(limited);
        EXPECT_TRUE(limited.error().watchLimit);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].category, "capture");
        EXPECT_EQ(log.lines()[0].level, QtCriticalMsg);
        EXPECT_NE(log.lines()[0].message.find("inotify limit"), std::string::npos);
    }
}

TEST(InotifyWatchSet, AnAncestorThatMayNotBeWatchedIsPassedOver) {
    test::TempDir dir;
    auto set = InotifyWatchSet::open(dir.path(), [&](int fd, const char* p, std::uint32_t m) {
        if (std::string(p) != dir.path()) {
            errno = EACCES;
            return -1;
        }
        return ::inotify_add_watch(fd, p, m);
    });
    ASSERT_TRUE(set);
    dir.write("a.png", "x");
    EXPECT_TRUE(hasPath(readUntil(**set, pathIs(dir.file("a.png"))), dir.file("a.png")));
}

TEST(InotifyWatchSet, ClosesItsDescriptor) {
    test::TempDir dir;
    int fd = -1;
    {
        auto set = openSet(dir.path());
        ASSERT_TRUE(set);
        fd = set->fd();
        EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC);
    }
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
