/*
 * Runs the history repository as an actor, through the asynchronous calls its users make, while
 * the finer rules of the index are tested elsewhere. Each request returns a task, and the test's
 * main thread runs it to its end before checking the result. Repositories opened afresh on the
 * same file confirm that the data was saved and not merely held in memory.
 */
#include "Persistence/JSONHistoryRepository.h"

#include "HistoryTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrelo;
using test::makeRecord;
using test::run;
using test::TempDir;

namespace {

// Both parameters are taken by value because the coroutine is suspended while it waits; references
// could outlive what they point to.
QCoro::Task<std::vector<Expected<void, PersistenceError>>> upsertAll(std::shared_ptr<JSONHistoryRepository> repo,
                                                                     std::vector<CaptureRecord> records) {
    // Start every request before awaiting any: the actor takes them one at a time.
    std::vector<QCoro::Task<Expected<void, PersistenceError>>> pending;
    for (auto& r : records) pending.push_back(repo->upsert(r));
    std::vector<Expected<void, PersistenceError>> results;
    // Results are collected in the order of the requests, so each stays at the position of its
    // record.
    for (auto& task : pending) results.push_back(co_await task);
    co_return results;
}

TEST(JSONHistoryRepository, ServesEveryOperationThroughTheActor) {
    TempDir dir;
    auto repo = makeActor<JSONHistoryRepository>(dir.file("Tavrelo/history.json"), FileCalls::system());
    EXPECT_EQ(repo->retention(), JSONHistoryRepository::defaultRetention);
    EXPECT_EQ(makeActor<JSONHistoryRepository>(dir.file("x.json"), FileCalls::system(), 3)->retention(), 20);

    const FileFingerprint fingerprint{77, Date(1.25), 9};
    auto watched = makeRecord(20, CaptureSource::nativeWatcher, fingerprint);
    auto imported = makeRecord(30, CaptureSource::manualImport);
    ASSERT_TRUE(run(repo->upsert(watched)));
    ASSERT_TRUE(run(repo->upsert(imported)));

    EXPECT_EQ(*run(repo->allRecords()), (std::vector<CaptureRecord>{imported, watched}));
    // The import is newer but absent, since only watcher captures count as recent.
    EXPECT_EQ(*run(repo->recentRecords(5)), std::vector<CaptureRecord>{watched});
    EXPECT_TRUE(*run(repo->containsRecord(fingerprint)));
    EXPECT_EQ(run(repo->record(imported.id())), imported);
    ASSERT_TRUE(run(repo->removeRecord(watched.id())));
    EXPECT_FALSE(*run(repo->containsRecord(fingerprint)));

    // A fresh repository reads what the first one wrote.
    auto reread = makeActor<JSONHistoryRepository>(dir.file("Tavrelo/history.json"), FileCalls::system());
    EXPECT_EQ(*run(reread->allRecords()), std::vector<CaptureRecord>{imported});
}

TEST(JSONHistoryRepository, ConcurrentUpsertsAreTakenOneAtATime) {
    TempDir dir;
    auto repo = makeActor<JSONHistoryRepository>(dir.file("history.json"), FileCalls::system());
    std::vector<CaptureRecord> records;
    for (int i = 0; i < 40; ++i) records.push_back(makeRecord(i));
    for (const auto& result : run(upsertAll(repo, records))) EXPECT_TRUE(result);
    auto all = *run(repo->allRecords());
    EXPECT_EQ(all.size(), 40u);
    // The records are dated 0 to 39, so the last one made is the newest and must come first.
    EXPECT_EQ(all.front(), records.back());
    auto onDisk = makeActor<JSONHistoryRepository>(dir.file("history.json"), FileCalls::system());
    EXPECT_EQ(*run(onDisk->allRecords()), all);
}

TEST(JSONHistoryRepository, AFailedUpsertReachesTheCaller) {
    TempDir dir;
    // A plain file occupies the folder's name, so the folder can't be created and the upsert fails
    // before there is anywhere to write.
    dir.write("Tavrelo", "a file where the storage folder should be");
    auto repo = makeActor<JSONHistoryRepository>(dir.file("Tavrelo/history.json"), FileCalls::system());
    auto result = run(repo->upsert(makeRecord(1)));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().cause, PersistenceError::Cause::folderNotCreated);
    // Reading still succeeds and gives an empty list: the record that could not be saved was not
    // kept in memory.
    EXPECT_TRUE(run(repo->allRecords())->empty());
}

} // namespace
