/*
 * Checks how folders are listed and single files are described, using real files, links and
 * mounts. `scan` gives the visible regular files of a folder or a typed error, and `snapshot`
 * describes one file by path, fingerprint and birth time. The identity derived from a snapshot is
 * tested as a formatted string and also through `identityFaultIn`, which puts one file through a
 * rename, a rewrite and a replacement. Two tests share that function, one on the ordinary test
 * folder and one in a private mount.
 */
#include "CaptureMonitor/DirectoryScanner.h"

#include "support/LogCapture.h"
#include "support/MountNamespace.h"
#include "support/Privileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;

namespace {

// Reduces snapshots to file names and sorts them, because a directory is listed in no particular
// order. Expected lists therefore have to be written in sorted order.
std::vector<std::string> names(const std::vector<FileSnapshot>& snaps) {
    std::vector<std::string> out;
    for (const auto& s : snaps) out.push_back(s.path.substr(s.path.rfind('/') + 1));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DirectoryScanner, ListsOnlyVisibleRegularFilesDirectlyInside) {
    test::TempDir dir;
    dir.write("shot.png", "png bytes");
    // An empty file is listed like any other; the scanner does not judge contents.
    dir.write("empty.png", "");
    dir.write(".DS_Store", "x");
    dir.write(".tavrelo-0F8FAD5B-D9CB-469F-A165-70867728950E.tmp", "x");
    dir.write("sub/deep.png", "x");
    // The link leads to a regular file and is still left out, so entries are judged by what they
    // are themselves and not by their target.
    ASSERT_EQ(::symlink(dir.file("shot.png").c_str(), dir.file("link.png").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("sub").c_str(), dir.file("linkdir").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
    // The bytes 0xFF and 0xFE cannot occur in UTF-8, so this name is invalid whatever surrounds
    // them.
    dir.write("bad-\xff\xfe.png", "x");

    // Set up before the first scan, since that is when the invalid name is noted.
    test::LogCapture log;
    auto listed = DirectoryScanner::scan(dir.path());
    ASSERT_TRUE(listed);
    EXPECT_EQ(names(*listed), (std::vector<std::string>{"empty.png", "shot.png"}));
    for (const auto& s : *listed) {
        // The comparison includes the slash after the folder, so paths are built on the folder as
        // given.
        EXPECT_EQ(s.path.substr(0, dir.path().size() + 1), dir.path() + "/");
        // "png bytes" is nine bytes long; the other listed file is empty.
        EXPECT_EQ(s.fingerprint.fileSize, s.path.ends_with("empty.png") ? 0 : 9);
    }

    // The name that is not UTF-8 is noted once, however often the folder is listed.
    ASSERT_TRUE(DirectoryScanner::scan(dir.path()));
    EXPECT_FALSE(DirectoryScanner::snapshot(dir.file("bad-\xff\xfe.png")));
    const auto lines = log.messages("capture");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& m) { return m.find("not UTF-8") != std::string::npos; }),
              1);
}

TEST(DirectoryScanner, AnEmptyFolderListsNothing) {
    test::TempDir dir;
    auto listed = DirectoryScanner::scan(dir.path());
    // An empty folder is a success with no entries, not an error.
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
}

TEST(DirectoryScanner, ListingFailuresAreTyped) {
    test::TempDir dir;
    const std::string file = dir.write("plain", "x");
    struct Case {
        std::string folder;
        DirectoryScanError expected;
    };
    // A path below a plain file is unreadable rather than missing, because one of its parents
    // exists but is not a folder.
    for (const Case& c :
         {Case{dir.file("missing"), DirectoryScanError::folderMissing}, Case{file, DirectoryScanError::unreadable},
          Case{file + "/below", DirectoryScanError::unreadable}}) {
        auto listed = DirectoryScanner::scan(c.folder);
        ASSERT_FALSE(listed) << c.folder;
        EXPECT_EQ(listed.error(), c.expected) << c.folder;
    }
}

