/*
 * Drives the editor model through a harness and checks which decoded images, load states, sessions
 * and draft files remain after tabs are selected, closed or opened, or the window is hidden. A
 * typical test adds captures, reloads so that they become tabs, selects one, and compares the
 * model's state with counters of decodes, thumbnails and live images. Pixels and load state go
 * together, while a tab's editing session can outlive both. The image source has a gate: a test
 * closes it before the step whose decode must stay pending and opens it afterwards, so the order
 * of those calls matters.
 */
#include "EditorModelHarness.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavrelo::test {
namespace {

using app::ImageLoadState;

// The limit of five is set before the reload so that four captures fit as tabs. Times run 100, 99,
// 98, 97, so the returned records are ordered newest first.
std::vector<CaptureRecord> fourCaptures(EditorHarness& h) {
    h.preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::five; });
    std::vector<CaptureRecord> records;
    for (int i = 0; i < 4; ++i) records.push_back(h.addCapture(100 - i));
    h.reload();
    h.idle();
    return records;
}

// Asks for pixels and the loaded state together, so a pending or failed load does not pass as
// cached.
bool cached(EditorHarness& h, const CaptureRecord& r) {
    return !h.model->image(r.id()).isNull() && h.model->loadState(r.id()) == ImageLoadState::loaded;
}

TEST(EditorModelImages, KeepsTheThreeMostRecentlySelectedImagesAndEverySession) {
    EditorHarness h;
    const auto r = fourCaptures(h);
    const auto &a = r[0], &b = r[1], &c = r[2], &d = r[3];
    h.selectLoaded(a.id());
    // Gives A's session an undoable edit, which has to survive the eviction of A's pixels.
    h.addRectangle();
    // Selected in the order A, B, C, D, the fourth image pushes out A, the one selected longest
    // ago.
    for (const auto* x : {&b, &c, &d}) h.selectLoaded(x->id());
    EXPECT_TRUE(h.model->image(a.id()).isNull());
    EXPECT_EQ(h.model->loadState(a.id()), std::nullopt);
    ASSERT_NE(h.model->session(a.id()), nullptr);
    for (const auto* x : {&b, &c, &d}) EXPECT_TRUE(cached(h, *x));

    // A draft stored meanwhile is not used: the session answers for A.
    ASSERT_TRUE(h.drafts->saveImmediately(
        AnnotationDraft{documentWith({annotation(rectangle(Rect(1, 1, 2, 2))), annotation(rectangle(Rect(3, 3, 2, 2)))},
                                     {800, 600}),
                        std::nullopt},
        a.id()));
    const int decodes = h.images.decodesStarted();
    h.selectLoaded(a.id());
    EXPECT_EQ(h.images.decodesStarted(), decodes + 1);
    // The session holds one annotation and the stored draft two, so a size of 2 would mean that
    // the draft had replaced the session.
    EXPECT_EQ(h.model->session(a.id())->document().annotations->size(), 1u);
    EXPECT_TRUE(h.model->session(a.id())->canUndo());
    // A's return makes the order C, D, A, which leaves B as the oldest.
    EXPECT_FALSE(cached(h, b));
    for (const auto* x : {&c, &d, &a}) EXPECT_TRUE(cached(h, *x));

    // Selecting a cached image decodes nothing and evicts nothing.
    QSignalSpy images(h.model.get(), &app::EditorModel::imageChanged);
    h.model->select(c.id());
    settle();
    EXPECT_EQ(h.images.decodesStarted(), decodes + 1);
    EXPECT_EQ(images.count(), 0);
    for (const auto* x : {&c, &d, &a}) EXPECT_TRUE(cached(h, *x));
}

TEST(EditorModelImages, NothingIsDecodedWhileNoWindowIsShown) {
    EditorHarness h;
    h.model = h.makeHiddenModel();
    h.addCapture(10);
    h.reload();
    // A capture arriving with no window open selects its tab and decodes nothing.
    const CaptureRecord added = h.addCapture(11);
    runUntilDone(h.model->handleNewCapture(added, false));
    h.idle();
    EXPECT_EQ(h.tabIDs().size(), 2u);
    // Without a selection there would be nothing to decode, and the zero counts below would prove
    // nothing.
    ASSERT_TRUE(h.model->selectedID());
    EXPECT_EQ(h.images.decodesStarted(), 0);
    EXPECT_EQ(h.images.thumbnailsMade(), 0);
    EXPECT_TRUE(h.model->currentImage().isNull());

    // The window's show decodes the selected tab, and the strip's thumbnails.
    h.model->windowDidShow();
    ASSERT_TRUE(runUntil([&] { return h.model->currentLoadState() == ImageLoadState::loaded; }));
    EXPECT_FALSE(h.model->currentImage().isNull());
    EXPECT_EQ(h.images.decodesStarted(), 1);
    // Thumbnails are made for both tabs, but the full decode is made for the selected one alone.
    ASSERT_TRUE(runUntil([&] { return h.images.thumbnailsMade() == 2; }));
}

