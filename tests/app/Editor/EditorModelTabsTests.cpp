/*
 * Checks which tabs the editor model shows and which one it selects when captures arrive, tabs
 * close, images are opened, the limit changes or the history cannot be read. The larger tests are
 * tables: each case builds a fresh harness, applies one change and compares the tab order and the
 * selection as short names. A helper maps those names to identifiers, so a name has to be
 * registered before an expected string can contain it. Other tests count signals, decodes and
 * history reads to show that a call did no more than it should. Spies and counters are therefore
 * started after the set-up has settled.
 */
#include "EditorModelHarness.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <map>

namespace tavrelo::test {
namespace {

using app::ImageLoadState;

/// Captures named by letter; "A" is the newest. Opened images are "T1", "T2", …
struct Named {
    // Borrowed, so the harness has to outlive this helper.
    EditorHarness& h;
    // Filled by captures and open, and by hand for captures that a test adds itself. An entry
    // stays when its tab closes, so a closed tab can still be looked up.
    std::map<std::string, Uuid> ids;

    void captures(const std::vector<std::string>& names) {
        // Times count down from 1000, so three names get 1000, 999 and 998 and the first is the
        // newest. Tests rely on this when they add a capture at 2000 to be newer than these, or at
        // 500 to be older.
        double time = 1000;
        for (const auto& name : names) ids[name] = h.addCapture(time--).id();
    }
    /// Opens images one by one and names their tabs.
    void open(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            const std::string path = h.dir.file(name + ".png");
            h.images.add(path, 640, 480);
            h.model->openImages({path});
            // Opened images join at the end, so the image has arrived once the last tab has its
            // path. The size check comes first because back() must not be called on an empty list.
            ASSERT_TRUE(runUntil(
                [&] { return h.model->tabs().size() > 0 && h.model->tabs().back().record.original().path() == path; }));
            ids[name] = h.model->tabs().back().id();
            // Selected once the reload it started has ended.
            ASSERT_TRUE(runUntil([&] { return h.model->selectedID() == ids[name]; }));
            h.idle();
        }
    }
    // Searches the map by value. No identifier gives "none", and one that was never registered
    // gives "?", so an unexpected tab shows up in the failed comparison.
    std::string name(const std::optional<Uuid>& id) const {
        if (!id) return "none";
        for (const auto& [n, i] : ids)
            if (i == *id) return n;
        return "?";
    }
    std::string tabs() const {
        std::string out;
        // The separator is written only when something precedes it: tabs A and B give "A B",
        // without a leading blank.
        for (const auto& t : h.model->tabs()) out += (out.empty() ? "" : " ") + name(t.id());
        return out.empty() ? "none" : out;
    }
};

void setLimit(EditorHarness& h, RecentTabLimit limit) {
    h.preferences.update([&](AppPreferences& p) { p.recentTabLimit = limit; });
}

TEST(EditorModelTabs, ReloadBuildsTheTabsAndKeepsOrMovesTheSelection) {
    struct Case {
        const char* name;
        std::vector<std::string> captures;
        std::vector<std::string> opened;
        RecentTabLimit limit;
        // When this is empty, opened is not used either, since both belong to the set-up that is
        // skipped.
        std::string selectedBefore; ///< empty: no reload before the change
        std::function<void(EditorHarness&, Named&)> change;
        std::string tabsAfter;
        std::string selectedAfter;
    };
    const auto close = [](std::vector<std::string> names) {
        // The names are captured by value because this function runs after close has returned.
        // Identifiers are looked up only when it runs, since the captures are named after the
        // table is built.
        return [names](EditorHarness& h, Named& n) {
            for (const auto& name : names) h.model->closeTab(n.ids.at(name));
            h.idle();
        };
    };
    const auto limitTo = [](RecentTabLimit limit) {
        return [limit](EditorHarness& h, Named&) {
            setLimit(h, limit);
            h.reload();
        };
    };
    const auto historyFails = [](EditorHarness& h, Named&) {
        // Switched on after the set-up's good read, so the reload has existing tabs to clear.
        h.history->fails = true;
        h.reload();
    };
    const auto justReload = [](EditorHarness& h, Named&) { h.reload(); };
    const std::vector<std::string> abcd{"A", "B", "C", "D"};
    // With a limit of five, H6 stays outside the tabs. It would appear if a closed tab were
    // replaced by an older capture.
    const std::vector<std::string> h1to6{"H1", "H2", "H3", "H4", "H5", "H6"};
    // A lost selection moves to the next remaining tab on its right, or to the last one on its
    // left when there is none. Closing B in A B C D selects C, and closing D selects C too. When
    // the history fails with B selected, T1 and T2 remain and T1 is selected; keeping B's
    // position, index 1, would give T2 instead.
    const Case cases[] = {
        {"close the selected", abcd, {}, RecentTabLimit::five, "B", close({"B"}), "A C D", "C"},
        {"close the selected last", abcd, {}, RecentTabLimit::five, "D", close({"D"}), "A B C", "C"},
        {"close the selected first", abcd, {}, RecentTabLimit::five, "A", close({"A"}), "B C D", "B"},
        {"limit cut below the selection",
         abcd,
         {},
         RecentTabLimit::five,
         "D",
         limitTo(RecentTabLimit::three),
         "A B C",
         "C"},
        {"limit cut above the selection",
         abcd,
         {},
         RecentTabLimit::five,
         "B",
         limitTo(RecentTabLimit::three),
         "A B C",
         "B"},
        {"history fails", abcd, {}, RecentTabLimit::five, "B", historyFails, "none", "none"},
        {"history fails with an opened image", abcd, {"T1"}, RecentTabLimit::five, "B", historyFails, "T1", "T1"},
        {"history fails with two opened images",
         abcd,
         {"T1", "T2"},
         RecentTabLimit::five,
         "B",
         historyFails,
         "T1 T2",
         "T1"},
        {"first reload", {"A", "B", "C"}, {}, RecentTabLimit::three, "", justReload, "A B C", "A"},
        {"closed are not replaced by older",
         h1to6,
         {"T1", "T2"},
         RecentTabLimit::five,
         "H1",
         close({"H2", "T1"}),
         "H1 H3 H4 H5 T2",
         "H1"},
        {"opened images do not count against the limit",
         h1to6,
         {"T1", "T2"},
         RecentTabLimit::five,
         "H1",
         limitTo(RecentTabLimit::three),
         "H1 H2 H3 T1 T2",
         "H1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness h;
        Named n{h, {}};
        setLimit(h, c.limit);
        n.captures(c.captures);
        // A case without a selection skips the first reload, so its change is the first time the
        // model reads the history.
        if (!c.selectedBefore.empty()) {
            h.reload();
            n.open(c.opened);
            // Opening an image selects it, so the case's starting selection has to be made
            // afterwards.
            h.model->select(n.ids.at(c.selectedBefore));
            h.idle();
        }
        c.change(h, n);
        EXPECT_EQ(n.tabs(), c.tabsAfter);
        EXPECT_EQ(n.name(h.model->selectedID()), c.selectedAfter);
    }
}

TEST(EditorModelTabs, ReloadAsksTheHistoryForTheLimitAndDropsTheStateOfRemovedTabs) {
    EditorHarness h;
    Named n{h, {}};
    setLimit(h, RecentTabLimit::five);
    n.captures({"A", "B", "C"});
    h.reload();
    // One read so far, and it passed on the limit of five, not the number of captures.
    EXPECT_EQ(h.history->limitsAsked, std::vector<int>{5});
    h.selectLoaded(n.ids["B"]);
    // The session has to exist here, or its absence after the close would prove nothing.
    ASSERT_NE(h.model->session(n.ids["B"]), nullptr);
    h.model->closeTab(n.ids["B"]);
    h.idle();
    EXPECT_EQ(h.model->session(n.ids["B"]), nullptr);
    EXPECT_TRUE(h.model->image(n.ids["B"]).isNull());
    EXPECT_EQ(h.model->loadState(n.ids["B"]), std::nullopt);
    // The history keeps the record; emptying the closed tabs brings it back.
    h.model->clearClosedTabs();
    h.reload();
    EXPECT_EQ(n.tabs(), "A B C");
}

TEST(EditorModelTabs, ANewCaptureIsSelectedUnlessTheSelectionHoldsUnexportedWork) {
    struct Case {
        const char* name;
        std::string selected;    ///< "none" for no selection
        bool edited;             ///< the selection holds unexported changes before the capture
        bool opened;             ///< the editor was opened for the capture
        bool editedWhileHandled; ///< edits begun after the capture arrived
        std::string expected;    ///< "N" for the new capture
    };
    // With no selection, or one whose tab is gone, the new capture is selected whatever the flags
    // say. Otherwise unexported work keeps the selection, and without such work the opened flag
    // decides. The second case needs C to be pushed out by a fourth capture, so it rests on the
    // limit the harness starts with, which is not set here.
    const Case cases[] = {
        {"nothing selected", "none", false, false, false, "N"},
        {"selection pushed out by the capture", "C", true, false, false, "N"},
        {"unexported work stays", "B", true, true, false, "B"},
        {"opened for the capture", "B", false, true, false, "N"},
        {"not opened for it", "B", false, false, false, "B"},
        {"work begun while the capture is handled does not count", "B", false, true, true, "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness h;
        Named n{h, {}};
        n.captures({"A", "B", "C"});
        h.reload();
        if (c.selected == "none") {
            h.model->select(std::nullopt);
        } else {
            // Waits for the load, because the rectangle is drawn in the session that the load
            // makes.
            h.selectLoaded(n.ids.at(c.selected));
            if (c.edited) h.addRectangle();
        }
        const CaptureRecord added = h.addCapture(2000);
        n.ids["N"] = added.id();
        // The task is kept instead of being run to its end, so that an edit can be made in
        // between. Unexported work is judged as it stood when the capture arrived, so that edit
        // must not keep the selection on B.
        auto handled = h.model->handleNewCapture(added, c.opened);
        if (c.editedWhileHandled) {
            // The handling waits for the tabs' draft flags: the edit lands on the old selection meanwhile.
            h.addRectangle();
            ASSERT_TRUE(h.model->hasUnexportedChanges(n.ids.at(c.selected)));
        }
        runUntilDone(std::move(handled));
        EXPECT_EQ(n.name(h.model->selectedID()), c.expected);
    }
}

TEST(EditorModelTabs, ANewCaptureThatIsNotATabChangesNothingElse) {
    // Older than every tab of a full list: the recent-tabs rule leaves it out.
    EditorHarness h;
    Named n{h, {}};
    setLimit(h, RecentTabLimit::three);
    n.captures({"A", "B", "C"});
    h.reload();
    h.selectLoaded(n.ids["B"]);
    // The full list holds the times 1000, 999 and 998, so a capture at 500 falls outside the limit
    // of three.
    const CaptureRecord added = h.addCapture(500);
    // The flag says the editor was opened for this capture, which would move an unedited selection
    // to it. As the capture has no tab, the selection stays.
    runUntilDone(h.model->handleNewCapture(added, true));
    EXPECT_EQ(n.tabs(), "A B C");
    EXPECT_EQ(n.name(h.model->selectedID()), "B");
}

TEST(EditorModelTabs, ANewCaptureJoinsTheTabsByTheRecentTabsRuleWithoutReadingTheHistory) {
    struct Case {
        const char* name;
        std::vector<std::string> captures;
        std::vector<std::string> closed;
        std::vector<std::string> opened;
        // Adds the capture through addCaptureTab instead of handleNewCapture, which leaves the
        // selection alone.
        bool catchUp;
        std::string tabsAfter;
        std::string selectedAfter;
    };
    const Case cases[] = {
        {"room left", {"A", "B"}, {}, {}, false, "N A B", "N"},
        {"the oldest falls off a full list", {"A", "B", "C"}, {}, {}, false, "N A B", "N"},
        // Cut to the limit, then the closed ones go: closing shortens the list
        // instead of bringing back an older capture.
        {"a closed tab stays closed", {"A", "B", "C"}, {"B"}, {}, false, "N A", "N"},
        {"opened images stay last, outside the limit", {"A", "B"}, {}, {"T1"}, false, "N A B T1", "N"},
        {"a catch-up capture leaves the selection", {"A", "B"}, {}, {}, true, "N A B", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness h;
        Named n{h, {}};
        setLimit(h, RecentTabLimit::three);
        n.captures(c.captures);
        h.reload();
        n.open(c.opened);
        for (const auto& name : c.closed) h.model->closeTab(n.ids.at(name));
        h.idle();
        // Done last, because opening and closing tabs both move the selection. A holds no edit, so
        // nothing keeps it selected against a new capture.
        h.selectLoaded(n.ids.at("A"));
        // The set-up reads the history too, so the count is compared with this value and not with
        // zero.
        const std::size_t reads = h.history->limitsAsked.size();
        // The pipeline recorded the capture; what else the history file holds
        // now (a record added behind the model's back, or a failing read) does
        // not reach the tabs: the model does not read it again.
        const CaptureRecord added = h.addCapture(2000);
        n.ids["N"] = added.id();
        // At 1500 this record lies between N at 2000 and A at 1000, so a new read would put it
        // second in the tabs, where it would print as X.
        n.ids["X"] = h.addCapture(1500).id();
        h.history->fails = true;
        if (c.catchUp)
            runUntilDone(h.model->addCaptureTab(added));
        else
            runUntilDone(h.model->handleNewCapture(added, true));
        EXPECT_EQ(h.history->limitsAsked.size(), reads);
        EXPECT_EQ(n.tabs(), c.tabsAfter);
        EXPECT_EQ(n.name(h.model->selectedID()), c.selectedAfter);
    }
}

TEST(EditorModelTabs, ACaptureBeforeTheFirstReadReadsTheHistory) {
    EditorHarness h;
    Named n{h, {}};
    n.captures({"A", "B"});
    const CaptureRecord added = h.addCapture(2000);
    n.ids["N"] = added.id();
    // No reload has been made, so there are no known tabs for the capture to join, and handling it
    // causes the one read that brings in A and B as well.
    runUntilDone(h.model->handleNewCapture(added, false));
    EXPECT_EQ(h.history->limitsAsked.size(), 1u);
    EXPECT_EQ(n.tabs(), "N A B");
    // Nothing was selected before, so N is selected although the editor was not opened for it.
    EXPECT_EQ(n.name(h.model->selectedID()), "N");
}

TEST(EditorModelTabs, ACaptureArrivingWhileTheHistoryIsReadIsKept) {
    // The read may have begun before the pipeline recorded the capture.
    EditorHarness h;
    Named n{h, {}};
    n.captures({"A", "B"});
    // A completed first read lets the capture join the known tabs later. Otherwise handling it
    // would need a read of its own, and reads are about to be held.
    h.reload();
    h.history->hold();
    // Started while reads are held and finished only after the release, so the capture is handled
    // in the middle of this reload.
    auto reload = h.model->reloadTabs();
    // Not in the history file the held read answers from.
    const CaptureRecord added = watcherRecord(2000, h.dir.file("n.png"));
    h.images.add(added.original().path(), 640, 480);
    n.ids["N"] = added.id();
    runUntilDone(h.model->handleNewCapture(added, false));
    h.history->release();
    runUntilDone(std::move(reload));
    // The held read answers with A and B alone. Replacing the tabs by that answer would lose N.
    EXPECT_EQ(n.tabs(), "N A B");
}

TEST(EditorModelTabs, SelectingRequestsAFitOnlyWhenItChangesSomething) {
    enum class Start { loaded, loading, unavailable };
    for (const Start start : {Start::loaded, Start::loading, Start::unavailable}) {
        SCOPED_TRACE(static_cast<int>(start));
        EditorHarness h;
        const CaptureRecord a = h.addCapture(10);
        // File and gate are prepared before the reload, because the reload selects the capture and
        // starts its load.
        if (start == Start::unavailable) h.images.remove(a.original().path());
        if (start == Start::loading) h.images.close();
        h.reload();
        ASSERT_EQ(h.model->selectedID(), a.id());
        if (start == Start::loading) {
            // The decode begins on a worker: counted once it waits at the closed gate.
            ASSERT_TRUE(runUntil([&] { return h.images.decodesStarted() == 1; }));
        } else {
            ASSERT_TRUE(runUntil([&] { return h.model->currentLoadState() != ImageLoadState::loading; }));
        }
        const int decodes = h.images.decodesStarted();
        // Attached after the first load has reached the state under test, so the requests of that
        // load are not counted.
        QSignalSpy zooms(h.model.get(), &app::EditorModel::zoomRequestChanged);
        QSignalSpy selections(h.model.get(), &app::EditorModel::selectedIDChanged);
        h.model->select(a.id());
        EXPECT_EQ(zooms.count(), 0);
        EXPECT_EQ(selections.count(), 0);
        // For the unavailable case this also means that selecting the same tab again does not
        // retry the load.
        EXPECT_EQ(h.images.decodesStarted(), decodes);
    }
}

TEST(EditorModelTabs, SelectingAnIdentifierThatIsNoTabStoresItWithoutLoading) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10);
    h.reload();
    h.idle();
    const int decodes = h.images.decodesStarted();
    const Uuid stranger = Uuid::random();
    QSignalSpy zooms(h.model.get(), &app::EditorModel::zoomRequestChanged);
    h.model->select(stranger);
    EXPECT_EQ(h.model->selectedID(), stranger);
    EXPECT_EQ(h.model->selectedTab(), nullptr);
    EXPECT_TRUE(h.model->currentImage().isNull());
    // An identifier without a stored load state is reported as loading, although no decode will
    // start for it.
    EXPECT_EQ(h.model->currentLoadState(), ImageLoadState::loading);
    EXPECT_EQ(zooms.count(), 1);
    EXPECT_EQ(h.model->zoomRequest().kind, app::EditorModel::ZoomKind::fit);
    // Still without a load state: selecting it again asks for a new fit.
    h.model->select(stranger);
    EXPECT_EQ(zooms.count(), 2);
    settle();
    EXPECT_EQ(h.images.decodesStarted(), decodes);
    // The stranger is not among the tabs, so the reload replaces it by a tab that exists.
    h.reload();
    EXPECT_EQ(h.model->selectedID(), a.id());
}

TEST(EditorModelTabs, SelectingNothingClearsBothSelectionsAndOutOfRangeIndicesAreIgnored) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10);
    h.addCapture(9);
    h.reload();
    h.selectLoaded(a.id());
    const Annotation drawn = h.addRectangle();
    h.model->setSelectedAnnotationID(drawn.id());
    // The serial grows by one with a request, so two fits in a row still compare as different.
    const auto serial = h.model->zoomRequest().serial;
    h.model->select(std::nullopt);
    EXPECT_EQ(h.model->selectedID(), std::nullopt);
    EXPECT_EQ(h.model->selectedAnnotationID(), std::nullopt);
    EXPECT_EQ(h.model->zoomRequest(), (app::EditorModel::ZoomRequest{app::EditorModel::ZoomKind::fit, serial + 1}));