TEST(DirectoryScanner, AFolderThatMayNotBeReadIsPermissionDeniedAsUser) {
    // Root may read a folder whatever its mode, so the refusal can be seen only without
    // privileges.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    test::TempDir dir;
    dir.write("locked/a.png", "x");
    // The file inside is written before the folder is locked, as nothing could be created in it
    // afterwards.
    ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0), 0);
    auto listed = DirectoryScanner::scan(dir.file("locked"));
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), DirectoryScanError::permissionDenied);
}

TEST(DirectoryScanner, SnapshotsReadTheFileSystemAfreshEveryTime) {
    test::TempDir dir;
    const std::string path = dir.write("grow.png", "abc");
    auto first = DirectoryScanner::snapshot(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fingerprint.fileSize, 3);
    // Writes into the existing file instead of replacing it, so the size goes from 3 to 8 while
    // the file number stays the same.
    dir.write("grow.png", "abcdefgh");
    auto second = DirectoryScanner::snapshot(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->fingerprint.fileSize, 8);
    EXPECT_EQ(second->fingerprint.fileNumber, first->fingerprint.fileNumber);

    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(second->fingerprint.fileNumber, std::optional<std::uint64_t>(st.st_ino));
    EXPECT_EQ(second->fingerprint.contentModificationDate, Date::fromTimespec(st.st_mtim));

    ASSERT_EQ(::unlink(path.c_str()), 0);
    // A file that is gone gives an empty result, with nothing remembered from the earlier
    // snapshots.
    EXPECT_FALSE(DirectoryScanner::snapshot(path));
}

TEST(DirectoryScanner, SnapshotPathsAreStandardised) {
    test::TempDir dir;
    dir.write("sub/a.png", "x");
    // The parent step, the dot and the double slash all have to disappear, leaving sub/a.png.
    auto snap = DirectoryScanner::snapshot(dir.path() + "/sub/.././sub//a.png");
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->path, dir.file("sub/a.png"));
}

/// The identity of a file in `folder` survives a rename and new contents but
/// not its replacement by another file under the same name. Returns what went
/// wrong, or nothing. Written without GoogleTest assertions so that it can run
/// in a child process too.
/// `birthTime`: whether the file system must record birth times, must not, or either.
std::optional<std::string> identityFaultIn(const std::string& folder, std::optional<bool> birthTime) {
    auto write = [](const std::string& path, const std::string& bytes) {
        // Truncating keeps the inode of a file that exists, and a missing one is created with a
        // new inode. The steps below use both effects.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0) ::close(fd);
        return ok;
    };
    const std::string a = folder + "/a.png", b = folder + "/b.png";
    if (!write(a, "one")) return "cannot write";
    auto before = DirectoryScanner::snapshot(a);
    if (!before) return "no snapshot";
    // An empty `birthTime` accepts either answer; otherwise presence must match exactly.
    if (birthTime && before->creationDate.has_value() != *birthTime)
        return std::string("birth time ") + (*birthTime ? "missing" : "present");
    // The identity must rest on the inode. One built from the path would change with the rename
    // below.
    if (before->identity().rfind("ino:", 0) != 0) return "identity " + before->identity();

    if (::rename(a.c_str(), b.c_str()) != 0 || !write(b, "changed content")) return "cannot rename or rewrite";
    auto renamed = DirectoryScanner::snapshot(b);
    if (!renamed || renamed->identity() != before->identity()) return "identity lost by a rename and a write";
    // The contents grow from 3 to 15 bytes, so the snapshots differ in size even if the clock has
    // not advanced between the writes.
    if (*renamed == *before) return "snapshot unchanged by a write";

    // Deleted and written again under the same name (the old inode is kept
    // alive by a second link, so the new file cannot reuse it).
    if (::link(b.c_str(), (folder + "/.keep").c_str()) != 0 || ::unlink(b.c_str()) != 0 || !write(b, "changed content"))
        return "cannot replace";
    // Name and contents are the same as just before, so the new inode is what has to make the
    // identity differ.
    auto recreated = DirectoryScanner::snapshot(b);
    if (!recreated || recreated->identity() == before->identity()) return "a replaced file kept the identity";
    return std::nullopt;
}

