/*
 * Exercises the history index, a JSON file of capture records that is read on first use, kept
 * newest first and rewritten by each successful upsert or removal. Most of the tests write a file
 * by hand, open an index on it, then compare what the index reports with what is on disk. The
 * central rule is that stored history is not lost silently: damaged content is kept under another
 * name before it is replaced, and a file that can't be read blocks writing until it can. A fixed
 * clock makes the names of those copies predictable, and captured logs show what was reported.
 */
#include "Persistence/HistoryIndex.h"

#include "HistoryTestSupport.h"
#include "support/LogCapture.h"
#include "support/Privileges.h"
#include "support/TempDir.h"
#include "support/UnreadableFiles.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <set>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

using namespace tavrelo;
using test::makeRecord;
using test::TempDir;

namespace {

constexpr std::int64_t kNow = 1700000000;
const std::string kUnreadableMessage = "History index unreadable; moved aside and starting empty";

// The clock stands at 1700000000.75, and the copies are expected under 1700000000, so the fraction
// must be cut off; rounding would give 1700000001. The clock never moves, which lets the tests
// provoke clashing names.
std::unique_ptr<HistoryIndex> repositoryAt(const std::string& file, int retention = 100) {
    return std::make_unique<HistoryIndex>(file, retention, FileCalls::system(),
                                          [] { return Date::fromUnixSeconds(kNow + 0.75); });
}

std::vector<CaptureRecord> all(HistoryIndex& index) {
    return index.records();
}

std::vector<double> datesOf(const std::vector<CaptureRecord>& records) {
    std::vector<double> out;
    for (const auto& r : records) out.push_back(r.capturedAt().secondsSinceReferenceDate);
    return out;
}

// Version 1 is what the index itself writes. Passing another number, such as 7, shows that loading
// accepts it and that a later write puts 1 back.
std::string indexText(const std::vector<CaptureRecord>& records, std::int64_t version = 1) {
    auto json = HistoryIndexFile::indexJson(records);
    json["schemaVersion"] = version;
    return *encodeJson(json);
}

// Reads the file directly rather than through an index under test, so records held only in memory
// can't pass for saved ones. It also fails the test if a record was skipped. On a failed read it
// returns an empty list, so the caller's own comparison still runs.
std::vector<CaptureRecord> onDisk(const std::string& file) {
    auto read = HistoryIndexFile::read(file, FileCalls::system());
    auto* index = std::get_if<HistoryIndexFile::Index>(&read);
    EXPECT_NE(index, nullptr) << file;
    if (index) {
        EXPECT_TRUE(index->skipped.empty()) << file;
    }
    return index ? index->records : std::vector<CaptureRecord>{};
}

// A retention of 5 is raised to 20, while 100 is above that floor and stays as given.
TEST(HistoryIndex, RetentionIsAtLeastTheLargestTabLimit) {
    TempDir dir;
    EXPECT_EQ(repositoryAt(dir.file("h.json"), 5)->retention(), 20);
    EXPECT_EQ(repositoryAt(dir.file("h.json"), 100)->retention(), 100);
}

TEST(HistoryIndex, MissingFileIsEmptyAndCreatedOnlyByTheFirstUpsert) {
    TempDir dir;
    const std::string file = dir.file("Tavrelo/history.json");
    auto repo = repositoryAt(file);
    EXPECT_TRUE(all(*repo).empty());
    // Reading must leave no trace: not even the parent folder is made. The first upsert then has
    // to create both folder and file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("Tavrelo")));
    ASSERT_TRUE(repo->upsert(makeRecord(10)));
    EXPECT_EQ(onDisk(file).size(), 1u);
}

TEST(HistoryIndex, UnreadableIndexIsMovedAsideLoggedOnceAndReplacedByTheNextUpsert) {
    const std::string valid = indexText({makeRecord(1), makeRecord(2)});
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty array", "[]"},
        {"empty object", "{}"},
        {"records not a list", R"({"records":{"a":1},"schemaVersion":1})"},
        {"not JSON", "history"},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"records missing", R"({"schemaVersion":1})"},
        {"version missing", R"({"records":[]})"},
    };
    for (const auto& [name, bytes] : cases) {
        TempDir dir;
        const std::string file = dir.write("history.json", bytes);
        test::LogCapture log;
        auto repo = repositoryAt(file);
        EXPECT_TRUE(all(*repo).empty()) << name;
        // The second read proves that the damaged file is handled once: the log below must hold a
        // single message, not two.
        EXPECT_TRUE(all(*repo).empty()) << name;
        EXPECT_EQ(test::readFile(dir.file("history.corrupt-1700000000.json")), bytes) << name;
        EXPECT_EQ(log.messages("history"), std::vector<std::string>{kUnreadableMessage}) << name;
        EXPECT_EQ(log.lines().at(0).level, QtCriticalMsg);

        ASSERT_TRUE(repo->upsert(makeRecord(7))) << name;
        EXPECT_EQ(onDisk(file).size(), 1u) << name;
    }
}

