// When drafts are written: the scheduler on its own, over a real draft
// store and manual time, and through the editor model.

#include "EditorModelHarness.h"

#include "Editor/DraftScheduler.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace tavrelo::test {
namespace {

using namespace std::chrono_literals;
using app::ImageLoadState;

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

/// Moves the clock and lets what woke run, then waits for the draft store.
void advanceBy(EditorHarness& h, std::chrono::milliseconds by) {
    h.clock.advance(by);
    settle();
    h.idle();
}

/// A scheduler over a draft store in a temporary folder, on manual time;
/// the tabs whose delayed saves came due, in order.
struct SchedulerRig {
    TempDir dir;
    ManualClock clock;
    ManualSleeper sleeper{clock};
    std::shared_ptr<DraftStore> drafts = makeActor<DraftStore>(dir.file("Drafts"));
    std::vector<Uuid> due;
    std::optional<app::DraftScheduler> scheduler{std::in_place, drafts, sleeper,
                                                 [this](const Uuid& id) { due.push_back(id); }};

    static app::DraftScheduler::Session freshSession() {
        return app::DraftScheduler::Session(AnnotationSession(AnnotationDocument(Size{800, 600})));
    }
    static void addTo(app::DraftScheduler::Session& s) {
        s.session.apply([](AnnotationDocument& d) {
            d.annotations.mutate().push_back(annotation(rectangle(Rect(1, 1, 5, 5))));
        });
    }
    std::optional<AnnotationDraft> stored(const Uuid& id) const { return DraftFolder(drafts->directory()).load(id); }
    /// Waits until every save queued so far has been answered.
    void drain() { runUntilDone(drafts->load(Uuid::random())); }
    void pass(std::chrono::milliseconds span) {
        clock.advance(span);
        settle();
    }
    ~SchedulerRig() {
        scheduler.reset();
        drain();
    }
};

TEST(DraftScheduler, EachTabsSaveComesDueOnceItsEditsPauseForTheDelay) {
    SchedulerRig r;
    const Uuid a = Uuid::random(), b = Uuid::random();
    r.scheduler->schedule(a);
    r.pass(app::DraftScheduler::draftSaveDelay - 100ms);
    r.scheduler->schedule(a); // starts a's delay again
    r.scheduler->schedule(b);
    EXPECT_EQ(r.clock.sleeping(), 2u) << "one waiting save per tab";
    r.pass(app::DraftScheduler::draftSaveDelay - 1ms);
    EXPECT_TRUE(r.due.empty());
    r.pass(1ms);
    EXPECT_EQ(r.due, (std::vector<Uuid>{a, b}));
    r.pass(1s);
    EXPECT_EQ(r.due.size(), 2u);
}

TEST(DraftScheduler, AFlushDropsTheDelayedSaveAndWritesOnlyWorkThatChanged) {
    SchedulerRig r;
    const Uuid untouched = Uuid::random(), edited = Uuid::random();
    auto quiet = SchedulerRig::freshSession();
    auto busy = SchedulerRig::freshSession();
    SchedulerRig::addTo(busy);
    r.scheduler->schedule(untouched);
    r.scheduler->schedule(edited);
    r.scheduler->flush(untouched, &quiet);
    r.scheduler->flush(edited, &busy);
    r.scheduler->flush(Uuid::random(), nullptr); // a tab without a session: nothing to write
    r.drain();
    EXPECT_EQ(r.clock.sleeping(), 0u);
    EXPECT_FALSE(r.stored(untouched)) << "an untouched session never replaces a stored draft";
    EXPECT_FALSE(quiet.written);
    ASSERT_TRUE(r.stored(edited));
    EXPECT_EQ(r.stored(edited)->document.annotations->size(), 1u);
    EXPECT_TRUE(busy.written);
    r.pass(1s);
    EXPECT_TRUE(r.due.empty()) << "the dropped saves never come due";

    // Once written, a session is written even when it is back at its start:
    // here an empty one, which leaves nothing to keep.
    auto backAtStart = SchedulerRig::freshSession();
    backAtStart.written = true;
    r.scheduler->flush(edited, &backAtStart);
    r.drain();
    EXPECT_FALSE(r.stored(edited));
}

TEST(DraftScheduler, AtQuitEveryChangedSessionIsWrittenBeforeTheCallReturns) {
    SchedulerRig r;
    app::DraftScheduler::Sessions sessions;
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    for (const Uuid& id : {a, b, c}) sessions.emplace(id, SchedulerRig::freshSession());
    SchedulerRig::addTo(sessions.at(a));
    SchedulerRig::addTo(sessions.at(b));
    SchedulerRig::addTo(sessions.at(b));
    for (const Uuid& id : {a, b, c}) r.scheduler->schedule(id);
    r.scheduler->flushAllImmediately(sessions);
    ASSERT_TRUE(r.stored(a));
    ASSERT_TRUE(r.stored(b));
    EXPECT_EQ(r.stored(a)->document.annotations->size(), 1u);
    EXPECT_EQ(r.stored(b)->document.annotations->size(), 2u);
    EXPECT_FALSE(r.stored(c));
    settle();
    EXPECT_EQ(r.clock.sleeping(), 0u);
    r.pass(1s);
    EXPECT_TRUE(r.due.empty());
}

TEST(DraftScheduler, DestroyingTheSchedulerStopsEveryWaitingSave) {
    SchedulerRig r;
    r.scheduler->schedule(Uuid::random());
    r.scheduler->schedule(Uuid::random());
    ASSERT_EQ(r.clock.sleeping(), 2u);
    r.scheduler.reset();
    EXPECT_EQ(r.clock.sleeping(), 0u);
    r.pass(1s);
    EXPECT_TRUE(r.due.empty());
}

// Through the editor model.

TEST(EditorModelDrafts, ATabsDraftIsWrittenOnceItsEditsPauseForTheDelay) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10), b = h.addCapture(9);
    h.reload();
    h.selectLoaded(a.id());
    for (int i = 0; i < 10; ++i) {
        h.addRectangle(Rect(i, i, 5, 5));
        advanceBy(h, 30ms);
    }
    EXPECT_FALSE(std::filesystem::exists(h.draftFile(a.id())));
    advanceBy(h, 369ms); // 399 ms after the tenth edit
    EXPECT_FALSE(std::filesystem::exists(h.draftFile(a.id())));
    advanceBy(h, 1ms);
    EXPECT_EQ(h.storedAnnotations(a.id()), 10u);

    // Each tab has its own timer.
    h.addRectangle();
    advanceBy(h, 200ms);
    h.selectLoaded(b.id());
    h.addRectangle();
    advanceBy(h, 200ms);
    EXPECT_EQ(h.storedAnnotations(a.id()), 11u);
    EXPECT_FALSE(std::filesystem::exists(h.draftFile(b.id())));
    advanceBy(h, 200ms);
    EXPECT_EQ(h.storedAnnotations(b.id()), 1u);
}