TEST(EditorModelImages, TheWindowsCloseLetsGoOfEveryDecodedImageEvenOneStillDecoding) {
    EditorHarness h;
    std::vector<CaptureRecord> records;
    for (int i = 0; i < 3; ++i) {
        const std::string path = h.dir.file("counted-" + std::to_string(i) + ".png");
        // Counted images show how many decoded images are still alive; a null image in the model
        // would not tell whether something else still holds the pixels.
        h.images.addCounted(path, 64, 48);
        records.push_back(h.addRecord(10 - i, path));
    }
    h.reload();
    h.selectLoaded(records[0].id());
    h.selectLoaded(records[1].id());
    ASSERT_EQ(h.images.liveImages(), 2);

    // The third still decodes when the window closes.
    h.images.close();
    h.model->select(records[2].id());
    h.model->windowDidClose();
    h.images.open();
    h.idle();
    // The late decode has ended by now. A count of 1 would mean that its result was kept although
    // the window had closed.
    EXPECT_EQ(h.images.liveImages(), 0);
    for (const CaptureRecord& r : records) {
        EXPECT_TRUE(h.model->image(r.id()).isNull());
        EXPECT_EQ(h.model->loadState(r.id()), std::nullopt);
        // Its session is made all the same: the next show finds its draft's place.
        EXPECT_NE(h.model->session(r.id()), nullptr);
    }
    EXPECT_EQ(h.model->selectedID(), records[2].id());
}

TEST(EditorModelImages, ADraftOfAnotherSizeIsIgnoredAndNeverOverwrittenUntilTheUserEdits) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10, 2880, 1800);
    // The draft was drawn on 1440 by 900 pixels, half the capture's size in each direction, so its
    // coordinates belong to another pixel grid.
    const AnnotationDraft old{documentWith({annotation(rectangle(Rect(5, 5, 20, 20)))}, {1440, 900}), std::nullopt};
    ASSERT_TRUE(h.drafts->saveImmediately(old, a.id()));
    // Compares raw bytes, so even a rewrite that keeps the draft's meaning would show.
    const std::string before = readFile(h.draftFile(a.id()));
    h.reload();
    h.selectLoaded(a.id());
    const AnnotationSession* s = h.model->session(a.id());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->document().isEmpty());
    EXPECT_EQ(s->document().imagePixelSize, (Size{2880, 1800}));

    // Closing the window and quitting write nothing for an untouched session.
    h.model->windowDidClose();
    h.model->flushAllDraftsImmediately();
    h.idle();
    EXPECT_EQ(readFile(h.draftFile(a.id())), before);

    // Once the user edits, every flush writes, the undone state too.
    h.addRectangle();
    h.model->windowDidClose();
    h.idle();
    EXPECT_EQ(h.storedDraft(a.id())->document.imagePixelSize, (Size{2880, 1800}));
    EXPECT_EQ(h.storedAnnotations(a.id()), 1u);
    // The undo empties the document again, but the session now counts as edited. The flush
    // therefore applies the empty state, which is stored as no file at all.
    h.model->undo();
    h.model->windowDidClose();
    h.idle();
    EXPECT_FALSE(std::filesystem::exists(h.draftFile(a.id())));
}

// Closing a tab is one more moment at which a session could be written. This session is empty
// because the draft's size did not match, so writing it would lose the stored draft.
TEST(EditorModelImages, ClosingAnUntouchedTabLeavesItsDraftByteForByte) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10, 2880, 1800);
    h.addCapture(9);
    ASSERT_TRUE(h.drafts->saveImmediately(
        AnnotationDraft{documentWith({annotation(rectangle(Rect(5, 5, 20, 20)))}, {1440, 900}), std::nullopt}, a.id()));
    const std::string before = readFile(h.draftFile(a.id()));
    h.reload();
    h.selectLoaded(a.id());
    h.model->closeTab(a.id());
    h.idle();
    ASSERT_EQ(h.model->session(a.id()), nullptr);
    EXPECT_EQ(readFile(h.draftFile(a.id())), before);
}

TEST(EditorModelImages, ALoadEndingAfterItsTabClosedStoresNothing) {
    EditorHarness h;
    // B is the older capture. The reload selects the newest, so B has not been loaded when the
    // gate closes.
    const CaptureRecord b = h.addCapture(9);
    h.addCapture(10);
    h.reload();
    h.idle();

    // Closed while decoding: nothing is stored when the decode ends.
    h.images.close();
    h.model->select(b.id());
    ASSERT_EQ(h.model->loadState(b.id()), ImageLoadState::loading);
    h.model->closeTab(b.id());
    h.images.open();
    h.idle();
    EXPECT_EQ(h.model->session(b.id()), nullptr);
    EXPECT_TRUE(h.model->image(b.id()).isNull());
    EXPECT_EQ(h.model->loadState(b.id()), std::nullopt);
}

