/*
 * Checks the creation, permissions and clean-up of temporary files and folders kept under a root's
 * "Temporary" folder. The tests work on the real file system inside throwaway folders and read
 * modes and link state directly from it. They cover three promises: entries are open to their
 * owner alone, a symbolic link in place of the root or its folder is refused, and a sweep goes by
 * both prefix and age.
 */
#include "Platform/PrivateTemporaryFiles.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

mode_t modeOf(const std::string& path) {
    // Zeroed so that a failed lstat yields mode 0, which matches none of the expected modes. lstat
    // describes a link itself rather than its target.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    // Drops the file type bits and keeps the permission, set-id and sticky bits, so a stray
    // special bit also fails the comparison.
    return info.st_mode & 07777;
}

void age(const std::string& path, int seconds) {
    const time_t then = ::time(nullptr) - seconds;
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    // Without the no-follow flag, ageing a link would change the times of its target and leave the
    // link looking new.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(PrivateTemporaryFiles, FilesAreNewAndPrivateInAPrivateFolder) {
    test::TempDir dir;
    PrivateTemporaryFiles files(dir.file("Tavrelo"));
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        auto file = files.createFile("tavrelo-notification-", ".png");
        ASSERT_TRUE(file);
        EXPECT_EQ(modeOf(*file), 0600u);
        EXPECT_EQ(std::filesystem::path(*file).parent_path(), dir.file("Tavrelo/Temporary"));
        EXPECT_TRUE(std::filesystem::path(*file).filename().string().starts_with("tavrelo-notification-"));
        EXPECT_TRUE(file->ends_with(".png"));
        names.insert(*file);
    }
    // A set drops duplicates, so 20 entries after 20 rounds means no path was handed out twice.
    EXPECT_EQ(names.size(), 20u);
    auto folder = files.createFolder("TavreloDrag-");
    ASSERT_TRUE(folder);
    EXPECT_EQ(modeOf(*folder), 0700u);
    EXPECT_EQ(modeOf(dir.file("Tavrelo")), 0700u);
    EXPECT_EQ(modeOf(dir.file("Tavrelo/Temporary")), 0700u);
}

TEST(PrivateTemporaryFiles, ByDefaultTheyLiveInTheUsersRuntimeFolder) {
    test::TempDir runtime;
    // Has to be set before the default constructor runs below, and lasts for the test's scope.
    test::ScopedEnvironment xdg("XDG_RUNTIME_DIR", runtime.path());
    auto file = PrivateTemporaryFiles().createFile("shot-", ".png");
    ASSERT_TRUE(file);
    EXPECT_EQ(std::filesystem::path(*file).parent_path(), runtime.file("Tavrelo/Temporary"));
}

TEST(PrivateTemporaryFiles, APlantedLinkInsteadOfTheFolderIsRefused) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("Tavrelo"));
    std::filesystem::create_directories(dir.file("elsewhere"));
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("Tavrelo/Temporary"));
    PrivateTemporaryFiles files(dir.file("Tavrelo"));
    EXPECT_FALSE(files.folder());
    EXPECT_FALSE(files.createFile("x-", ".png"));
    // Refusing is not enough: nothing may have been created through the link either.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("elsewhere")));

    // The same trick one level up, where the root itself is the link.
    std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("LinkedRoot"));
    EXPECT_FALSE(PrivateTemporaryFiles(dir.file("LinkedRoot")).createFolder("x-"));
}

TEST(PrivateTemporaryFiles, SweepRemovesOnlyOlderEntriesOfItsPrefix) {
    test::TempDir dir;
    PrivateTemporaryFiles files(dir.file("Tavrelo"));
    const auto oldFile = *files.createFile("drag-", ".png");
    const auto newFile = *files.createFile("drag-", ".png");
    const auto oldOther = *files.createFile("note-", ".png");
    const auto oldFolder = *files.createFolder("drag-");
    const std::string inside = oldFolder + "/shot.png";
    test::TempDir outside;
    const std::string kept = outside.write("keep.png", "keep");
    std::filesystem::create_symlink(outside.path(), *files.folder() + "/drag-link");
    // Sets these four back by 3600 seconds, well past the 10 minute limit of the sweep. newFile is
    // left out and keeps its fresh time.
    for (const auto& path : {oldFile, oldOther, oldFolder, *files.folder() + "/drag-link"}) age(path, 3600);
    // The three are oldFile, oldFolder and drag-link. newFile has the prefix but is too young, and
    // oldOther is old enough but starts with "note-".
    EXPECT_EQ(files.sweep("drag-", std::chrono::minutes(10)), 3);
    EXPECT_FALSE(std::filesystem::exists(oldFile));
    EXPECT_FALSE(std::filesystem::exists(oldFolder));
    EXPECT_TRUE(std::filesystem::exists(newFile));
    EXPECT_TRUE(std::filesystem::exists(oldOther));
    EXPECT_TRUE(std::filesystem::exists(kept)); // the link went, not what it pointed to
}

} // namespace