    QSignalSpy selections(h.model.get(), &app::EditorModel::selectedIDChanged);
    QSignalSpy zooms(h.model.get(), &app::EditorModel::zoomRequestChanged);
    // Two tabs have the indices 0 and 1, so -1 and 2 lie just outside at either end.
    h.model->selectTab(-1);
    h.model->selectTab(2);
    EXPECT_EQ(selections.count(), 0);
    EXPECT_EQ(zooms.count(), 0);
    h.model->selectTab(1);
    EXPECT_EQ(h.model->selectedID(), h.model->tabs()[1].id());
}

TEST(EditorModelTabs, SelectingAnotherTabEndsAnOpenDragOfTheTabLeft) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10), b = h.addCapture(9);
    h.reload();
    h.selectLoaded(a.id());
    const Annotation arrow = annotation(test::arrow({1, 1}, {5, 5}));
    // The interaction is left open on purpose: there is a begin and an update, but no end.
    h.model->edit([&](AnnotationSession& s) {
        s.beginInteraction();
        s.updateInteraction([&](AnnotationDocument& d) { d.annotations.mutate().push_back(arrow); });
    });
    // An interaction still open is not yet an undo step.
    ASSERT_FALSE(h.model->session(a.id())->canUndo());
    h.selectLoaded(b.id());
    // The drag became one undo step on its own tab.
    EXPECT_TRUE(h.model->session(a.id())->canUndo());
    h.model->select(a.id());
    h.model->edit([&](AnnotationSession& s) {
        // This update no longer belongs to the old drag. It clears the arrow as a step of its own,
        // so the undo brings the arrow back and the count is 1. Had the drag stayed open, the undo
        // would have gone back to the empty document from before it.
        s.updateInteraction([&](AnnotationDocument& d) { d.annotations.mutate().clear(); });
    });
    h.model->undo();
    EXPECT_EQ(h.model->session(a.id())->document().annotations->size(), 1u);
}

