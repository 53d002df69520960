/*
 * Runs atomicReplace against real temporary folders and looks at what is left on disk: the
 * target's contents, its permission bits and the names in the folder. Failures are produced in two
 * ways: by handing in a FileCalls table in which one system call is swapped for a failing one, and
 * by real conditions such as a non-empty folder at the target. After a failure the tests check
 * which step the error names and that no additional name stays in the folder.
 */
#include "Files/AtomicReplace.h"

#include "Files/AtomicFileWriter.h"
#include "support/Privileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {
namespace {

using test::readFile;
using test::TempDir;

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask drops
// the file type bits, which lets the result be compared directly with octal literals.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(AtomicReplace, ReplacesTheFileKeepingItsModeAndLeavesNoTemporaryFile) {
    TempDir dir;
    // With longer old contents, a write in place that forgot to truncate would leave a visible
    // tail after "new".
    const std::string path = dir.write("history.json", "old contents, longer than the new ones");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(atomicReplace(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"history.json"}));
}

TEST(AtomicReplace, ModeOfNewFilesAndOfFilesWhoseModeIsNotKept) {
    TempDir dir;
    ASSERT_TRUE(atomicReplace(dir.file("private.json"), "x"));
    EXPECT_EQ(modeOf(dir.file("private.json")), 0600u);

    // The umask belongs to the whole process and shapes the result: 0666 without the bits of 022
    // gives 0644. It is put back before the first assertion, because a failing ASSERT returns from
    // the test at once.
    const mode_t old = ::umask(022);
    auto written = atomicReplace(dir.file("export.png"), "x", ReplaceOptions{0666, true});
    ::umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(modeOf(dir.file("export.png")), 0644u);

    ASSERT_EQ(::chmod(dir.file("export.png").c_str(), 0664), 0);
    // The old mode is 0664, so finding 0600 afterwards shows that the mode came from the options
    // and not from the replaced file.
    ASSERT_TRUE(atomicReplace(dir.file("export.png"), "y", ReplaceOptions{0600, false}));
    EXPECT_EQ(modeOf(dir.file("export.png")), 0600u);
}

TEST(AtomicReplace, ASymbolicLinkIsReplacedNotFollowed) {
    TempDir dir;
    const std::string target = dir.write("elsewhere.json", "theirs");
    ASSERT_EQ(::symlink(target.c_str(), dir.file("link.json").c_str()), 0);
    ASSERT_TRUE(atomicReplace(dir.file("link.json"), "ours"));
    EXPECT_EQ(readFile(target), "theirs");
    EXPECT_EQ(readFile(dir.file("link.json")), "ours");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.file("link.json"))));
}

TEST(AtomicReplace, FailuresLeaveTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* what;
        FileWriteError::Step step;
        int error;
        std::function<void(FileCalls&)> breakCalls;
    };
    const std::vector<Case> cases = {
        {"volume full", FileWriteError::Step::write, ENOSPC,
         [](FileCalls& c) {
             c.write = [](int, const void*, size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         }},
        {"fsync fails", FileWriteError::Step::sync, EIO,
         [](FileCalls& c) {
             c.fsync = [](int) {
                 errno = EIO;
                 return -1;
             };
         }},
        {"close fails", FileWriteError::Step::close, EIO,
         [](FileCalls& c) {
             // Really closes the descriptor before reporting failure; otherwise the test itself
             // would leak it.
             c.close = [](int fd) {
                 ::close(fd);
                 errno = EIO;
                 return -1;
             };
         }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.write("drafts.json", "old");
        // Starts again from the real calls in each round, so one case's broken call does not carry
        // over into the next.
        FileCalls calls = FileCalls::system();
        c.breakCalls(calls);
        auto result = atomicReplace(path, "new", {}, calls);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), (FileWriteError{c.step, c.error})) << c.what;
        EXPECT_FALSE(result.error().message().empty());
        EXPECT_EQ(readFile(path), "old") << c.what;
        EXPECT_EQ(dir.names(), (std::set<std::string>{"drafts.json"})) << c.what;
    }
}

TEST(AtomicReplace, ARefusedRenameRemovesTheTemporaryFile) {
    TempDir dir;
    dir.write("target/inside", "x"); // a non-empty folder cannot be replaced by a file
    auto result = atomicReplace(dir.file("target"), "new");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().step, FileWriteError::Step::rename);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"target"}));
}

TEST(AtomicReplace, AReadOnlyFolderFailsAndKeepsTheFileAsUser) {
    TAVRELO_REQUIRE_UNPRIVILEGED();
    TempDir dir;
    const std::string path = dir.write("settings.json", "old");
    // Mode 0500 allows looking names up but not adding any, so creating the temporary file is what
    // fails. Write permission returns straight after the call, before an assertion can leave the
    // test with a locked folder.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    auto result = atomicReplace(path, "new");
    ::chmod(dir.path().c_str(), 0700);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (FileWriteError{FileWriteError::Step::create, EACCES}));
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(dir.names(), (std::set<std::string>{"settings.json"}));
}

} // namespace
} // namespace tavrelo
