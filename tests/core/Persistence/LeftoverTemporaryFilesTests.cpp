/*
 * Fills one temporary folder with a table of entries, most of them a near miss of a removable
 * leftover, runs removeLeftoverTemporaryFiles over it with a five-minute limit, and compares the
 * returned count and the folder with the table. To go, an entry needs the full name pattern with a
 * UUID, a regular file, our ownership and an age past the limit.
 */
#include "Persistence/LeftoverTemporaryFiles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;
using test::TempDir;

namespace {

constexpr const char* kUuid = "0A0B0C0D-0E0F-4011-8213-141516171819";

void lastWritten(const std::string& path, std::time_t when) {
    // UTIME_OMIT leaves the access time alone. AT_SYMLINK_NOFOLLOW below dates a link itself, not
    // its target.
    const timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(LeftoverTemporaryFiles, OnlyOurOldRegularTemporaryFilesGo) {
    TempDir dir;
    const std::time_t now = std::time(nullptr);
    // Ten minutes is past the five-minute limit used below; the case at four minutes is not.
    const std::time_t old = now - 10 * 60;
    const std::string ours = std::string(".tavrelo-") + kUuid + ".tmp";
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> make;
        bool removed;
    };
    auto file = [&](std::time_t when) {
        // The time is captured by value because the outer parameter is gone when make runs later.
        return [&dir, when](const std::string& path) {
            dir.write(std::filesystem::path(path).lexically_relative(dir.path()).string(), "bytes");
            lastWritten(path, when);
        };
    };
    const std::string target = dir.write("target", "not ours to remove");
    // The target is old as well, so following the link and deleting what it points to would show
    // up at the end.
    lastWritten(target, old);
    std::vector<Case> cases = {
        {ours, file(old), true},
        {".tavrelo-1A0B0C0D-0E0F-4011-8213-141516171819.tmp", file(now - 4 * 60), false}, // a write may still run
        {".tavrelo-2a0b0c0d-0e0f-4011-8213-141516171819.tmp", file(old), true},           // a UUID in lower case
        {".tavrelo-2A0B0C0D-0E0F-4011-8213-141516171819.tmp", file(now + 3600), false},   // written "in the future"
        {".tavrelo-notauuid.tmp", file(old), false},
        {".tavrelo-3A0B0C0D-0E0F-4011-8213-141516171819.tmp.keep", file(old), false},
        {"history.json", file(old), false},
        {".tavrelo-4A0B0C0D-0E0F-4011-8213-141516171819.tmp",
         [&](const std::string& path) {
             ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
             // With the link itself old, its age cannot be what saves it; only its file type can.
             lastWritten(path, old);
         },
         false},
        {".tavrelo-5A0B0C0D-0E0F-4011-8213-141516171819.tmp",
         [&](const std::string& path) {
             ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
             lastWritten(path, old);
         },
         false},
    };
    // Another user's file (only root can make one; CI runs as root).
    if (::geteuid() == 0)
        cases.push_back({".tavrelo-6A0B0C0D-0E0F-4011-8213-141516171819.tmp",
                         [&](const std::string& path) {
                             file(old)(path);
                             ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
                         },
                         false});
    for (const auto& c : cases) c.make(dir.file(c.name));
    // A sub-folder is another store's business.
    file(old)(dir.file(std::string("Drafts/") + ours));

    // Summing the flags keeps the expected count in step with the table, also when the case for
    // root is added.
    int expected = 0;
    for (const auto& c : cases) expected += c.removed;
    // Passing the same now that dated the files keeps the ages exact however long the setup took.
    EXPECT_EQ(removeLeftoverTemporaryFiles(dir.path(), std::chrono::minutes(5), now), expected);
    for (const auto& c : cases) {
        struct stat st {};
        // lstat looks at the link itself, so a removed link is not mistaken for one that still has
        // a target.
        EXPECT_EQ(::lstat(dir.file(c.name).c_str(), &st) != 0, c.removed) << c.name;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("Drafts/") + ours)));
    EXPECT_EQ(test::readFile(target), "not ours to remove");
    EXPECT_EQ(removeLeftoverTemporaryFiles(dir.file("missing")), 0);
}

} // namespace