struct BadRecordCase {
    const char* name;
    // Changes the JSON of one otherwise valid record in place, so each case has exactly one thing
    // wrong.
    std::function<void(Json&)> spoil;
    std::string reasonPath; ///< where the reason logged points
};

TEST(HistoryIndex, ARecordThatDoesNotDecodeIsLeftOutLoggedAndKeptInACopyBeforeTheNextWrite) {
    const std::vector<BadRecordCase> cases = {
        {"id a number", [](Json& r) { r["id"] = 12345; }, "records[1].id"},
        {"unknown source", [](Json& r) { r["source"] = "folderWatcher"; }, "records[1].source"},
        {"not an object", [](Json& r) { r = "record"; }, "records[1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::vector<CaptureRecord> good = {makeRecord(1), makeRecord(3), makeRecord(4)};
        Json index = HistoryIndexFile::indexJson(good);
        Json bad = makeRecord(2).toJson();
        c.spoil(bad);
        // The bad record goes in at position 1, between dates 1 and 3, which is why the reasons
        // point at records[1]. The position counts from zero in file order, not in the
        // newest-first order of the results.
        index["records"].insert(index["records"].begin() + 1, bad);
        const std::string bytes = *encodeJson(index);
        const std::string file = dir.write("history.json", bytes);

        test::LogCapture log;
        auto repo = repositoryAt(file);
        EXPECT_EQ(datesOf(all(*repo)), (std::vector<double>{4, 3, 1}));
        EXPECT_EQ(datesOf(all(*repo)), (std::vector<double>{4, 3, 1}));
        const auto messages = log.messages("history");
        ASSERT_EQ(messages.size(), 1u) << "logged once, at the read";
        // rfind with position 0 tests for a prefix. The text after the path is left open, so the
        // decoder's wording may change without breaking this test.
        EXPECT_EQ(messages[0].rfind("History record 1 unreadable; left out: " + c.reasonPath + ": ", 0), 0u)
            << messages[0];
        // Nothing moved or copied while nothing is written; the drafts are not pruned against it.
        EXPECT_EQ(test::readFile(file), bytes);
        EXPECT_FALSE(std::filesystem::exists(dir.file("history.corrupt-1700000000.json")));
        // The flag is set although the file was not moved and three records loaded. Pruning drafts
        // against this list would treat the draft of the skipped record as unwanted.
        EXPECT_TRUE(repo->foundUnreadableIndex());

        // The next write keeps the file as read, then replaces it; later writes copy nothing more.
        ASSERT_TRUE(repo->upsert(makeRecord(5)));
        EXPECT_EQ(test::readFile(dir.file("history.corrupt-1700000000.json")), bytes);
        // The rewritten file holds the three good records and the new one; the bad record now
        // lives only in the copy.
        EXPECT_EQ(datesOf(onDisk(file)), (std::vector<double>{5, 4, 3, 1}));
        ASSERT_TRUE(repo->upsert(makeRecord(6)));
        // A second copy made in the same second would get the suffix -1, so its absence shows that
        // the later write copied nothing.
        EXPECT_FALSE(std::filesystem::exists(dir.file("history.corrupt-1700000000-1.json")));
        EXPECT_EQ(onDisk(file).size(), 5u);
    }
}

// Each read uses a new index, but both clocks show the same second. The second copy must take the
// suffix -1 instead of replacing the first.
TEST(HistoryIndex, TwoCorruptionsInOneSecondKeepBothCopies) {
    TempDir dir;
    const std::string file = dir.write("history.json", "first");
    EXPECT_TRUE(all(*repositoryAt(file)).empty());
    dir.write("history.json", "second");
    EXPECT_TRUE(all(*repositoryAt(file)).empty());
    EXPECT_EQ(test::readFile(dir.file("history.corrupt-1700000000.json")), "first");
    EXPECT_EQ(test::readFile(dir.file("history.corrupt-1700000000-1.json")), "second");
}

TEST(HistoryIndex, AnIndexThatCannotBeMovedAsideIsNeverOverwritten) {
    TempDir dir;
    const std::string file = dir.write("history.json", "precious but unreadable");
    // Every name the move could take is taken already.
    dir.write("history.corrupt-1700000000.json", "older");
    // Together with the plain name this takes 1000 names, the plain one and the suffixes 1 to 999,
    // so the search for a free one has to give up.
    for (int n = 1; n <= 999; ++n) dir.write("history.corrupt-1700000000-" + std::to_string(n) + ".json", "x");
    auto repo = repositoryAt(file);
    test::LogCapture log;
    EXPECT_TRUE(all(*repo).empty());
    EXPECT_EQ(log.messages("history"),
              std::vector<std::string>{"History index unreadable; could not move it aside, starting empty"})
        << "\"moved aside\" only when it was";

    // With no copy possible, the write is refused rather than the only copy of the old content
    // being replaced. The refused record must not show up in memory either, as the check on the
    // records below confirms.
    auto result = repo->upsert(makeRecord(1));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().cause, PersistenceError::Cause::unreadableFileKept);
    EXPECT_EQ(test::readFile(file), "precious but unreadable");
    EXPECT_EQ(test::readFile(dir.file("history.corrupt-1700000000.json")), "older");
    EXPECT_TRUE(all(*repo).empty());

    // Once a name is free again the file is kept aside and the write goes ahead.
    std::filesystem::remove(dir.file("history.corrupt-1700000000-500.json"));
    // The same index object succeeds now, so the failed move is not remembered as final: the write
    // tries again and finds the one gap, 500.
    ASSERT_TRUE(repo->upsert(makeRecord(1)));
    EXPECT_EQ(test::readFile(dir.file("history.corrupt-1700000000-500.json")), "precious but unreadable");
    EXPECT_EQ(onDisk(file).size(), 1u);
}