TEST(EditorModelDrafts, ClosingATabWritesAtOnceAndTheDelayedSaveNeverRuns) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10);
    h.addCapture(9);
    h.reload();
    h.selectLoaded(a.id());
    h.addRectangle();
    advanceBy(h, 100ms);
    h.model->closeTab(a.id());
    h.idle();
    EXPECT_EQ(h.storedAnnotations(a.id()), 1u);
    const ino_t written = inodeOf(h.draftFile(a.id()));
    EXPECT_EQ(h.clock.sleeping(), 0u);
    advanceBy(h, 1s);
    EXPECT_EQ(inodeOf(h.draftFile(a.id())), written);
}

TEST(EditorModelDrafts, QuittingWritesEverySessionBeforeReturning) {
    EditorHarness h;
    h.preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::five; });
    std::vector<CaptureRecord> captures;
    for (int i = 0; i < 3; ++i) captures.push_back(h.addCapture(10 - i));
    h.reload();
    for (std::size_t i = 0; i < captures.size(); ++i) {
        h.selectLoaded(captures[i].id());
        for (std::size_t n = 0; n <= i; ++n) h.addRectangle();
    }
    h.idle();
    ASSERT_EQ(h.clock.sleeping(), 3u);
    h.model->flushAllDraftsImmediately();
    for (std::size_t i = 0; i < captures.size(); ++i) EXPECT_EQ(h.storedAnnotations(captures[i].id()), i + 1);
    settle();
    EXPECT_EQ(h.clock.sleeping(), 0u);
    // The pending saves never run.
    const ino_t written = inodeOf(h.draftFile(captures[2].id()));
    advanceBy(h, 1s);
    EXPECT_EQ(inodeOf(h.draftFile(captures[2].id())), written);
}

TEST(EditorModelDrafts, AQuitWriteIsNeverOvertakenByAnOlderSaveStillQueued) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10);
    h.reload();
    h.selectLoaded(a.id());
    h.addRectangle();

    // The store is busy until the quit's write has queued behind the delayed
    // save of the first state. (The bound only keeps a fault from hanging the suite.)
    DraftStore& store = *h.drafts;
    std::atomic<bool> started{false};
    std::atomic<std::size_t> queuedWhenFreed{0};
    auto busy = store.call([&store, &started, &queuedWhenFreed] {
        started = true;
        const auto bound = std::chrono::steady_clock::now() + 20s;
        while (store.callsWaiting() < 2 && std::chrono::steady_clock::now() < bound) QThread::yieldCurrentThread();
        queuedWhenFreed = store.callsWaiting();
    });
    while (!started) QThread::yieldCurrentThread();
    h.clock.advance(400ms);
    settle();
    EXPECT_EQ(store.callsWaiting(), 1u) << "the delayed save waits behind the busy store";
    h.addRectangle();
    h.model->flushAllDraftsImmediately();
    runUntilDone(std::move(busy));
    h.idle();
    EXPECT_EQ(queuedWhenFreed.load(), 2u) << "the quit's write was queued behind the older save";
    EXPECT_EQ(h.storedAnnotations(a.id()), 2u);
}

