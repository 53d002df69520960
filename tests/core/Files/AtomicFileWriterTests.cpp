/*
 * Checks that a file is written completely under a free name, without replacing a file that
 * already exists. The writer puts its bytes into a temporary file, syncs and closes it, and then
 * moves it to the preferred name or the next numbered one. FileCalls carries the system calls, so
 * a test can swap one of them to force a race, a short write or an error while the rest stay real.
 * Most checks then look at the folder itself: which names are there, what they hold, and whether a
 * temporary file was left behind.
 */
#include "Files/AtomicFileWriter.h"

#include "Foundation/Uuid.h"
#include "support/Privileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {
namespace {

using test::readFile;
using test::TempDir;

bool anyTemporaryIn(const TempDir& dir) {
    auto names = dir.names();
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& n) { return AtomicFileWriter::isTemporaryName(n); });
}

// ---- naming ---------------------------------------------------------------

struct NumberedCase {
    std::string name;
    int n;
    std::string expected;
};

TEST(AtomicFileWriter, NumberedNamesPutTheNumberBeforeTheLastExtension) {
    // Number 0 stands for the unchanged name. The split is at the last dot, so "a.tar.gz" becomes
    // "a.tar-1.gz". A dot that starts the name or ends it does not begin an extension, and the
    // number then goes at the very end, as in "a.-2".
    const std::vector<NumberedCase> cases = {
        {"shot.png", 0, "shot.png"},
        {"shot.png", 1, "shot-1.png"},
        {"shot.png", 9999, "shot-9999.png"},
        {"a.tar.gz", 1, "a.tar-1.gz"},
        {"notes", 1, "notes-1"},
        {".hidden", 1, ".hidden-1"},
        {"a.", 2, "a.-2"},
        {".hidden.png", 3, ".hidden-3.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AtomicFileWriter::numberedName(c.name, c.n), c.expected) << c.name << " " << c.n;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A name past 255 bytes fails every time it is tried. The stem gives way, at
// the start of a character: "界" is three bytes, "é" two.
TEST(AtomicFileWriter, NamesPast255BytesLoseTheEndOfTheirStemAtACharacterBoundary) {
    const std::string wide = "ab" + repeated("界", 83); // 251 bytes; the last character starts at byte 248
    struct FittedCase {
        std::string stem, tail;
        // Bytes to leave unused below 255, so that a number can still be added later without
        // cutting the stem again.
        std::size_t room;
        std::string expected;
    };
    // In the first row the 6-byte tail leaves 249 bytes for the stem. The 83rd character would end
    // at byte 251, so the cut falls back to its start at 248, and the name takes 254 bytes. In the
    // row with 5 bytes of room, 255 - 5 - 4 leaves 246 letters. A tail that is too long by itself
    // is kept uncut and the stem disappears, which is why the length check below skips that row.
    const std::vector<FittedCase> fitted = {
        {wide, "-1.png", 0, "ab" + repeated("界", 82) + "-1.png"},
        {wide, ".png", 0, wide + ".png"},
        {repeated("界", 100), "-s.jpg", AtomicFileWriter::numberingRoom, repeated("界", 81) + "-s.jpg"},
        {repeated("é", 150), "-s.jpg", 0, repeated("é", 124) + "-s.jpg"},
        {repeated("a", 300), ".png", 5, repeated("a", 246) + ".png"},
        {"shot", repeated("x", 300), 0, repeated("x", 300)},
    };
    for (const auto& c : fitted) {
        const std::string name = AtomicFileWriter::fittedName(c.stem, c.tail, c.room);
        EXPECT_EQ(name, c.expected) << c.stem.size() << " + " << c.tail.size();
        if (c.tail.size() <= 255) {
            EXPECT_LE(name.size(), 255 - c.room);
        }
    }
    const std::string full = wide + ".png"; // 255 bytes, as long as a name may be
    EXPECT_EQ(AtomicFileWriter::numberedName(full, 0), full);
    EXPECT_EQ(AtomicFileWriter::numberedName(full, 1), "ab" + repeated("界", 82) + "-1.png");
    // The tail "-9999.png" takes 9 bytes and leaves 246. Two letters and 82 wide characters would
    // need 248, so 81 remain.
    EXPECT_EQ(AtomicFileWriter::numberedName(full, 9999), "ab" + repeated("界", 81) + "-9999.png");
    EXPECT_EQ(AtomicFileWriter::numberedName(repeated("a", 251) + ".png", 10), repeated("a", 248) + "-10.png");
}

TEST(AtomicFileWriter, TemporaryNamesFollowTheRuleAndAreRecognised) {
    const std::string name = AtomicFileWriter::temporaryName();
    ASSERT_EQ(name.size(), std::string(".tavrelo-").size() + 36 + 4);
    EXPECT_TRUE(name.starts_with(".tavrelo-"));
    EXPECT_TRUE(name.ends_with(".tmp"));
    const std::string uuid = name.substr(9, 36);
    ASSERT_TRUE(Uuid::parse(uuid));
    // Parsing shows that the text is a UUID; writing it out again and comparing pins its exact
    // spelling, letter case included.
    EXPECT_EQ(Uuid::parse(uuid)->toString(), uuid) << "written upper-case";
    EXPECT_NE(AtomicFileWriter::temporaryName(), name);

    // Recognition looks at the prefix and the suffix and is case-sensitive. What lies between is
    // not checked: a short piece such as "0F1E", or nothing at all, still counts.
    const std::vector<std::pair<std::string, bool>> table = {
        {".tavrelo-0F1E.tmp", true},
        {"tavrelo-0F1E.tmp", false},
        {".tavrelo-0F1E.TMP", false},
        {".Tavrelo-0F1E.tmp", false},
        {".tavrelo-.tmp", true},
        {".tavrelo-0F1E.tmp.png", false},
        {name, true},
    };
    for (const auto& [n, expected] : table) EXPECT_EQ(AtomicFileWriter::isTemporaryName(n), expected) << n;
}

// ---- writeNew -------------------------------------------------------------

struct FreeNameCase {
    std::string preferred;
    std::vector<std::string> existing;
    std::string expected;
};

TEST(AtomicFileWriter, WritesUnderTheFirstFreeNameAndNeverTouchesExistingFiles) {
    // The search starts at the plain name and takes the first gap. With shot.png and shot-2.png
    // present the result is shot-1.png, not a number after the highest one.
    const std::vector<FreeNameCase> cases = {
        {"shot.png", {}, "shot.png"},
        {"shot.png", {"shot.png"}, "shot-1.png"},
        {"shot.png", {"shot.png", "shot-1.png"}, "shot-2.png"},
        {"shot.png", {"shot.png", "shot-2.png"}, "shot-1.png"},
        {"shot.png", {"shot-1.png"}, "shot.png"},
        {"notes", {"notes"}, "notes-1"},
        {"a.tar.gz", {"a.tar.gz"}, "a.tar-1.gz"},
        {".hidden", {".hidden"}, ".hidden-1"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& e : c.existing) dir.write(e, "old " + e);
        auto result = AtomicFileWriter::writeNew("new bytes", dir.file(c.preferred));
        ASSERT_TRUE(result) << c.preferred;
        EXPECT_EQ(*result, dir.file(c.expected));
        EXPECT_EQ(readFile(*result), "new bytes");
        for (const auto& e : c.existing) EXPECT_EQ(readFile(dir.file(e)), "old " + e);
        // One more name than before means that the temporary file is gone as well.
        EXPECT_EQ(dir.names().size(), c.existing.size() + 1) << "no temporary file left";
    }
}

TEST(AtomicFileWriter, EveryNameTakenIsNotWritableAndLeavesNoTemporaryFile) {
    TempDir dir;
    for (int n = 0; n <= AtomicFileWriter::maximumNumber; ++n) {
        // O_EXCL makes the open fail if numberedName ever gave the same name twice, so this loop
        // also proves that the 10000 names differ.
        const int fd =
            ::open(dir.file(AtomicFileWriter::numberedName("shot.png", n)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    auto result = AtomicFileWriter::writeNew("x", dir.file("shot.png"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AtomicWriteError::notWritable);
    EXPECT_FALSE(anyTemporaryIn(dir));
    EXPECT_EQ(dir.names().size(), 10000u);
}

TEST(AtomicFileWriter, ANameTakenBetweenWriteAndRenameMovesOnToTheNextNumber) {
    TempDir dir;
    FileCalls calls = FileCalls::system();
    int renames = 0;
    // Another program creates the very name this writer is about to take.
    calls.renameExclusive = [&](const char* from, const char* to) {
        // The name is taken just before the first real rename, after the writer's bytes are
        // already stored. Later calls pass straight through, so the retry under the next number
        // can succeed.
        if (renames++ == 0) dir.write(std::filesystem::path(to).filename().string(), "racer");
        return FileCalls::system().renameExclusive(from, to);
    };
    auto result = AtomicFileWriter::writeNew("mine", dir.file("shot.png"), {}, calls);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, dir.file("shot-1.png"));
    EXPECT_EQ(readFile(dir.file("shot.png")), "racer");
    EXPECT_EQ(readFile(*result), "mine");
    EXPECT_FALSE(anyTemporaryIn(dir));
}

TEST(AtomicFileWriter, FileSystemsWithoutExclusiveRenameUseLinkAndStillNeverReplace) {
    // Both codes are treated as "exclusive rename is not supported here" and lead to the fallback,
    // unlike the EXDEV case further down.
    for (int unsupported : {EINVAL, ENOSYS}) {
        TempDir dir;
        dir.write("shot.png", "old");
        FileCalls calls = FileCalls::system();
        calls.renameExclusive = [unsupported](const char*, const char*) {
            errno = unsupported;
            return -1;
        };
        auto result = AtomicFileWriter::writeNew("new", dir.file("shot.png"), {}, calls);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, dir.file("shot-1.png"));
        EXPECT_EQ(readFile(dir.file("shot.png")), "old");
        EXPECT_EQ(readFile(*result), "new");
        // A hard link gives the file a second name, so the writer must also remove the temporary
        // one. An exact list of names would show it if it stayed.
        EXPECT_EQ(dir.names(), (std::set<std::string>{"shot.png", "shot-1.png"}));
    }
}

TEST(AtomicFileWriter, ARenameRefusedForAnotherReasonIsNotWritable) {
    TempDir dir;
    FileCalls calls = FileCalls::system();
    calls.renameExclusive = [](const char*, const char*) {
        // EXDEV means neither that the name is taken nor that the call is unsupported, so the
        // writer must give up instead of trying another number, and still remove its temporary
        // file.
        errno = EXDEV;
        return -1;
    };
    auto result = AtomicFileWriter::writeNew("x", dir.file("shot.png"), {}, calls);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AtomicWriteError::notWritable);
    EXPECT_TRUE(dir.names().empty());
}

TEST(AtomicFileWriter, ShortWritesAndInterruptionsStillWriteEveryByte) {
    TempDir dir;
    FileCalls calls = FileCalls::system();
    int call = 0;
    // Calls alternate between an interruption and a write of at most 3 bytes. The 100 bytes
    // therefore need at least 34 successful writes, and the writer has to continue from where the
    // last one stopped.
    calls.write = [&](int fd, const void* bytes, size_t count) -> ssize_t {
        if (call++ % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, bytes, std::min<size_t>(count, 3));
    };
    std::string bytes;
    // The values 0 to 99 are all different, so a skipped or repeated piece would show. The leading
    // zero byte also catches code that treats the content as a C string.
    for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i);
    auto result = AtomicFileWriter::writeNew(bytes, dir.file("shot.png"), {}, calls);
    ASSERT_TRUE(result);
    EXPECT_EQ(readFile(*result), bytes);
}

struct FailureCase {
    const char* what;
    std::function<void(FileCalls&)> breakCalls;
};

TEST(AtomicFileWriter, AFailingWriteSyncOrCloseNeverReachesTheFinalName) {
    const std::vector<FailureCase> cases = {
        {"volume full after a short write",
         [](FileCalls& c) {
             // Half of the ten bytes are stored before the volume fills up, so a partial temporary
             // file exists and has to be cleaned up. The flag lives in the closure, which needs
             // mutable to change it.
             c.write = [first = true](int fd, const void* b, size_t n) mutable -> ssize_t {
                 if (first) {
                     first = false;
                     return ::write(fd, b, n / 2);
                 }
                 errno = ENOSPC;
                 return -1;
             };
         }},
        {"write stores nothing", [](FileCalls& c) { c.write = [](int, const void*, size_t) -> ssize_t { return 0; }; }},
        {"fsync fails",
         [](FileCalls& c) {
             // The bytes were accepted by write, but without a successful sync they may not be on
             // disk, so the file must not get its final name.
             c.fsync = [](int) {
                 errno = EIO;
                 return -1;
             };
         }},
        {"close fails",
         [](FileCalls& c) {
             // The descriptor is really closed first, so the test leaks none. The error then
             // stands for file systems that report a failed write as late as close.
             c.close = [](int fd) {
                 ::close(fd);
                 errno = EDQUOT;
                 return -1;
             };
         }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        FileCalls calls = FileCalls::system();
        c.breakCalls(calls);
        auto result = AtomicFileWriter::writeNew("0123456789", dir.file("shot.png"), {}, calls);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), AtomicWriteError::notWritable) << c.what;
        // An empty folder shows both that the final name was not created and that the temporary
        // file was removed.
        EXPECT_TRUE(dir.names().empty()) << c.what;
    }
}

TEST(AtomicFileWriter, CancellationIsCheckedOnlyWhenAsked) {
    TempDir dir;
    std::stop_source stop;
    stop.request_stop();
    auto cancelled = AtomicFileWriter::writeNew("x", dir.file("shot.png"), stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), AtomicWriteError::cancelled);
    EXPECT_TRUE(dir.names().empty());

    std::stop_source running;
    EXPECT_TRUE(AtomicFileWriter::writeNew("x", dir.file("shot.png"), running.get_token()));
    auto unchecked = AtomicFileWriter::writeNew("y", dir.file("shot.png"));
    ASSERT_TRUE(unchecked);
    // The number 1 shows that the write with a running token took shot.png, and that the cancelled
    // one before it had left that name free.
    EXPECT_EQ(*unchecked, dir.file("shot-1.png"));
}

TEST(AtomicFileWriter, AMissingFolderIsNotWritableAndIsNotCreated) {
    TempDir dir;
    auto result = AtomicFileWriter::writeNew("x", dir.file("missing/shot.png"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AtomicWriteError::notWritable);
    EXPECT_TRUE(dir.names().empty());
}

TEST(AtomicFileWriter, NewFilesAreOrdinaryUserFilesRespectingTheUmask) {
    TempDir dir;
    // The umask belongs to the whole process, so it is put back before the first assertion, which
    // would return early on failure.
    const mode_t old = ::umask(027);
    auto result = AtomicFileWriter::writeNew("x", dir.file("shot.png"));
    ::umask(old);
    ASSERT_TRUE(result);
    struct stat st {};
    ASSERT_EQ(::stat(result->c_str(), &st), 0);
    // The mask drops the file type bits. Ordinary files ask for 0666, and 0666 without the bits of
    // 027 is 0640; a private temporary file's 0600 would fail here.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AtomicFileWriter, ParallelWritersToOneNameEachGetTheirOwnFile) {
    TempDir dir;
    constexpr int kWriters = 8;
    // Sized in advance, so the threads write to separate elements and the vector does not move.
    // The results are read after all threads have been joined.
    std::vector<std::string> results(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] {
            auto r = AtomicFileWriter::writeNew(std::string(4096, static_cast<char>('a' + i)), dir.file("shot.png"));
            if (r) results[i] = *r;
        });
    for (auto& t : threads) t.join();
    std::set<std::string> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kWriters));
    for (int i = 0; i < kWriters; ++i) {
        // A failed writer leaves its entry empty. A single empty entry would still give eight
        // distinct strings, so the count above does not catch it.
        ASSERT_FALSE(results[i].empty());
        // A writer's content is one letter repeated 4096 times, so bytes mixed in from another
        // writer would show.
        EXPECT_EQ(readFile(results[i]), std::string(4096, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(dir.names().size(), static_cast<size_t>(kWriters));
}

TEST(AtomicFileWriter, MoveToFreeNameStopsAtTheCallersMaximumAndLeavesTheSource) {
    TempDir dir;
    for (const char* n : {"shot.png", "shot-1.png", "shot-2.png"}) dir.write(n, n);
    const std::string source = dir.write("incoming", "new");
    // The maximum is inclusive: 2 allows shot.png, shot-1.png and shot-2.png, which are all taken,
    // so the call reports EEXIST. Raising it to 3 admits shot-3.png, and the same source can be
    // used again because the failed call left it in place.
    auto full = AtomicFileWriter::moveToFreeName(source, dir.path(), "shot.png", 2);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), EEXIST);
    EXPECT_EQ(readFile(source), "new");
    auto placed = AtomicFileWriter::moveToFreeName(source, dir.path(), "shot.png", 3);
    ASSERT_TRUE(placed);
    EXPECT_EQ(*placed, dir.file("shot-3.png"));
    EXPECT_FALSE(std::filesystem::exists(source));
}

TEST(AtomicFileWriter, AReadOnlyFolderIsNotWritableAsUser) {
    // Root may write to a folder whatever its permission bits say, so the refusal can be seen only
    // by an unprivileged user.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    TempDir dir;
    dir.write("shot.png", "old");
    // Without the write bit no file can be created in the folder. The permissions are restored
    // right after the call, before an assertion can return and leave the folder read-only.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    auto result = AtomicFileWriter::writeNew("x", dir.file("shot.png"));
    ::chmod(dir.path().c_str(), 0700);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AtomicWriteError::notWritable);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"shot.png"}));
    EXPECT_EQ(readFile(dir.file("shot.png")), "old");
}

} // namespace
} // namespace tavrelo