TEST(HistoryIndex, LoadSortsNewestFirstKeepingFileOrderForEqualDates) {
    TempDir dir;
    auto a = makeRecord(10), b = makeRecord(20), c1 = makeRecord(30), c2 = makeRecord(30), d = makeRecord(40);
    // The file is in oldest-first order with c1 before c2, both dated 30. Reversing the file would
    // give c2 before c1, so only a stable sort by date passes. Version 7 also shows that an
    // unfamiliar version number doesn't stop the load.
    const std::string file = dir.write("history.json", indexText({a, b, c1, c2, d}, 7));
    auto records = all(*repositoryAt(file));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records, (std::vector<CaptureRecord>{d, c1, c2, b, a}));
}

// The file holds the id twice, dated 30 and 5, and both must go. The replacement is dated 20,
// equal to an existing record, and lands behind it: same, replacement, older.
TEST(HistoryIndex, UpsertReplacesEveryCopyOfTheIdAndSortsStably) {
    TempDir dir;
    const Uuid id = Uuid::random();
    auto older = makeRecord(10), same = makeRecord(20), dup1 = makeRecord(30, CaptureSource::manualImport, {}, id),
         dup2 = makeRecord(5, CaptureSource::manualImport, {}, id);
    const std::string file = dir.write("history.json", indexText({older, dup1, same, dup2}));
    auto repo = repositoryAt(file);

    auto replacement = makeRecord(20, CaptureSource::nativeWatcher, {}, id, "/moved/shot.png");
    ASSERT_TRUE(repo->upsert(replacement));
    const std::vector<CaptureRecord> expected{same, replacement, older};
    EXPECT_EQ(all(*repo), expected) << "an equal date lands after the existing record";
    EXPECT_EQ(onDisk(file), expected);
}