TEST(DirectoryScanner, IdentitySurvivesRenameAndWritesButNotReplacement) {
    // With the birth time where the test folder's file system records one (ext4, btrfs, tmpfs).
    test::TempDir dir;
    EXPECT_EQ(identityFaultIn(dir.path(), std::nullopt), std::nullopt);
}

TEST(DirectoryScanner, IdentityWithoutBirthTimesRestsOnTheInode) {
    // ramfs records no birth time; it is mounted where only this test sees it.
    test::TempDir dir;
    const std::string mountPoint = dir.file("ramfs");
    // A mount needs an existing folder to cover, so this is made first.
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
    const int result = test::inPrivateMountNamespace([&] {
        if (::mount("ramfs", mountPoint.c_str(), "ramfs", 0, nullptr) != 0) return test::kNoPrivateMounts;
        const auto fault = identityFaultIn(mountPoint, false);
        // The callback can hand back only a number, so the description of the fault goes to
        // standard error.
        if (fault) std::fprintf(stderr, "%s\n", fault->c_str());
        return fault ? 1 : 0;
    });
    // The suite runs as root, where a private mount namespace can always be had;
    // without one this test proves nothing, so it fails (the identity forms are
    // covered below on any machine).
    ASSERT_NE(result, -1) << "no private mount namespace here";
    EXPECT_EQ(result, 0);
}

TEST(FileSnapshot, IdentityForms) {
    struct Case {
        std::optional<std::uint64_t> inode;
        std::optional<Date> created;
        std::string expected;
    };
    // The identity is the inode followed by the birth time as a plain decimal with at least one
    // digit after the point, never with an exponent: 1e-7 becomes 0.0000001. A missing birth time
    // reads 0.0. Without an inode the path is used and the birth time is ignored. The largest
    // 64-bit number shows that the inode is printed as unsigned.
    const std::vector<Case> cases = {
        {42, Date(1.5), "ino:42:1.5"},
        {42, std::nullopt, "ino:42:0.0"},
        {42, Date(700000000), "ino:42:700000000.0"},
        {42, Date(1e-7), "ino:42:0.0000001"},
        {18446744073709551615ull, Date(-2.25), "ino:18446744073709551615:-2.25"},
        {42, Date(0.1), "ino:42:0.1"},
        {42, Date(787654321.123456789), "ino:42:787654321.1234568"},
        {std::nullopt, Date(1.5), "path:/shots/a.png"},
    };
    for (const auto& c : cases) {
        FileSnapshot s{"/shots/a.png", FileFingerprint{10, Date(3), c.inode}, c.created};
        EXPECT_EQ(s.identity(), c.expected);
    }
}

TEST(FileSnapshot, EqualityAndHashingCoverEveryField) {
    const FileSnapshot base{"/s/a.png", FileFingerprint{10, Date(3), 42}, Date(1)};
    EXPECT_EQ(hashValue(base), hashValue(FileSnapshot(base)));
    // Every copy below differs from the base in one field, so leaving any of them out of the
    // comparison makes one variant equal again.
    std::vector<FileSnapshot> variants(6, base);
    variants[0].path = "/s/b.png";
    variants[1].fingerprint.fileSize = 11;
    variants[2].fingerprint.contentModificationDate = Date(4);
    variants[3].fingerprint.fileNumber.reset();
    variants[4].creationDate.reset();
    variants[5].creationDate = Date(0);
    for (const auto& v : variants) EXPECT_NE(v, base);
    FileSnapshot noDate = base, zeroDate = base;
    noDate.creationDate.reset();
    zeroDate.creationDate = Date(0);
    // A missing date and a date of zero must hash apart, so the hash has to include whether the
    // date is present. The loop above checks equality only.
    EXPECT_NE(hashValue(noDate), hashValue(zeroDate));
}

} // namespace
