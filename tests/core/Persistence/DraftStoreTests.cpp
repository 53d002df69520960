#include "Persistence/DraftStore.h"

#include "HistoryTestSupport.h"
#include "support/AnnotationBuilders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace tavrelo;
using test::run;
using test::TempDir;

namespace {

AnnotationDraft draftWith(int annotations) {
    std::vector<Annotation> list;
    for (int i = 0; i < annotations; ++i) list.push_back(test::annotation(test::rectangle(Rect(i, i, 4, 4))));
    return AnnotationDraft{AnnotationDocument(Size{100, 80}, std::nullopt, std::move(list)), std::nullopt};
}

TEST(DraftStore, ServesSaveLoadDeleteAndPruneThroughTheActor) {
    TempDir dir;
    auto store = makeActor<DraftStore>(dir.file("Drafts"));
    const Uuid kept = Uuid::random(), forgotten = Uuid::random(), quitting = Uuid::random();
    const AnnotationDraft keptDraft = draftWith(2);
    ASSERT_TRUE(run(store->save(keptDraft, kept)));
    ASSERT_TRUE(run(store->save(draftWith(1), forgotten)));
    ASSERT_TRUE(store->saveImmediately(draftWith(3), quitting));
    EXPECT_EQ(run(store->load(kept)), std::optional<AnnotationDraft>(keptDraft));
    EXPECT_EQ(run(store->load(quitting))->document.annotations->size(), 3u);

    // The forgotten draft holds unexported work: pruning keeps it.
    run(store->prune({kept}));
    EXPECT_TRUE(std::filesystem::exists(store->fileFor(forgotten)));

    run(store->deleteDraft(forgotten));
    EXPECT_EQ(run(store->load(forgotten)), std::nullopt);
    ASSERT_TRUE(run(store->save(draftWith(0), kept)));
    EXPECT_FALSE(std::filesystem::exists(store->fileFor(kept)));
}

TEST(DraftStore, AWaitingSaveLandsAfterAnOlderSaveStillQueued) {
    TempDir dir;
    auto store = makeActor<DraftStore>(dir.file("Drafts"));
    const Uuid id = Uuid::random();
    std::atomic<bool> go{false};
    // The store's thread is busy until the test is about to quit, and then a
    // little longer: the older save waits in the queue meanwhile.
    auto busy = store->call([&go] {
        while (!go.load()) QThread::yieldCurrentThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    auto older = store->save(draftWith(1), id);
    go.store(true);
    ASSERT_TRUE(store->saveWaiting(draftWith(2), id));
    // Written before it returned, and on the store's own thread: the older
    // save ran first, so nothing is left to replace it.
    EXPECT_EQ(DraftFolder(store->directory()).load(id)->document.annotations->size(), 2u);
    run(std::move(busy));
    ASSERT_TRUE(run(std::move(older)));
    EXPECT_EQ(run(store->load(id))->document.annotations->size(), 2u);
}

TEST(DraftStore, AWaitingSaveWritesOnTheCallingThreadOnceTheStoresThreadHasEnded) {
    TempDir dir;
    auto store = makeActor<DraftStore>(dir.file("Drafts"));
    store->thread()->quit();
    store->thread()->wait();
    const Uuid id = Uuid::random();
    ASSERT_TRUE(store->saveWaiting(draftWith(3), id));
    EXPECT_EQ(DraftFolder(store->directory()).load(id)->document.annotations->size(), 3u);
}

} // namespace