// Loading keeps every stored record, however many; the limit applies at the next upsert. The new
// record takes part in the trimming like the others, so one older than all the rest is dropped at
// once, although the upsert still reports success.
TEST(HistoryIndex, RetentionTrimsTheOldestOnUpsertOnly) {
    struct Case {
        const char* name;
        int retention;
        int stored;
        double newDate;
        std::size_t expectedCount;
        bool newRecordKept;
    };
    const std::vector<Case> cases = {
        {"101st newest", 100, 100, 1000, 100, true},
        {"101st older than all", 100, 100, -5, 100, false},
        {"150 loaded trimmed on upsert", 100, 150, 1000, 100, true},
        {"retention 5 keeps 20", 5, 25, 1000, 20, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<CaptureRecord> stored;
        for (int i = 0; i < c.stored; ++i) stored.push_back(makeRecord(i));
        const std::string file = dir.write("history.json", indexText(stored));
        auto repo = repositoryAt(file, c.retention);
        EXPECT_EQ(all(*repo).size(), static_cast<std::size_t>(c.stored)) << c.name << ": whole until an upsert";

        auto fresh = makeRecord(c.newDate);
        ASSERT_TRUE(repo->upsert(fresh)) << c.name;
        auto records = all(*repo);
        EXPECT_EQ(records.size(), c.expectedCount) << c.name;
        EXPECT_EQ(std::find(records.begin(), records.end(), fresh) != records.end(), c.newRecordKept) << c.name;
        // What is dropped is always the oldest.
        const auto dates = datesOf(records);
        // Walking backwards from the end must give rising dates, which means the list itself is
        // newest first.
        EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend())) << c.name;
        if (c.newRecordKept) {
            // Stored dates run from 0 to stored - 1, and the new record takes one of the places.
            // With 100 stored and 100 kept, the oldest left is 100 - 100 + 1 = 1; with 150 stored
            // it is 51; with 25 stored and 20 kept it is 6.
            EXPECT_EQ(dates.back(), c.stored - static_cast<double>(c.expectedCount) + 1) << c.name;
        }
    }
}

TEST(HistoryIndex, RemoveRewritesTheFileEvenWhenNothingMatches) {
    TempDir dir;
    auto a = makeRecord(2), b = makeRecord(1);
    const std::string file = dir.write("history.json", indexText({a, b}, 7));
    auto repo = repositoryAt(file);
    ASSERT_TRUE(repo->removeRecord(Uuid::random()));
    // The version changing from 7 to 1 is the proof of a rewrite, since the records themselves are
    // the same.
    EXPECT_EQ(test::readFile(file), indexText({a, b}, 1));
    ASSERT_TRUE(repo->removeRecord(a.id()));
    EXPECT_EQ(onDisk(file), std::vector<CaptureRecord>{b});
}

TEST(HistoryIndex, RecentRecordsTakeWatcherCapturesOnly) {
    TempDir dir;
    auto m1 = makeRecord(40, CaptureSource::manualImport), w1 = makeRecord(30),
         m2 = makeRecord(20, CaptureSource::manualImport), w2 = makeRecord(10);
    auto repo = repositoryAt(dir.write("history.json", indexText({m1, w1, m2, w2})));
    // The limit counts after imports are left out: a limit of 1 gives w1 although m1 is newer.
    // Zero and negative limits give an empty list.
    const std::vector<std::pair<int, std::vector<CaptureRecord>>> table = {{3, {w1, w2}}, {1, {w1}}, {0, {}}, {-1, {}}};
    for (const auto& [limit, expected] : table) {
        EXPECT_EQ(repo->recentRecords(limit), expected) << limit;
    }
}

