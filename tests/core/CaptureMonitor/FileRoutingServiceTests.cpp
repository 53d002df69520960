/*
 * Exercises the routing decisions and the file work behind them on real files. `effectiveHandling`
 * decides what may be done, `copyVerified` writes a temporary file in the destination, flushes and
 * closes it and then renames it to a free name, and `removeOriginal` deletes the source if it
 * still matches its accepted fingerprint. The system calls come in through a `FileCalls` table, so
 * a test can replace a single call to provoke a failure while the others stay real. After a
 * failure the tests look for leftovers in the destination as well as for the error.
 */
#include "CaptureMonitor/FileRoutingService.h"

#include "CaptureMonitor/DirectoryScanner.h"

#include "Files/AtomicFileWriter.h"
#include "Foundation/Paths.h"
#include "Foundation/Text.h"
#include "support/Privileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {
namespace {

using test::readFile;
using test::TempDir;

struct stat statOf(const std::string& path) {
    // Describes a link itself, not its target. The check is not fatal because the function returns
    // a value; on failure the caller gets a zeroed structure and the test is already marked as
    // failed.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

bool anyTemporaryIn(const std::string& folder) {
    // Asks the writer itself what counts as a temporary name, so the check follows any change of
    // the naming pattern.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (AtomicFileWriter::isTemporaryName(e.path().filename().string())) return true;
    return false;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    // Hidden entries are included, so comparing this set with the expected names also exposes a
    // temporary file left behind. A set makes the listing order irrelevant.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// ---- effectiveHandling ----------------------------------------------------

TEST(FileRoutingService, EffectiveHandlingKeepsCopiesOnlyForADifferentDestination) {
    TempDir dir;
    // Two folders whose names differ only in case. This needs a file system that tells them apart;
    // elsewhere both names would mean one folder.
    const std::string shots = dir.path() + "/Shots";
    const std::string lowerShots = dir.path() + "/shots";
    const std::string elsewhere = dir.path() + "/Elsewhere";
    for (const auto& f : {shots, lowerShots, elsewhere}) std::filesystem::create_directories(f);
    ASSERT_EQ(::symlink(shots.c_str(), (dir.path() + "/ShotsLink").c_str()), 0);

    using H = OriginalHandling;
    using W = RoutingWarning;
    struct Case {
        const char* name;
        H chosen;
        std::optional<std::string> destination;
        EffectiveHandling expected;
    };
    // The first case names the source folder as destination and still gives no warning, since
    // keeping never looks at it. The slash-and-dot and link cases spell the source folder in other
    // ways and must be recognised as the same one.
    const std::vector<Case> cases = {
        {"keep stays keep, destination not looked at", H::keepInPlace, shots, {H::keepInPlace, std::nullopt}},
        {"copy without destination", H::copyToDestination, std::nullopt, {H::keepInPlace, W::noDestinationConfigured}},
        {"move without destination", H::moveToDestination, std::nullopt, {H::keepInPlace, W::noDestinationConfigured}},
        {"source folder itself", H::copyToDestination, shots, {H::keepInPlace, W::destinationIsSourceFolder}},
        {"source folder with trailing slash and dot",
         H::moveToDestination,
         shots + "/./",
         {H::keepInPlace, W::destinationIsSourceFolder}},
        {"source folder through a link",
         H::moveToDestination,
         dir.path() + "/ShotsLink",
         {H::keepInPlace, W::destinationIsSourceFolder}},
        {"sibling differing in letter case is another folder",
         H::copyToDestination,
         lowerShots,
         {H::copyToDestination, std::nullopt}},
        {"other folder, copy", H::copyToDestination, elsewhere, {H::copyToDestination, std::nullopt}},
        {"other folder, move", H::moveToDestination, elsewhere, {H::moveToDestination, std::nullopt}},
        {"missing destination differing in case",
         H::moveToDestination,
         dir.path() + "/SHOTS",
         {H::moveToDestination, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileRoutingService::effectiveHandling(c.chosen, shots, c.destination), c.expected) << c.name;

    // Both missing: compared as text, exactly.
    const std::string gone = dir.path() + "/gone";
    // With no folder on disk to compare, the trailing slash must still be ignored, while in the
    // next check a different letter case counts as a different folder.
    EXPECT_EQ(FileRoutingService::effectiveHandling(H::copyToDestination, gone, gone + "/"),
              (EffectiveHandling{H::keepInPlace, W::destinationIsSourceFolder}));
    EXPECT_EQ(FileRoutingService::effectiveHandling(H::copyToDestination, gone, dir.path() + "/Gone"),
              (EffectiveHandling{H::copyToDestination, std::nullopt}));
}

TEST(FileRoutingService, CandidateNamesNumberBeforeTheLastExtension) {
    // Attempt 0 and anything below it give the plain name. From 1 on the number goes before the
    // last extension, so archive.tar.gz becomes archive.tar-1.gz, and a name without an extension
    // gets it at the end.
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"shot.png", 0, "/d/shot.png"},
        {"shot.png", -3, "/d/shot.png"},
        {"shot.png", 1, "/d/shot-1.png"},
        {"shot.png", 999, "/d/shot-999.png"},
        {"archive.tar.gz", 1, "/d/archive.tar-1.gz"},
        {"README", 1, "/d/README-1"},
    };
    for (const auto& [name, attempt, expected] : cases)
        EXPECT_EQ(FileRoutingService::candidateName(name, attempt, "/d"), expected) << name << " " << attempt;
}

// ---- copyVerified ---------------------------------------------------------

struct Folders {
    // Must be declared first: both paths are built from it during initialisation.
    TempDir dir;
    std::string source = dir.path() + "/source";
    std::string destination = dir.path() + "/destination";
    Folders() {
        std::filesystem::create_directories(source);
        std::filesystem::create_directories(destination);
    }
    // Returns the full path, ready to be passed on as a source. Bytes come before the name because
    // most tests vary the former and keep shot.png.
    std::string shot(std::string_view bytes = "PNG bytes", const std::string& name = "shot.png") const {
        return dir.write("source/" + name, bytes);
    }
};

TEST(FileRoutingService, CopyLandsUnderItsOwnNameWithContentsModeAndTimes) {
    Folders f;
    // Holds a non-ASCII byte and both kinds of line ending, so a copy that treated the data as
    // text would differ.
    const std::string source = f.shot("\x89PNG\r\n\x1a\n payload");
    // Differs from the 0644 that a new file commonly gets, so the mode must have been carried
    // over.
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    // The first entry is the access time, the second the modification time. The odd nanoseconds
    // show that the copy keeps the full precision and not just whole seconds.
    const timespec times[2] = {{1'600'000'000, 5}, {1'650'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    auto copied = FileRoutingService(FileCalls::system()).copyVerified(source, f.destination);
    ASSERT_TRUE(copied.hasValue());
    EXPECT_EQ(*copied, f.destination + "/shot.png");
    EXPECT_EQ(readFile(*copied), readFile(source));
    const struct stat st = statOf(*copied);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'650'000'000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123'456'789);
    // Nothing but the finished copy may be there, which also rules out a leftover temporary file.
    EXPECT_EQ(namesIn(f.destination), std::set<std::string>{"shot.png"});
    EXPECT_EQ(namesIn(f.source), std::set<std::string>{"shot.png"}) << "the source stays";
}

TEST(FileRoutingService, CopyNeverOverwritesAndTakesTheNextNumber) {
    Folders f;
    const std::string source = f.shot("new");
    // With attempts 0 and 1 both taken, the copy must settle on shot-2.png.
    f.dir.write("destination/shot.png", "existing");
    f.dir.write("destination/shot-1.png", "existing one");
    // The inode catches a replacement that the contents alone could hide.
    const ino_t existingInode = statOf(f.destination + "/shot.png").st_ino;

    auto copied = FileRoutingService(FileCalls::system()).copyVerified(source, f.destination);
    ASSERT_TRUE(copied.hasValue());
    EXPECT_EQ(*copied, f.destination + "/shot-2.png");
    EXPECT_EQ(readFile(*copied), "new");
    EXPECT_EQ(readFile(f.destination + "/shot.png"), "existing");
    EXPECT_EQ(readFile(f.destination + "/shot-1.png"), "existing one");
    EXPECT_EQ(statOf(f.destination + "/shot.png").st_ino, existingInode);
    EXPECT_FALSE(anyTemporaryIn(f.destination));
}

// A screenshot named as long as a name may be (255 bytes) collides: its
// numbered name must fit too, with its stem cut before a whole character.
TEST(FileRoutingService, ALongCollidingNameIsNumberedWithinTheNameLimit) {
    Folders f;
    // Two single bytes in front of three-byte characters shift the character boundaries to 2, 5, 8
    // and so on. Without them, the 249 bytes left for the stem would end exactly on a boundary and
    // the cut would not be tested.
    std::string stem = "ab";
    for (int i = 0; i < 83; ++i) stem += "界"; // 251 bytes
    const std::string name = stem + ".png";
    ASSERT_EQ(name.size(), 255u);
    const std::string source = f.shot("new", name);
    f.dir.write("destination/" + name, "existing");

    auto copied = FileRoutingService(FileCalls::system()).copyVerified(source, f.destination);
    ASSERT_TRUE(copied.hasValue()) << "no name was free";
    const std::string placed = paths::lastComponent(*copied);
    // The suffix "-1.png" takes 6 of the 255 bytes and leaves 249 for the stem. The last boundary
    // at or below that is 2 + 82 × 3 = 248, so the name is 254 bytes long.
    EXPECT_EQ(placed, stem.substr(0, 248) + "-1.png");
    EXPECT_TRUE(isValidUtf8(placed));
    EXPECT_EQ(readFile(*copied), "new");
    EXPECT_EQ(readFile(f.destination + "/" + name), "existing");
    // "-999.png" takes 8 bytes and leaves 247. The next boundary down is 2 + 81 × 3 = 245.
    EXPECT_EQ(FileRoutingService::candidateName(name, 999, "/d"), "/d/" + stem.substr(0, 245) + "-999.png");
}

TEST(FileRoutingService, ANameTakenJustBeforeTheRenameMovesOnToTheNextNumber) {
    Folders f;
    const std::string source = f.shot("mine");
    FileCalls calls = FileCalls::system();
    int renames = 0;
    // Creates the competing file at the last moment, after the name was chosen, and then makes the
    // real call. The refusal thus comes from the system itself. The counter limits this to the
    // first call, so the try with shot-1.png goes through.
    calls.renameExclusive = [&](const char* from, const char* to) {
        if (renames++ == 0) f.dir.write("destination/shot.png", "another writer");
        return FileCalls::system().renameExclusive(from, to);
    };
    auto copied = FileRoutingService(calls).copyVerified(source, f.destination);
    ASSERT_TRUE(copied.hasValue());
    EXPECT_EQ(*copied, f.destination + "/shot-1.png");
    EXPECT_EQ(readFile(f.destination + "/shot.png"), "another writer");
    EXPECT_EQ(readFile(*copied), "mine");
}

TEST(FileRoutingService, RenamesWithoutReplaceSupportFallBackToLink) {
    Folders f;
    const std::string source = f.shot("mine");
    f.dir.write("destination/shot.png", "existing");
    FileCalls calls = FileCalls::system();
    calls.renameExclusive = [](const char*, const char*) {
        // EINVAL is what Linux reports when a file system does not support renaming without
        // replacement.
        errno = EINVAL;
        return -1;
    };
    auto copied = FileRoutingService(calls).copyVerified(source, f.destination);
    ASSERT_TRUE(copied.hasValue());
    // Linking fails on an existing name just as the exclusive rename does, so the fallback still
    // respects the taken shot.png and goes on to the next number.
    EXPECT_EQ(*copied, f.destination + "/shot-1.png");
    EXPECT_EQ(readFile(f.destination + "/shot.png"), "existing");
    // A link leaves the old name in place, so the temporary name has to be removed separately
    // after the fallback.
    EXPECT_EQ(namesIn(f.destination), (std::set<std::string>{"shot.png", "shot-1.png"}));
}

TEST(FileRoutingService, ACopyTheVolumeFailsToStoreIsNeverPlaced) {
    struct Case {
        const char* name;
        std::function<void(FileCalls&)> breakVolume;
    };
    // Builds a replacement call that fails with the given error. The error is captured by value
    // because the inner function outlives this call.
    auto failWith = [](int error) {
        return [error](int) {
            errno = error;
            return -1;
        };
    };
    const std::vector<Case> cases = {
        {"flush fails", [&](FileCalls& c) { c.fsync = failWith(EIO); }},
        {"close fails",
         [&](FileCalls& c) {
             // The descriptor is really closed, so the test leaks none, and the failure is
             // reported afterwards. errno is set last because the real close could change it.
             c.close = [](int fd) {
                 ::close(fd);
                 errno = EDQUOT;
                 return -1;
             };
         }},
        {"rename fails",
         [&](FileCalls& c) {
             c.renameExclusive = [](const char*, const char*) {
                 // EIO means neither that the name is taken nor that the call is unsupported, so
                 // trying the next number or linking would be wrong. The copy must give up.
                 errno = EIO;
                 return -1;
             };
         }},
    };
    for (const auto& c : cases) {
        Folders f;
        const std::string source = f.shot("bytes");
        FileCalls calls = FileCalls::system();
        c.breakVolume(calls);
        auto copied = FileRoutingService(calls).copyVerified(source, f.destination);
        ASSERT_FALSE(copied.hasValue()) << c.name;
        EXPECT_EQ(copied.error(), RoutingError::destinationUnavailable) << c.name;
        // The temporary file must be gone too, although it had been written in full before the
        // call failed.
        EXPECT_TRUE(namesIn(f.destination).empty()) << c.name;
        // A failed copy leaves the source as it was, so the capture is not lost.
        EXPECT_EQ(readFile(source), "bytes") << c.name;
    }
}

TEST(FileRoutingService, TheCopyIsClosedThroughTheGivenCallsOnEveryPath) {
    // Also where the copy is given up before its checked close: a volume whose
    // close fails (a full quota) or a test that counts descriptors must see it.
    struct Case {
        // The flush comes before the close. When it fails the copy is already lost, yet the
        // descriptor still has to go through the given close, which may itself fail.
        const char* name;
        bool failFlush;
        bool failClose;
    };
    const std::vector<Case> cases = {
        {"flush fails", true, false},
        {"flush and close fail", true, true},
        {"close fails", false, true},
        {"nothing fails", false, false},
    };
    for (const auto& c : cases) {
        Folders f;
        const std::string source = f.shot("bytes");
        std::vector<int> closed;
        FileCalls calls = FileCalls::system();
        // The list is captured by reference so that the test can read it afterwards, and the flag
        // by value. The service gets a table holding this function.
        calls.close = [&closed, failClose = c.failClose](int fd) {
            closed.push_back(fd);
            // Closes for real in both variants; with `failClose` set, only the reported result is
            // changed.
            const int rc = ::close(fd);
            if (!failClose) return rc;
            errno = EDQUOT;
            return -1;
        };
        if (c.failFlush)
            calls.fsync = [](int) {
                errno = EIO;
                return -1;
            };
        auto copied = FileRoutingService(calls).copyVerified(source, f.destination);
        const bool placed = !c.failFlush && !c.failClose;
        EXPECT_EQ(copied.hasValue(), placed) << c.name;
        // Exactly one call: none would leak the descriptor, and a second could close the same
        // number after it had been given to another file.
        EXPECT_EQ(closed.size(), 1u) << c.name;
        EXPECT_EQ(namesIn(f.destination), placed ? std::set<std::string>{"shot.png"} : std::set<std::string>{})
            << c.name;
    }
}

TEST(FileRoutingService, EveryNameTakenFailsWithoutLeavingATemporaryFile) {
    Folders f;
    const std::string source = f.shot("new");
    // Takes all the names a copy may try, shot.png and shot-1.png to shot-999.png, which makes
    // 1000 files.
    for (int n = 0; n <= 999; ++n) f.dir.write("destination/" + AtomicFileWriter::numberedName("shot.png", n), "x");

    auto copied = FileRoutingService(FileCalls::system()).copyVerified(source, f.destination);
    ASSERT_FALSE(copied.hasValue());
    EXPECT_EQ(copied.error(), RoutingError::destinationUnavailable);
    EXPECT_FALSE(anyTemporaryIn(f.destination));
    // Still 1000 entries, so no file was added beyond the last number and none was removed.
    EXPECT_EQ(namesIn(f.destination).size(), 1000u);
    EXPECT_EQ(readFile(f.destination + "/shot-999.png"), "x");
}

TEST(FileRoutingService, UnusableDestinationsCreateNothing) {
    Folders f;
    const std::string source = f.shot();
    const std::string plainFile = f.dir.write("a-file", "x");
    // One destination does not exist and the other is a file. Both give the same error, and
    // neither may be created or altered, as the checks after the loop show.
    for (const std::string& destination : {f.dir.path() + "/missing", plainFile}) {
        auto copied = FileRoutingService(FileCalls::system()).copyVerified(source, destination);
        ASSERT_FALSE(copied.hasValue()) << destination;
        EXPECT_EQ(copied.error(), RoutingError::destinationUnavailable) << destination;
    }
    EXPECT_FALSE(std::filesystem::exists(f.dir.path() + "/missing"));
    EXPECT_EQ(readFile(plainFile), "x");
}

TEST(FileRoutingService, ReadOnlyDestinationAsUserIsUnavailable) {
    // The mode set below does not bind root, for whom the copy would succeed.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    Folders f;
    const std::string source = f.shot();
    ASSERT_EQ(::chmod(f.destination.c_str(), 0555), 0);
    auto copied = FileRoutingService(FileCalls::system()).copyVerified(source, f.destination);
    ASSERT_FALSE(copied.hasValue());
    EXPECT_EQ(copied.error(), RoutingError::destinationUnavailable);
    EXPECT_TRUE(namesIn(f.destination).empty());
}

TEST(FileRoutingService, EmptySourceFailsVerificationAndLeavesNothing) {
    Folders f;
    const std::string source = f.shot("");
    auto copied = FileRoutingService(FileCalls::system()).copyVerified(source, f.destination);
    ASSERT_FALSE(copied.hasValue());
    // A copy of zero bytes counts as failed verification, not as a problem with the destination,
    // even though source and copy would be equal.
    EXPECT_EQ(copied.error(), RoutingError::copyVerificationFailed);
    EXPECT_TRUE(namesIn(f.destination).empty());
}

TEST(FileRoutingService, ASourceThatIsNoLongerTheAcceptedFileIsNeverCopied) {
    Folders f;
    const std::string secret = f.dir.write("private/id_ed25519", "PRIVATE KEY");
    const std::string accepted = f.shot("accepted");
    const std::uint64_t acceptedInode = statOf(accepted).st_ino;
    // A second name keeps the accepted inode in use, so no new file can get its number.
    ASSERT_EQ(::link(accepted.c_str(), (f.dir.path() + "/kept").c_str()), 0);

    // Swapped for a link to a private file after acceptance.
    ASSERT_EQ(::unlink(accepted.c_str()), 0);
    ASSERT_EQ(::symlink(secret.c_str(), accepted.c_str()), 0);
    // Tried with the accepted inode and without one. The second round shows that a link is refused
    // for being a link, even when there is no number to compare.
    for (const std::optional<std::uint64_t>& expected :
         {std::optional<std::uint64_t>(acceptedInode), std::optional<std::uint64_t>()}) {
        auto copied = FileRoutingService(FileCalls::system()).copyVerified(accepted, f.destination, expected);
        ASSERT_FALSE(copied.hasValue());
        EXPECT_EQ(copied.error(), RoutingError::copyVerificationFailed);
    }
    // Replaced by another regular file: a different inode than the accepted one.
    ASSERT_EQ(::unlink(accepted.c_str()), 0);
    // The old name was unlinked first, so this creates a new file instead of writing into the
    // accepted one.
    f.shot("replacement holds other bytes");
    auto replaced = FileRoutingService(FileCalls::system()).copyVerified(accepted, f.destination, acceptedInode);
    ASSERT_FALSE(replaced.hasValue());
    EXPECT_EQ(replaced.error(), RoutingError::copyVerificationFailed);
    // A FIFO in its place is not a regular file (and opening it must not block).
    ASSERT_EQ(::unlink(accepted.c_str()), 0);
    ASSERT_EQ(::mkfifo(accepted.c_str(), 0600), 0);
    // No expected inode is passed, so the file type alone must cause the refusal. An ordinary open
    // for reading would wait for a writer that never comes and hang the test.
    auto fifo = FileRoutingService(FileCalls::system()).copyVerified(accepted, f.destination);
    ASSERT_FALSE(fifo.hasValue());
    EXPECT_EQ(fifo.error(), RoutingError::copyVerificationFailed);

    // Checked once for all four refused attempts above.
    EXPECT_TRUE(namesIn(f.destination).empty());
}

TEST(FileRoutingService, AMissingSourceIsACopyFailure) {
    Folders f;
    auto copied = FileRoutingService(FileCalls::system()).copyVerified(f.source + "/gone.png", f.destination);
    ASSERT_FALSE(copied.hasValue());
    // A missing source gives the same error as an unusable destination, so the error value does
    // not tell which side failed.
    EXPECT_EQ(copied.error(), RoutingError::destinationUnavailable);
    EXPECT_TRUE(namesIn(f.destination).empty());
}

// ---- removeOriginal -------------------------------------------------------

FileFingerprint fingerprintOf(const std::string& path) {
    const auto snapshot = DirectoryScanner::snapshot(path);
    EXPECT_TRUE(snapshot.has_value()) << path;
    // A missing snapshot is recorded as a failure above; the empty fingerprint merely avoids
    // reading from an empty optional.
    return snapshot ? snapshot->fingerprint : FileFingerprint{};
}

void setModificationTime(const std::string& path, std::time_t seconds, long nanoseconds) {
    // The access time is left alone. Call this after the last write to the file, because writing
    // sets the modification time again.
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileRoutingService, RemovesAnOriginalOnlyWhileSizeAndDateAreAsAccepted) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path, TempDir& dir)> afterAcceptance;
        bool removed;
        // Separate from `removed` because of the case where the file is already gone: nothing was
        // removed, and still nothing is there.
        bool thereAfter;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](const std::string&, TempDir&) {}, true, false},
        {"grown", [](const std::string& p, TempDir&) { std::ofstream(p, std::ios::app) << "more"; }, false, true},
        {"touched", [](const std::string& p, TempDir&) { setModificationTime(p, 1'700'000'001, 0); }, false, true},
        {"gone", [](const std::string& p, TempDir&) { ::unlink(p.c_str()); }, false, false},
        {"a link in its place",
         [](const std::string& p, TempDir& dir) {
             // The target has the same nine bytes in length and gets the same date, so following
             // the link would find a match. The link itself must be looked at.
             const std::string other = dir.write("elsewhere.png", "same size");
             setModificationTime(other, 1'700'000'000, 0);
             ::unlink(p.c_str());
             ASSERT_EQ(::symlink(other.c_str(), p.c_str()), 0);
         },
         false, true},
        // Kept: a file is known by its size and date, not its inode.
        {"another file with the same size and date",
         [](const std::string& p, TempDir& dir) {
             // Nine bytes as well, with the same date but different contents and another inode. It
             // is removed all the same, since contents and inode play no part in the decision.
             const std::string other = dir.write("other.png", "SAME SIZE");
             setModificationTime(other, 1'700'000'000, 0);
             ASSERT_EQ(::rename(other.c_str(), p.c_str()), 0);
         },
         true, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.write("shot.png", "same size");
        setModificationTime(path, 1'700'000'000, 0);
        // Taken after the date is set and before the case alters anything, so it stands for the
        // file as accepted.
        const FileFingerprint accepted = fingerprintOf(path);
        c.afterAcceptance(path, dir);

        auto removed = FileRoutingService(FileCalls::system()).removeOriginal(path, accepted);
        EXPECT_EQ(removed.hasValue(), c.removed) << c.name;
        if (!removed.hasValue()) {
            // All refusals in this table share one error, including the file that had already
            // disappeared.
            EXPECT_EQ(removed.error(), OriginalRemovalError(RoutingError::originalChanged)) << c.name;
        }
        struct stat st {};
        // Uses `lstat` so that the link put in the file's place counts as still there.
        EXPECT_EQ(::lstat(path.c_str(), &st) == 0, c.thereAfter) << c.name;
    }
}

TEST(FileRoutingService, ARefusedRemovalAsUserGivesTheSystemsError) {
    TAVRELO_REQUIRE_UNPRIVILEGED();
    TempDir dir;
    const std::string path = dir.write("source/shot.png", "bytes");
    const FileFingerprint accepted = fingerprintOf(path);
    // Deleting a file needs write permission on its folder, not on the file. Taking that away
    // makes the removal fail while size and date still match.
    ASSERT_EQ(::chmod((dir.path() + "/source").c_str(), 0555), 0);
    auto removed = FileRoutingService(FileCalls::system()).removeOriginal(path, accepted);
    ASSERT_FALSE(removed.hasValue());
    // The file itself is unchanged, so the result must carry the system's own error code and not
    // `originalChanged`.
    EXPECT_EQ(removed.error(), OriginalRemovalError(std::error_code(EACCES, std::generic_category())));
    EXPECT_EQ(readFile(path), "bytes");
}

} // namespace
} // namespace tavrelo