TEST(EditorModelTabs, AReloadThatKeepsTheSameTabsSaysNothingWhicheverThumbnailTheyHold) {
    EditorHarness h;
    h.addCapture(10);
    h.addCapture(9);
    h.reload();
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(h.model->tabs().begin(), h.model->tabs().end(),
                           [](const auto& t) { return t.thumbnail.has_value(); });
    }));
    h.idle();
    // Both thumbnails are in and the model is idle, so the spy sees only what the second reload
    // signals.
    QSignalSpy tabs(h.model.get(), &app::EditorModel::tabsChanged);
    h.reload();
    h.idle();
    EXPECT_EQ(tabs.count(), 0);
    // Two and not four: the reload kept the thumbnails instead of making them again.
    EXPECT_EQ(h.images.thumbnailsMade(), 2);
}

TEST(EditorModelTabs, ClosingTheWindowFlushesEverySessionAndReleasesEveryImage) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10), b = h.addCapture(9);
    h.reload();
    h.selectLoaded(a.id());
    h.addRectangle();
    h.selectLoaded(b.id());
    // Both tabs now hold an edit, one in the background and one selected, and both must be in the
    // store after the close.
    const Annotation drawn = h.addRectangle();
    h.model->setSelectedAnnotationID(drawn.id());
    h.model->windowDidClose();
    h.idle();
    EXPECT_EQ(h.storedAnnotations(a.id()), 1u);
    EXPECT_EQ(h.storedAnnotations(b.id()), 1u);
    EXPECT_EQ(h.model->selectedAnnotationID(), std::nullopt);
    // Tabs, selection and sessions stay; the pixels go.
    EXPECT_EQ(h.tabIDs().size(), 2u);
    EXPECT_EQ(h.model->selectedID(), b.id());
    for (const CaptureRecord* r : {&a, &b}) {
        EXPECT_TRUE(h.model->image(r->id()).isNull());
        EXPECT_EQ(h.model->loadState(r->id()), std::nullopt);
        ASSERT_NE(h.model->session(r->id()), nullptr);
        EXPECT_TRUE(h.model->session(r->id())->canUndo());
    }

    // Shown again: the selected tab alone decodes, its edits intact.
    const int decodes = h.images.decodesStarted();
    h.model->windowDidShow();
    ASSERT_TRUE(runUntil([&] { return h.model->currentLoadState() == app::ImageLoadState::loaded; }));
    EXPECT_EQ(h.images.decodesStarted(), decodes + 1);
    // The kept session supplies the annotation, so only pixels had to be loaded again.
    EXPECT_EQ(h.model->currentSession()->document().annotations->front(), drawn);
}

} // namespace
} // namespace tavrelo::test