TEST(HistoryIndex, ContainsMatchesWholeFingerprintsInBothSources) {
    TempDir dir;
    const FileFingerprint withNumber{100, Date(5.5), 42};
    const FileFingerprint manual{300, Date(7), std::nullopt};
    auto repo = repositoryAt(
        dir.write("history.json", indexText({makeRecord(1, CaptureSource::nativeWatcher, withNumber),
                                             makeRecord(2, CaptureSource::manualImport, manual), makeRecord(3)})));
    // Size, date and file number must all agree. A missing file number matches only another
    // missing one and is no wildcard for 42, and dates are compared without tolerance, so
    // 5.5000001 is not 5.5.
    const std::vector<std::pair<FileFingerprint, bool>> table = {
        {withNumber, true},
        {FileFingerprint{100, Date(5.5), std::nullopt}, false},
        {FileFingerprint{100, Date(5.5000001), 42}, false},
        {FileFingerprint{101, Date(5.5), 42}, false},
        {manual, true},
    };
    for (const auto& [fingerprint, expected] : table) {
        EXPECT_EQ(repo->containsRecord(fingerprint), expected) << fingerprint.fileSize;
    }
}

TEST(HistoryIndex, RecordByIdGivesTheFirstInHistoryOrder) {
    TempDir dir;
    const Uuid id = Uuid::random();
    auto newer = makeRecord(9, CaptureSource::nativeWatcher, {}, id, "/a.png");
    auto older = makeRecord(1, CaptureSource::nativeWatcher, {}, id, "/b.png");
    // The older record comes first in the file, so returning the newer one shows that the lookup
    // follows the sorted order, not the file order.
    auto repo = repositoryAt(dir.write("history.json", indexText({older, newer})));
    EXPECT_EQ(repo->record(id), newer);
    EXPECT_EQ(repo->record(Uuid::random()), std::nullopt);
}

// Pins the stored format: keys in alphabetical order, slashes escaped, absent fields left out, ids
// in upper case and bookmark bytes in Base64, so that 0, 1, 2 become AAEC. A whole date is written
// without a fraction. The import is saved first but appears second, because the newer date leads.
TEST(HistoryIndex, WritesTheIndexByteExactly) {
    TempDir dir;
    const std::string file = dir.file("history.json");
    auto repo = repositoryAt(file);
    auto watched = CaptureRecord(*Uuid::parse("6f1c2e0a-1b2c-4d3e-8f40-112233445566"), Date(700000000.5),
                                 StoredFileReference("/home/ada/Desktop/Shot 1.png"), std::nullopt,
                                 FileFingerprint{1234, Date(700000000.5), 42}, std::nullopt, std::nullopt,
                                 CaptureSource::nativeWatcher, std::nullopt);
    // The bookmark bytes begin with a zero, so the length 3 must be given; without it the string
    // would end before its first byte.
    auto imported =
        CaptureRecord(*Uuid::parse("0A0B0C0D-0E0F-4011-8213-141516171819"), Date(690000000),
                      StoredFileReference("/tmp/b.png", std::string("\0\1\2", 3)), StoredFileReference("/x/y.png"),
                      std::nullopt, Text("a/b.json"), std::nullopt, CaptureSource::manualImport, Date(700000001));
    ASSERT_TRUE(repo->upsert(imported));
    ASSERT_TRUE(repo->upsert(watched));
    EXPECT_EQ(
        test::readFile(file),
        R"({"records":[{"capturedAt":700000000.5,"fingerprint":{"contentModificationDate":700000000.5,)"
        R"("fileNumber":42,"fileSize":1234},"id":"6F1C2E0A-1B2C-4D3E-8F40-112233445566",)"
        R"("original":{"path":"\/home\/ada\/Desktop\/Shot 1.png"},"source":"nativeWatcher"},)"
        R"({"annotationsFileName":"a\/b.json","capturedAt":690000000,"id":"0A0B0C0D-0E0F-4011-8213-141516171819",)"
        R"("lastOpenedAt":700000001,"managedCopy":{"path":"\/x\/y.png"},)"
        R"("original":{"bookmarkData":"AAEC","path":"\/tmp\/b.png"},"source":"manualImport"}],"schemaVersion":1})");
}

