/*
 * Checks the undo and redo history of an editing session, its drag-like interactions and its
 * tracking of unexported changes. Small change functions run against sessions on an 800 by 600
 * document. Many cases use the crop's x as a ledger: shifts add up in it, so its value tells which
 * changes are in force. History depth is measured by using up a copy, which leaves the session
 * under test as it was for the next check.
 */
#include "Editing/AnnotationSession.h"

#include "support/AnnotationBuilders.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavrelo;
using namespace tavrelo::test;

namespace {

AnnotationSession::Change addCounter(std::int64_t number) {
    return [number](AnnotationDocument& d) { d.annotations.mutate().push_back(annotation(counter({0, 0}, number))); };
}

/// Moves the crop's origin: a change that is easy to undo by hand.
AnnotationSession::Change shiftCrop(double dx) {
    return [dx](AnnotationDocument& d) {
        // Without a crop the shift starts from a 10 by 10 rectangle at the origin. So even
        // shiftCrop(0) changes a document that has no crop, which the last check on unexported
        // changes depends on.
        Rect r = d.crop.value_or(Rect(0, 0, 10, 10));
        r.x += dx;
        d.crop = r;
    };
}

// Runs as a change but leaves an equal document, so apply has to judge by the result and not by
// having been called.
const AnnotationSession::Change kNoChange = [](AnnotationDocument& d) { d.crop = d.crop; };

// Takes the session by value: the loop uses up the copy's history and the caller's session keeps
// its own. The loop ends because an undo shortens the history it walks.
std::size_t undoDepth(AnnotationSession s) {
    std::size_t n = 0;
    for (; s.canUndo(); ++n) s.undo();
    return n;
}

std::size_t redoDepth(AnnotationSession s) {
    std::size_t n = 0;
    for (; s.canRedo(); ++n) s.redo();
    return n;
}

AnnotationSession freshSession() {
    return AnnotationSession(AnnotationDocument(Size{800, 600}));
}

TEST(AnnotationSession, TheOldestStepIsDroppedBeyondTwoHundred) {
    AnnotationSession s = freshSession();
    // Step i moves the crop to x = i.
    for (int i = 1; i <= 201; ++i) ASSERT_TRUE(s.apply(shiftCrop(1)));
    // 201 steps were applied and 200 are kept, so the step from no crop to x = 1 is gone. Undoing
    // 200 times leads from x = 201 back to x = 1.
    EXPECT_EQ(undoDepth(s), AnnotationSession::maximumUndoSteps);
    for (int i = 0; i < 200; ++i) s.undo();
    EXPECT_FALSE(s.canUndo());
    ASSERT_TRUE(s.document().crop.has_value());
    EXPECT_EQ(s.document().crop->x, 1); // the state after the first change, not the initial one
    EXPECT_EQ(redoDepth(s), 200u);
    s.undo(); // nothing left: no change
    EXPECT_EQ(s.document().crop->x, 1);
}

TEST(AnnotationSession, AnUnchangedResultRecordsNothingAndKeepsRedo) {
    AnnotationSession s = freshSession();
    ASSERT_TRUE(s.apply(addCounter(1)));
    s.undo();
    ASSERT_TRUE(s.canRedo());
    // Equality covers the histories too, so comparing with this copy would also reveal a lost redo
    // step. That is why an undone step has to exist first.
    const AnnotationSession before = s;
    EXPECT_FALSE(s.apply(kNoChange));
    EXPECT_EQ(s, before);
    EXPECT_TRUE(s.apply(addCounter(2)));
    EXPECT_FALSE(s.canRedo()); // any new step empties the redo history
    EXPECT_EQ(undoDepth(s), 1u);
}

TEST(AnnotationSession, InteractionTable) {
    // The crop is present from the start. Were it absent, shifting by 3 and then -3 would leave a
    // new crop at x = 0, and the drag that ends where it began would count as a change.
    const AnnotationDocument start(Size{800, 600}, Rect(0, 0, 10, 10));
    struct Case {
        const char* name;
        std::function<void(AnnotationSession&)> script;
        double cropX;     ///< expected document
        std::size_t undo; ///< steps that undo reaches
        std::size_t redo;
    };
    const std::vector<Case> cases = {
        {"fifty updates are one step",
         [](auto& s) {
             s.beginInteraction();
             for (int i = 0; i < 50; ++i) s.updateInteraction(shiftCrop(1));
             s.endInteraction();
         },
         50, 1, 0},
        {"a drag that ends where it began records nothing and keeps redo",
         [](auto& s) {
             s.apply(shiftCrop(7));
             s.undo();
             // The undo left x = 0 and one redo step. The drag goes to 3 and back to 0, so ending
             // it adds no step and the redo step survives.
             s.beginInteraction();
             s.updateInteraction(shiftCrop(3));
             s.updateInteraction(shiftCrop(-3));
             s.endInteraction();
         },
         0, 0, 1},
        {"end without a gesture does nothing", [](auto& s) { s.endInteraction(); }, 0, 0, 0},
        {"cancel without a gesture does nothing", [](auto& s) { s.cancelInteraction(); }, 0, 0, 0},
        {"cancel restores the first start of a double begin",
         [](auto& s) {
             s.beginInteraction();
             s.updateInteraction(shiftCrop(5));
             // The second begin must not move the start to x = 5; cancel has to go back to 0.
             s.beginInteraction();
             s.updateInteraction(shiftCrop(5));
             s.cancelInteraction();
         },
         0, 0, 0},
        {"update without begin opens the gesture before the first change",
         [](auto& s) {
             s.updateInteraction(shiftCrop(4));
             s.updateInteraction(shiftCrop(4));
             s.cancelInteraction();
         },
         0, 0, 0},
        {"cancel keeps the redo history",
         [](auto& s) {
             s.apply(shiftCrop(7));
             s.undo();
             // An update alone must not empty the redo history, or cancel could not leave the
             // undone shift by 7 available.
             s.updateInteraction(shiftCrop(4));
             s.cancelInteraction();
         },
         0, 0, 1},
        {"undo during a drag returns to before it and keeps the drag for redo",
         [](auto& s) {
             s.apply(shiftCrop(1));
             s.beginInteraction();
             s.updateInteraction(shiftCrop(10));
             // The document stands at x = 11 here. Undo closes the drag as a step and takes it
             // back, giving x = 1 with the first shift still undoable and the drag redoable.
             s.undo();
         },
         1, 1, 1},
        {"redo during a changed drag keeps the drag and finds no redo",
         [](auto& s) {
             s.apply(shiftCrop(1));
             s.undo();
             s.updateInteraction(shiftCrop(10));
             // Redo first records the open drag as a step, and a new step empties the redo
             // history. The undone shift by 1 is therefore gone and x stays at 10 instead of
             // reaching 11.
             s.redo();
         },
         10, 1, 0},
        {"apply inside a gesture is a step of its own, and the gesture another",
         [](auto& s) {
             s.beginInteraction();
             s.updateInteraction(shiftCrop(2));
             s.apply(shiftCrop(3));
             s.endInteraction();
         },
         5, 2, 0},
        {"cancel after an apply inside a gesture goes back to the gesture's start",
         [](auto& s) {
             s.beginInteraction();
             s.updateInteraction(shiftCrop(2));
             s.apply(shiftCrop(3));
             // Cancel restores the document to x = 0 but does not take the step recorded by apply
             // out of the history, hence an undo depth of 1.
             s.cancelInteraction();
         },
         0, 1, 0},
        {"redo appends to the undo history",
         [](auto& s) {
             s.apply(shiftCrop(1));
             s.apply(shiftCrop(1));
             s.undo();
             s.undo();
             s.redo();
         },
         1, 1, 1},
    };
    for (const auto& c : cases) {
        AnnotationSession s(start);
        c.script(s);
        ASSERT_TRUE(s.document().crop.has_value()) << c.name;
        EXPECT_EQ(s.document().crop->x, c.cropX) << c.name;
        EXPECT_EQ(undoDepth(s), c.undo) << c.name;
        EXPECT_EQ(redoDepth(s), c.redo) << c.name;
        // Every one of these leaves the session idle: a later cancel changes nothing.
        AnnotationSession idle = s;
        idle.cancelInteraction();
        EXPECT_EQ(idle, s) << c.name;
    }
}

TEST(AnnotationSession, OneUndoRestoresThePreDragDocument) {
    AnnotationSession s = freshSession();
    const AnnotationDocument before = s.document();
    s.beginInteraction();
    for (int i = 0; i < 50; ++i) s.updateInteraction(addCounter(i));
    s.endInteraction();
    EXPECT_EQ(s.document().annotations->size(), 50u);
    s.undo();
    EXPECT_EQ(s.document(), before);
    s.redo();
    EXPECT_EQ(s.document().annotations->size(), 50u);
}

TEST(AnnotationSession, UnexportedChangesFollowTheDocument) {
    AnnotationSession s(AnnotationDocument(Size{800, 600}), std::nullopt);
    EXPECT_FALSE(s.hasUnexportedChanges());
    s.apply(addCounter(1));
    EXPECT_TRUE(s.hasUnexportedChanges());
    s.markExported();
    EXPECT_FALSE(s.hasUnexportedChanges());
    EXPECT_TRUE(s.canUndo()); // exporting keeps the history
    s.undo();
    // The document is empty again, yet the export held one counter. The comparison is with the
    // exported document, not with the starting one.
    EXPECT_TRUE(s.hasUnexportedChanges()); // now differs from what was exported
    s.redo();
    EXPECT_FALSE(s.hasUnexportedChanges());
    // The live document counts in the middle of a gesture.
    s.updateInteraction(addCounter(2));
    EXPECT_TRUE(s.hasUnexportedChanges());
    s.cancelInteraction();
    EXPECT_FALSE(s.hasUnexportedChanges());

    // A crop without annotations counts as a change when nothing has been exported.
    AnnotationSession cropOnly(AnnotationDocument(Size{800, 600}, Rect(0, 0, 1, 1)));
    EXPECT_TRUE(cropOnly.hasUnexportedChanges());
    // An export of an empty document: an empty document is then no change.
    AnnotationSession exportedEmpty(AnnotationDocument(Size{800, 600}), AnnotationDocument(Size{800, 600}));
    EXPECT_FALSE(exportedEmpty.hasUnexportedChanges());
    exportedEmpty.apply(shiftCrop(0));
    EXPECT_TRUE(exportedEmpty.hasUnexportedChanges());
}

TEST(AnnotationSession, SessionsCompareAllTheirState) {
    AnnotationSession a = freshSession();
    AnnotationSession b = freshSession();
    EXPECT_EQ(a, b);
    a.apply(addCounter(1));
    a.undo();
    EXPECT_EQ(a.document(), b.document());
    EXPECT_NE(a, b); // a redo step differs
    // The document of b still equals a fresh one, so the inequality below comes from the export
    // state alone.
    b.markExported();
    EXPECT_NE(freshSession(), b);
    AnnotationSession open = freshSession();
    // An open gesture is part of the compared state even before its first update. The idle check
    // in InteractionTable relies on this to notice a gesture left open.
    open.beginInteraction();
    EXPECT_NE(open, freshSession());
}

} // namespace
