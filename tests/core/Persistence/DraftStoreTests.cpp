#include "Persistence/DraftStore.h"

#include "HistoryTestSupport.h"
#include "support/AnnotationBuilders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>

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
    // The store's thread is busy until the older save and the waiting one are
    // both queued. (The bound only keeps a fault from hanging the suite.)
    auto busy = store->call([&store = *store] {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (store.callsWaiting() < 2 && std::chrono::steady_clock::now() < bound) QThread::yieldCurrentThread();
    });
    auto older = store->save(draftWith(1), id);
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