TEST(EditorModelDrafts, DraftFlagsTellWhichUnloadedTabsHoldUnexportedWork) {
    EditorHarness h;
    h.preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::five; });
    const CaptureRecord exported = h.addCapture(10), unexported = h.addCapture(9), none = h.addCapture(8),
                        loaded = h.addCapture(11);
    const AnnotationDocument document = documentWith({annotation(rectangle(Rect(1, 1, 5, 5)))});
    ASSERT_TRUE(h.drafts->saveImmediately(AnnotationDraft{document, document}, exported.id()));
    ASSERT_TRUE(h.drafts->saveImmediately(AnnotationDraft{document, std::nullopt}, unexported.id()));
    ASSERT_TRUE(h.drafts->saveImmediately(AnnotationDraft{document, std::nullopt}, loaded.id()));
    QSignalSpy flags(h.model.get(), &app::EditorModel::draftFlagsChanged);
    h.reload(); // selects and loads the newest, `loaded`, which reads its draft with its image
    h.idle();
    EXPECT_EQ(flags.count(), 1);
    h.reload(); // the same flags: nothing to tell
    h.idle();
    EXPECT_EQ(h.model->draftFlags(), (std::unordered_map<Uuid, bool>{{exported.id(), false}, {unexported.id(), true}}));
    EXPECT_EQ(flags.count(), 1);
    EXPECT_FALSE(h.model->hasUnexportedChanges(exported.id()));
    EXPECT_TRUE(h.model->hasUnexportedChanges(unexported.id()));
    EXPECT_FALSE(h.model->hasUnexportedChanges(none.id()));
    EXPECT_TRUE(h.model->hasUnexportedChanges(loaded.id()));
}

TEST(EditorModelDrafts, ALoadingTabsDraftIsReadOnlyWithItsImage) {
    // Each read of a draft that does not decode is logged once, so the log
    // counts the reads: a large draft read twice holds the store twice as long.
    EditorHarness h;
    const CaptureRecord shown = h.addCapture(10), missing = h.addCapture(9);
    h.images.remove(missing.original().path());
    const AnnotationDocument document = documentWith({annotation(rectangle(Rect(1, 1, 5, 5)))});
    ASSERT_TRUE(h.drafts->saveImmediately(AnnotationDraft{document, std::nullopt}, missing.id()));
    h.dir.write("Drafts/" + std::filesystem::path(h.draftFile(shown.id())).filename().string(), "{\"document\":");
    LogCapture log;
    h.reload(); // selects and loads `shown`
    h.idle();
    ASSERT_EQ(h.model->currentLoadState(), ImageLoadState::loaded);
    const auto unreadable = [&] {
        const auto lines = log.messages("history");
        return std::count(lines.begin(), lines.end(), "Draft unreadable; ignoring it");
    };
    EXPECT_EQ(unreadable(), 1);

    // A tab whose image cannot be had keeps the flag of the draft read with it.
    h.model->select(missing.id());
    ASSERT_TRUE(runUntil([&] { return h.model->loadState(missing.id()) == ImageLoadState::unavailable; }));
    EXPECT_TRUE(h.model->hasUnexportedChanges(missing.id()));
    EXPECT_EQ(unreadable(), 1);
}

TEST(EditorModelDrafts, AFailedWriteIsLoggedOncePerFlushAtQuitToo) {
    EditorHarness h;
    // A file where the drafts folder should be: every write fails.
    h.dir.write("Drafts", "not a folder");
    const CaptureRecord a = h.addCapture(10), b = h.addCapture(9);
    h.reload();
    h.selectLoaded(a.id());
    h.addRectangle();
    h.selectLoaded(b.id());
    h.addRectangle();
    LogCapture log;
    h.model->windowDidClose();
    h.idle();
    EXPECT_EQ(log.messages("history"), (std::vector<std::string>(2, "Draft autosave failed")));
    log.clear();
    h.model->flushAllDraftsImmediately();
    EXPECT_EQ(log.messages("history"), (std::vector<std::string>(2, "Draft autosave failed")));
    for (const auto& line : log.lines()) EXPECT_EQ(line.level, QtCriticalMsg);
}

} // namespace
} // namespace tavrelo::test