TEST(EditorModelImages, ALoadEndingForATabLeftBehindStoresItsImageButAsksForNoFit) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10), b = h.addCapture(9);
    // Closed before the reload, because the reload itself selects A and starts its load.
    h.images.close();
    h.reload();
    ASSERT_EQ(h.model->loadState(a.id()), ImageLoadState::loading);
    h.model->select(b.id());
    // Attached after the selection of B, so the spy counts only the requests that the ending loads
    // make.
    QSignalSpy zooms(h.model.get(), &app::EditorModel::zoomRequestChanged);
    h.images.open();
    ASSERT_TRUE(runUntil([&] { return cached(h, a) && cached(h, b); }));
    EXPECT_NE(h.model->session(a.id()), nullptr);
    // Two loads end but one fit is asked for: A is no longer selected, so only B's load makes a
    // request.
    EXPECT_EQ(zooms.count(), 1);
    EXPECT_EQ(h.model->zoomRequest().kind, app::EditorModel::ZoomKind::fit);
}

TEST(EditorModelImages, AMissingFileIsUnavailableAndRetriedOnlyWhenSelectedAnew) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10), b = h.addCapture(9);
    h.images.remove(a.original().path());
    h.reload();
    ASSERT_TRUE(runUntil([&] { return h.model->loadState(a.id()) == ImageLoadState::unavailable; }));
    // A failed load makes no session, unlike a load that ends after the window closed.
    EXPECT_EQ(h.model->session(a.id()), nullptr);
    EXPECT_EQ(h.model->currentLoadState(), ImageLoadState::unavailable);
    const int decodes = h.images.decodesStarted();
    // Selecting the tab that is already selected is no retry; the selection has to leave it and
    // come back.
    h.model->select(a.id());
    settle();
    EXPECT_EQ(h.images.decodesStarted(), decodes);
    h.selectLoaded(b.id());
    h.selectLoaded(a.id());
    // One decode for B and one new attempt for A: an attempt that fails is counted too.
    EXPECT_EQ(h.images.decodesStarted(), decodes + 2);
    EXPECT_EQ(h.model->loadState(a.id()), ImageLoadState::unavailable);
}

TEST(EditorModelImages, OpenedImagesBecomeTabsAfterTheHistoryAndTheLastIsSelected) {
    EditorHarness h;
    h.addCapture(10);
    h.addCapture(9);
    h.reload();
    h.idle();
    const auto historyBefore = h.history->records;
    // The third path is a file whose content is no image. It still gets a tab, and only its load
    // fails.
    const std::string one = h.dir.file("one.png"), two = h.dir.file("two.webp"),
                      text = h.dir.write("notes.png", "text");
    h.images.add(one, 300, 200);
    h.images.add(two, 300, 200);

    // A cancelled dialog changes nothing.
    QSignalSpy tabs(h.model.get(), &app::EditorModel::tabsChanged);
    // No answer has been queued yet, which the fake dialog takes as a cancel.
    h.model->chooseImagesToOpen(nullptr);
    h.idle();
    EXPECT_EQ(h.dialogs->openRequests.size(), 1u);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(h.model->tabs().size(), 2u);

    h.dialogs->openAnswers.push_back({one, two, text});
    h.model->chooseImagesToOpen(nullptr);
    ASSERT_TRUE(runUntil([&] { return h.model->tabs().size() == 5; }));
    h.idle();
    const auto& t = h.model->tabs();
    const std::vector<std::string> expected{one, two, text};
    // The two captures hold the indices 0 and 1, so the opened images start at 2, in the order
    // chosen.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t[2 + i].record.original().path(), expected[i]);
        EXPECT_EQ(t[2 + i].record.source(), CaptureSource::manualImport);
        EXPECT_FALSE(t[2 + i].record.fingerprint().has_value());
        EXPECT_FALSE(t[2 + i].record.managedCopy().has_value());
        EXPECT_FALSE(t[2 + i].record.lastOpenedAt().has_value());
        EXPECT_EQ(t[2 + i].record.original().bookmarkData(), FakeBookmarkProvider::bookmarkFor(expected[i]));
    }
    ASSERT_TRUE(runUntil([&] { return h.model->selectedID() == t[4].id(); }));
    ASSERT_TRUE(runUntil([&] { return h.model->currentLoadState() != ImageLoadState::loading; }));
    EXPECT_EQ(h.model->currentLoadState(), ImageLoadState::unavailable);
    EXPECT_EQ(h.history->records, historyBefore);
}

TEST(EditorModelImages, ThumbnailsLoadIntoTheirTabsAndAreKeptAcrossReloads) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10);
    const CaptureRecord missing = h.addCapture(9);
    h.images.remove(missing.original().path());
    h.reload();
    ASSERT_TRUE(runUntil([&] { return h.model->tabs()[0].thumbnail.has_value(); }));
    // Lets the attempt on the removed file end before its thumbnail is checked to be absent.
    h.idle();
    EXPECT_EQ(h.model->tabs()[0].thumbnail->width(), app::EditorModel::thumbnailPixelSize);
    EXPECT_FALSE(h.model->tabs()[1].thumbnail.has_value());
    h.reload();
    h.idle();
    EXPECT_TRUE(h.model->tabs()[0].thumbnail.has_value());
    // Still one after two reloads: the first tab's thumbnail was carried over, and the removed
    // file never gave one.
    EXPECT_EQ(h.images.thumbnailsMade(), 1);
    EXPECT_EQ(h.model->tabs()[0].id(), a.id());
}

} // namespace
} // namespace tavrelo::test