TEST(HistoryIndex, FailedWriteLeavesFileAndRecordsAsTheyWereAsUser) {
    // A privileged user may write despite the folder's mode, and the failure under test would
    // never happen.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    TempDir dir;
    auto kept = makeRecord(1);
    const std::string file = dir.write("history.json", indexText({kept}));
    auto repo = repositoryAt(file);
    // Loads the records before the folder is locked, so the later checks compare against a list
    // already in memory.
    ASSERT_EQ(all(*repo).size(), 1u);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);

    auto result = repo->upsert(makeRecord(2));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().cause, PersistenceError::Cause::notWritable);
    EXPECT_EQ(result.error().errorNumber, EACCES);
    EXPECT_EQ(all(*repo), std::vector<CaptureRecord>{kept});
    EXPECT_EQ(test::readFile(file), indexText({kept}));
    // A removal has to keep its record when the write fails, or memory and file would disagree
    // until the next load.
    EXPECT_FALSE(repo->removeRecord(kept.id()));
    EXPECT_EQ(all(*repo), std::vector<CaptureRecord>{kept});
}

/// A file that could not be read is not a damaged one: it is neither moved
/// aside nor written over, every request says so, and once it can be read
/// again the history is all there and the next write keeps it.
void expectAnIndexThatCannotBeReadIsKept(const test::ReadBreaker& breaker) {
    TempDir dir;
    const auto kept = makeRecord(1);
    const std::string file = dir.write("history.json", indexText({kept}));
    breaker.breakReading(file);
    test::LogCapture log;
    // The breaker's own file calls are passed in, so a fault can come from them as well as from
    // the file itself.
    HistoryIndex index(file, 100, breaker.calls, [] { return Date::fromUnixSeconds(kNow); });

    auto loaded = index.load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().cause, PersistenceError::Cause::notReadable);
    EXPECT_EQ(loaded.error().errorNumber, breaker.errorNumber);
    EXPECT_TRUE(index.records().empty());
    // Both requests run before the first pass of the loop, as the list is built up front. Each
    // must report the read failure, not a write error.
    for (auto result : {index.upsert(makeRecord(2)), index.removeRecord(kept.id())}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().cause, PersistenceError::Cause::notReadable);
    }
    EXPECT_EQ(dir.names(), std::set<std::string>{"history.json"}) << "nothing moved aside, nothing written";
    EXPECT_FALSE(log.contains("history", kUnreadableMessage));
    ASSERT_FALSE(log.messages("history").empty());
    EXPECT_EQ(log.lines().front().level, QtCriticalMsg);

    breaker.mendReading(file);
    // The same index object now returns the old record, so a failed read is not stored as an empty
    // history. Otherwise the upsert below would leave one record instead of two.
    EXPECT_EQ(all(index), std::vector<CaptureRecord>{kept});
    ASSERT_TRUE(index.upsert(makeRecord(2)));
    EXPECT_EQ(onDisk(file).size(), 2u);
}

TEST(HistoryIndex, AnIndexWithoutReadPermissionIsLeftInPlaceAndNotOverwrittenAsUser) {
    TAVRELO_REQUIRE_UNPRIVILEGED();
    expectAnIndexThatCannotBeReadIsKept(test::withoutReadPermission());
}

TEST(HistoryIndex, AnIOErrorWhileReadingTheIndexIsNotCorruption) {
    expectAnIndexThatCannotBeReadIsKept(test::withIOErrors());
}

TEST(HistoryIndex, LeftoversOfInterruptedWritesAreClearedWhenTheHistoryIsFirstRead) {
    TempDir dir;
    const std::string file = dir.write("history.json", indexText({makeRecord(1)}));
    const std::string old = dir.write(".tavrelo-0A0B0C0D-0E0F-4011-8213-141516171819.tmp", "killed write");
    dir.write(".tavrelo-1A0B0C0D-0E0F-4011-8213-141516171819.tmp", "running write");
    // The first entry leaves the access time alone and the second sets the modification time an
    // hour back.
    const timespec longAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), longAgo, 0), 0);

    auto repo = repositoryAt(file);
    EXPECT_EQ(all(*repo).size(), 1u);
    // Only the old leftover is cleared. The other has just been written and could belong to a
    // write still running, so deleting it would break that write.
    EXPECT_EQ(dir.names(),
              (std::set<std::string>{"history.json", ".tavrelo-1A0B0C0D-0E0F-4011-8213-141516171819.tmp"}));
}

} // namespace
