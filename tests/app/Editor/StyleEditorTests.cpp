// The style of the tool and of the selection: the style part on its own,
// over a session the test holds, and through the editor model.

#include "EditorModelHarness.h"

#include "Editor/EditorPalette.h"
#include "Editor/StyleEditor.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavrelo::test {
namespace {

using app::EditorTool;
using app::StyleEditor;
using namespace std::chrono_literals;

/// A style part whose host is one tab's session, its selection set by the
/// test; every edit the part asks for is counted by the tab it names.
struct StyleRig {
    ManualClock clock;
    // Refers to the clock, which must therefore be declared before it. Time moves only when a test
    // advances that clock.
    ManualSleeper sleeper{clock};
    Uuid tab = Uuid::random();
    std::optional<Uuid> selectedTab = tab;
    std::optional<Uuid> selectedAnnotation;
    AnnotationSession session{AnnotationDocument(Size{800, 600})};
    // Gets an entry for each edit that is asked for, including those for a tab the rig does not
    // hold, so an empty list proves that the part asked for nothing.
    std::vector<std::optional<Uuid>> editedTabs;
    int styleSignals = 0;
    int fillSignals = 0;
    // Optional so that a test can destroy the part early, and last so that it goes before the
    // members its callbacks use. The callbacks capture this, so the rig must not be moved.
    std::optional<StyleEditor> editor{std::in_place, sleeper,
                                      StyleEditor::Notify{
                                          .styleChanged = [this] { ++styleSignals; },
                                          .fillShapesChanged = [this] { ++fillSignals; },
                                      },
                                      StyleEditor::Host{
                                          .selectedTab = [this] { return selectedTab; },
                                          .selectedAnnotationID = [this] { return selectedAnnotation; },
                                          .selectedAnnotation = [this] { return find(selectedAnnotation); },
                                          .editTab =
                                              [this](const std::optional<Uuid>& t,
                                                     const std::function<void(AnnotationSession&)>& change) {
                                                  editedTabs.push_back(t);
                                                  // An edit for another tab is recorded but not
                                                  // carried out.
                                                  if (t == tab) change(session);
                                              },
                                      }};

    // Gives a copy of the annotation as it is now, or nothing for no id or an unknown one. Call it
    // again after an edit; an earlier result does not follow.
    std::optional<Annotation> find(const std::optional<Uuid>& id) const {
        if (!id) return std::nullopt;
        for (const Annotation& a : *session.document().annotations)
            if (a.id() == *id) return a;
        return std::nullopt;
    }
    // Goes straight to the session, past the style part, so it shows up in neither editedTabs nor
    // the signals. The returned copy keeps the id but not later changes.
    Annotation add(AnnotationShape shape, AnnotationStyle style = AnnotationStyle::kDefault) {
        Annotation a = annotation(std::move(shape), style);
        session.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(a); });
        return a;
    }
    // Counts the undo steps by undoing a copy until nothing is left, so the session under test
    // keeps its history. Tests compare it with a count taken after their own setup.
    std::size_t steps() const {
        AnnotationSession copy = session;
        std::size_t n = 0;
        while (copy.canUndo()) {
            copy.undo();
            ++n;
        }
        return n;
    }
    /// Moves the clock and lets what woke run.
    void pass(std::chrono::milliseconds span) {
        // Advancing only wakes the sleepers; what they do next runs in settle, so a check between
        // the two would come too early.
        clock.advance(span);
        settle();
    }
};

TEST(StyleEditor, ABurstOfLiveColoursRestylesTheAnnotationSelectedWhenItBeganOnceItPauses) {
    const RGBAColor colours[] = {app::EditorPalette::colors[1], app::EditorPalette::colors[2],
                                 app::EditorPalette::colors[4]};
    StyleRig r;
    // Starts with a white fill, so the test can see whether the fill changes along with the
    // stroke.
    const Annotation first = r.add(rectangle(Rect(1, 1, 9, 9)), styleWith(4, RGBAColor::kWhite));
    const Annotation second = r.add(rectangle(Rect(20, 20, 9, 9)));
    r.selectedAnnotation = first.id();
    const std::size_t before = r.steps();
    for (const RGBAColor& c : colours) {
        r.editor->setStrokeColorLive(c);
        EXPECT_EQ(r.editor->style().strokeColor, c) << "the style follows at once";
        EXPECT_TRUE(r.editor->hasPendingRestyle());
        // Each change starts the quiet time again: together they outlast it.
        r.pass(StyleEditor::restyleDelay - 100ms);
    }
    EXPECT_TRUE(r.editedTabs.empty()) << "nothing lands while the changes go on";
    EXPECT_EQ(r.clock.sleeping(), 1u) << "one quiet time waits, not one per change";
    // The selection moves on without the part hearing of it: the restyle
    // still goes where the burst began.
    r.selectedAnnotation = second.id();
    // By now the quiet time less 100 ms has passed since the last colour. These 99 ms end one
    // millisecond short of it, and the next pass reaches it exactly, which fixes the delay from
    // both sides.
    r.pass(100ms - 1ms);
    EXPECT_TRUE(r.editedTabs.empty());
    r.pass(1ms);
    ASSERT_EQ(r.editedTabs.size(), 1u);
    EXPECT_EQ(r.editedTabs[0], r.tab);
    EXPECT_EQ(r.find(first.id())->style.strokeColor, colours[2]);
    EXPECT_EQ(r.find(first.id())->style.fillColor, colours[2]) << "a fill follows the stroke";
    EXPECT_EQ(r.find(second.id())->style.strokeColor, RGBAColor::kRed);
    // Three colours, one undo step: the colours in between never reach the document.
    EXPECT_EQ(r.steps(), before + 1);
    EXPECT_FALSE(r.editor->hasPendingRestyle());
    // A further second shows that no earlier colour left a timer behind that would land on its
    // own.
    r.pass(1s);
    EXPECT_EQ(r.editedTabs.size(), 1u);
}

TEST(StyleEditor, SizeStepsWithoutAHeldKnobRestyleOnceAfterTheQuietTime) {
    for (const StyleEditor::Size size : {StyleEditor::Size::lineWidth, StyleEditor::Size::fontSize}) {
        const bool font = size == StyleEditor::Size::fontSize;
        SCOPED_TRACE(font ? "font size" : "line width");
        StyleRig r;
        // Line width 4 and font size 20 are both far from the values set below, so a restyle
        // cannot be missed.
        const Annotation box = r.add(rectangle(Rect(1, 1, 9, 9)), styleWith(4, std::nullopt, 20));
        r.selectedAnnotation = box.id();
        const std::size_t before = r.steps();
        for (const double value : {30.0, 31.0, 32.0}) {
            r.editor->setSizeLive(size, value, false);
            EXPECT_EQ(font ? r.editor->style().fontSize : r.editor->style().lineWidth, value);
            // Half the quiet time after each value: one and a half in all since the first, but
            // only half since the last. If a value did not start the wait again, a step would
            // already be there at the check below.
            r.pass(StyleEditor::restyleDelay / 2);
        }
        EXPECT_EQ(r.steps(), before);
        r.pass(StyleEditor::restyleDelay / 2);
        EXPECT_EQ(r.steps(), before + 1);
        EXPECT_EQ(font ? r.find(box.id())->style.fontSize : r.find(box.id())->style.lineWidth, 32);
        // Landing one size writes the other as well. The expected value is therefore read from the
        // part's style, not taken from what the box started with.
        EXPECT_EQ(font ? r.find(box.id())->style.lineWidth : r.find(box.id())->style.fontSize,
                  font ? r.editor->style().lineWidth : r.editor->style().fontSize)
            << "the other size is the style's too";
    }
}

TEST(StyleEditor, AHeldKnobRestylesOnlyWhenItIsLetGo) {
    StyleRig r;
    const Annotation box = r.add(rectangle(Rect(1, 1, 9, 9)), styleWith(4));
    r.selectedAnnotation = box.id();
    const std::size_t before = r.steps();
    r.editor->beginSizeDrag();
    // The last argument says that the knob is held. The style follows each value, but no wait is
    // started, so the annotation stays as it was.
    for (const double value : {6.0, 8.0, 9.0}) r.editor->setSizeLive(StyleEditor::Size::lineWidth, value, true);
    EXPECT_EQ(r.editor->style().lineWidth, 9);
    EXPECT_EQ(r.clock.sleeping(), 0u) << "no quiet time while the knob is held";
    r.pass(1s);
    EXPECT_EQ(r.find(box.id())->style.lineWidth, 4);
    // The release lands the last value, 9, at once; no time passes between here and the checks.
    r.editor->endSizeDrag();
    EXPECT_EQ(r.find(box.id())->style.lineWidth, 9);
    EXPECT_EQ(r.steps(), before + 1);
    r.editor->endSizeDrag();
    EXPECT_EQ(r.steps(), before + 1) << "a second release has nothing to land";
}

TEST(StyleEditor, AChangeOfAnotherKindLandsTheWaitingRestyleFirst) {
    const RGBAColor blue = app::EditorPalette::colors[4];
    for (const bool colourFirst : {true, false}) {
        SCOPED_TRACE(colourFirst ? "colour, then size" : "size, then colour");
        StyleRig r;
        const Annotation box = r.add(rectangle(Rect(1, 1, 9, 9)), styleWith(4));
        r.selectedAnnotation = box.id();
        const std::size_t before = r.steps();
        // Held as std::function because the conditional below needs one common type, and two
        // lambdas with captures have none.
        const std::function<void()> colour = [&] { r.editor->setStrokeColorLive(blue); };
        const std::function<void()> size = [&] { r.editor->setSizeLive(StyleEditor::Size::lineWidth, 12, false); };
        (colourFirst ? colour : size)();
        (colourFirst ? size : colour)();
        EXPECT_EQ(r.steps(), before + 1) << "the first lands at once";
        // After the first restyle only one of the two has changed: blue with width 4 when the
        // colour came first, red with width 12 when the size did. The second change still waits
        // for its quiet time.
        EXPECT_EQ(r.find(box.id())->style.strokeColor, colourFirst ? blue : RGBAColor::kRed);
        EXPECT_EQ(r.find(box.id())->style.lineWidth, colourFirst ? 4 : 12);
        r.pass(StyleEditor::restyleDelay);
        // Two kinds of change make two steps, so each can be undone on its own.
        EXPECT_EQ(r.steps(), before + 2);
        EXPECT_EQ(r.find(box.id())->style.strokeColor, blue);
        EXPECT_EQ(r.find(box.id())->style.lineWidth, 12);
    }
}

TEST(StyleEditor, EveryOtherChangeLandsTheWaitingRestyleBeforeItsOwn) {
    const RGBAColor blue = app::EditorPalette::colors[4];
    const RGBAColor green = app::EditorPalette::colors[3];
    const struct {
        const char* name;
        std::function<void(StyleEditor&)> change;
        // Undo steps that the change adds besides the one for the waiting colour. Pressing the
        // knob restyles nothing yet, so its count is 0.
        std::size_t stepsOfItsOwn;
    } cases[] = {
        {"a palette colour", [&](StyleEditor& e) { e.setStrokeColor(green); }, 1},
        {"a style change", [](StyleEditor& e) { e.setStyle([](AnnotationStyle& s) { s.opacity = 0.5; }); }, 1},
        {"the shape fill", [](StyleEditor& e) { e.setShapeFill(true); }, 1},
        {"a press on the knob", [](StyleEditor& e) { e.beginSizeDrag(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StyleRig r;
        const Annotation box = r.add(rectangle(Rect(1, 1, 9, 9)));
        r.selectedAnnotation = box.id();
        const std::size_t before = r.steps();
        r.editor->setStrokeColorLive(blue);
        c.change(*r.editor);
        EXPECT_EQ(r.clock.sleeping(), 0u) << "the live colour no longer waits";
        // Fatal on failure, because the undos below rely on exactly this many steps.
        ASSERT_EQ(r.steps(), before + 1 + c.stepsOfItsOwn);
        // The live colour's step comes first, on its own.
        AnnotationSession landed = r.session;
        // Takes the change's own step off a copy, which leaves the document as it was right after
        // the live colour landed. For the palette colour this goes from green back to blue, and
        // the undo after the check goes back to red.
        for (std::size_t i = 0; i < c.stepsOfItsOwn; ++i) landed.undo();
        // Needed because find reads only the rig's own session, not the undone copy. Both returns
        // have to give the same optional type for the lambda to compile.
        const auto strokeIn = [&box](const AnnotationSession& s) {
            for (const Annotation& a : *s.document().annotations)
                if (a.id() == box.id()) return std::optional(a.style.strokeColor);
            return std::optional<RGBAColor>();
        };
        EXPECT_EQ(strokeIn(landed), blue);
        landed.undo();
        EXPECT_EQ(strokeIn(landed), RGBAColor::kRed);
    }
}

TEST(StyleEditor, DestroyingThePartStopsTheWaitingRestyle) {
    StyleRig r;
    const Annotation box = r.add(rectangle(Rect(1, 1, 9, 9)));
    r.selectedAnnotation = box.id();
    r.editor->setStrokeColorLive(app::EditorPalette::colors[4]);
    ASSERT_EQ(r.clock.sleeping(), 1u);
    r.editor.reset();
    // The destructor itself ends the sleep; the clock has not moved since the part was destroyed.
    EXPECT_EQ(r.clock.sleeping(), 0u);
    r.pass(1s);
    EXPECT_TRUE(r.editedTabs.empty());
    // Unlike the other changes, destroying the part drops the waiting colour instead of landing
    // it.
    EXPECT_EQ(r.find(box.id())->style.strokeColor, RGBAColor::kRed);
}

TEST(StyleEditor, SignalsFollowTheirFields) {
    StyleRig r;
    r.editor->setStyle([](AnnotationStyle&) {});
    EXPECT_EQ(r.styleSignals, 1) << "a style change always notifies";
    // Red is already the style's colour, so nothing is signalled, yet the change still waits as a
    // restyle. That is why the next call lands it first and brings the count to 2.
    r.editor->setStrokeColorLive(RGBAColor::kRed);
    EXPECT_EQ(r.styleSignals, 1) << "a live colour notifies only when it differs";
    r.editor->setShapeFill(true);
    EXPECT_EQ(r.styleSignals, 2) << "the waiting colour landed first, and a restyle always notifies";
    r.editor->setShapeFill(true);
    // Filling was switched on by the first call; the second changes nothing and does not signal.
    EXPECT_EQ(r.fillSignals, 1);
    EXPECT_TRUE(r.editedTabs.empty()) << "nothing selected: no edit";
}

// Through the editor model.

TEST(StyleEditorThroughTheModel, StrokeColourRecolorsAFillOnlyWhereThereIsOneAndNeverARedaction) {
    const RGBAColor blue = app::EditorPalette::colors[4];
    const struct {
        const char* name;
        AnnotationShape shape;
        std::optional<RGBAColor> fill;
        RGBAColor strokeAfter;
        std::optional<RGBAColor> fillAfter;
        // Whether the change reaches the document. A redaction keeps its colours and must not
        // leave an empty undo step.
        bool undoStep;
    } cases[] = {
        {"filled rectangle", rectangle(Rect(1, 1, 9, 9)), RGBAColor::kWhite, blue, blue, true},
        {"unfilled rectangle", rectangle(Rect(1, 1, 9, 9)), std::nullopt, blue, std::nullopt, true},
        {"redaction", redaction(Rect(1, 1, 9, 9)), RGBAColor::kBlack, RGBAColor::kRed, RGBAColor::kBlack, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedEditor h;
        // The stroke starts out red in each case, so the red expected for the redaction means that
        // it was not touched.
        const Annotation a = annotation(c.shape, styleWith(4, c.fill));
        h.model->edit([&](AnnotationSession& s) {
            s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(a); });
        });
        h.model->setSelectedAnnotationID(a.id());
        // Read after the annotation was added and selected, so only the colour change is counted.
        const std::size_t depth = h.undoDepth();
        QSignalSpy styles(h.model.get(), &app::EditorModel::styleChanged);
        h.model->setStrokeColor(blue);
        // The tool's style takes the new colour in all three cases, the redaction included; only
        // the selected annotation may be left out.
        EXPECT_EQ(styles.count(), 1);
        EXPECT_EQ(h.model->style().strokeColor, blue);
        EXPECT_EQ(h.model->style().fillColor, std::nullopt); // the style had no fill
        EXPECT_EQ(h.only(a.id()).style.strokeColor, c.strokeAfter);
        EXPECT_EQ(h.only(a.id()).style.fillColor, c.fillAfter);
        EXPECT_EQ(h.undoDepth(), depth + (c.undoStep ? 1 : 0));
    }
}

TEST(StyleEditorThroughTheModel, SetStyleNotifiesEvenWithoutAChange) {
    LoadedEditor h;
    QSignalSpy styles(h.model.get(), &app::EditorModel::styleChanged);
    QSignalSpy sessions(h.model.get(), &app::EditorModel::sessionChanged);
    h.model->setStyle([](AnnotationStyle&) {});
    EXPECT_EQ(styles.count(), 1);
    EXPECT_EQ(sessions.count(), 0); // nothing selected: no edit
    h.model->setStyle([](AnnotationStyle& s) { s.lineWidth = 9; });
    EXPECT_EQ(h.model->style().lineWidth, 9);
}

TEST(StyleEditorThroughTheModel, ShapeFillGivesASelectedRectangleItsOwnStrokeAndLeavesOtherShapes) {
    for (const bool isRectangle : {true, false}) {
        SCOPED_TRACE(isRectangle);
        LoadedEditor h;
        const RGBAColor green = app::EditorPalette::colors[3];
        // Its stroke is green while the tool's style stays red, so a green fill can only have come
        // from the annotation's own stroke.
        AnnotationStyle own = AnnotationStyle::kDefault;
        own.strokeColor = green;
        const Annotation a = annotation(isRectangle ? rectangle(Rect(1, 1, 9, 9)) : line({1, 1}, {9, 9}), own);
        h.model->edit([&](AnnotationSession& s) {
            s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(a); });
        });
        h.model->setSelectedAnnotationID(a.id());
        const std::size_t depth = h.undoDepth();
        QSignalSpy fills(h.model.get(), &app::EditorModel::fillShapesChanged);
        h.model->setShapeFill(true);
        EXPECT_TRUE(h.model->fillShapes());
        EXPECT_EQ(fills.count(), 1);
        EXPECT_EQ(h.only(a.id()).style.fillColor, isRectangle ? std::optional(green) : std::nullopt);
        // The line takes no fill and gets no undo step, although the setting itself is switched on
        // and signalled in both rounds.
        EXPECT_EQ(h.undoDepth(), depth + (isRectangle ? 1 : 0));
        // Setting the same value again does not signal a second time.
        h.model->setShapeFill(true);
        EXPECT_EQ(fills.count(), 1);
        h.model->setShapeFill(false);
        // Switching the setting off takes the fill from the selected rectangle again; the line
        // never had one.
        EXPECT_EQ(h.only(a.id()).style.fillColor, std::nullopt);
    }
}

TEST(StyleEditorThroughTheModel, StyleForANewAnnotationFillsOnlyFilledRectanglesAndEllipses) {
    EditorHarness h;
    h.model->setStyle([](AnnotationStyle& s) {
        s.fillColor = RGBAColor::kWhite; // never passed on
        s.lineWidth = 7;
    });
    for (const bool fill : {false, true}) {
        h.model->setShapeFill(fill);
        // Goes through the whole tool table, so a tool added later is checked too and is expected
        // to have no fill.
        for (const auto& row : app::editorTools) {
            const AnnotationStyle s = h.model->styleFor(row.tool);
            const bool shape = row.tool == EditorTool::rectangle || row.tool == EditorTool::ellipse;
            // The fill is made from the stroke colour, red, not from the white set above. With
            // filling on, the rectangle gets red; the arrow gets nothing either way.
            EXPECT_EQ(s.fillColor, fill && shape ? std::optional(RGBAColor::kRed) : std::nullopt)
                << row.rawValue << fill;
            EXPECT_EQ(s.lineWidth, 7);
            EXPECT_EQ(s.strokeColor, RGBAColor::kRed);
        }
    }
}

TEST(StyleEditorThroughTheModel, LiveColoursRestyleTheAnnotationSelectedWhenTheyBeganInOneStep) {
    const RGBAColor colours[] = {app::EditorPalette::colors[1], app::EditorPalette::colors[2],
                                 app::EditorPalette::colors[4]};
    for (const bool otherSelectedMeanwhile : {false, true}) {
        SCOPED_TRACE(otherSelectedMeanwhile);
        LoadedEditor h;
        const Annotation first = h.addRectangle(Rect(1, 1, 9, 9));
        const Annotation second = h.addRectangle(Rect(20, 20, 9, 9));
        h.model->setSelectedAnnotationID(first.id());
        const std::size_t depth = h.undoDepth();
        for (const RGBAColor& c : colours) {
            h.model->setStrokeColorLive(c);
            EXPECT_EQ(h.model->style().strokeColor, c);
            EXPECT_EQ(h.only(first.id()).style.strokeColor, RGBAColor::kRed);
            // Shorter than the quiet time, so the annotation is still red when the next colour
            // comes.
            h.clock.advance(100ms);
            settle();
        }
        if (otherSelectedMeanwhile) {
            // Selecting another annotation lands the pending colour where it belongs, at once.
            h.model->setSelectedAnnotationID(second.id());
            // Checked without moving the clock: through the model a new selection lands the colour
            // itself. The style part on its own hears nothing of the selection and waits its time
            // out.
            EXPECT_EQ(h.only(first.id()).style.strokeColor, colours[2]);
        }
        // Together with the 100 ms after the last colour this makes 400 ms, enough for the quiet
        // time to end. If the selection has already landed the colour, nothing more may happen.
        h.clock.advance(300ms);
        settle();
        EXPECT_EQ(h.only(first.id()).style.strokeColor, colours[2]);
        EXPECT_EQ(h.only(second.id()).style.strokeColor, RGBAColor::kRed);
        // One step in both rounds, so a landing forced by the selection also ends the wait.
        EXPECT_EQ(h.undoDepth(), depth + 1);
        h.clock.advance(1s);
        settle();
        EXPECT_EQ(h.undoDepth(), depth + 1);
    }
}

TEST(StyleEditorThroughTheModel, APendingLiveColourLandsBeforeAnUndo) {
    LoadedEditor h;
    const Annotation a = h.addRectangle();
    h.model->setSelectedAnnotationID(a.id());
    // Black is still waiting when the undo comes. The undo first lands it as a step and then takes
    // that step back, so the stroke is red and the rectangle is still there.
    h.model->setStrokeColorLive(RGBAColor::kBlack);
    h.model->undo(); // undoes the restyle, not the rectangle
    EXPECT_EQ(h.only(a.id()).style.strokeColor, RGBAColor::kRed);
    // Lets any leftover wait run out: black must not come back after it was undone.
    h.clock.advance(1s);
    settle();
    EXPECT_EQ(h.only(a.id()).style.strokeColor, RGBAColor::kRed);
    EXPECT_EQ(h.annotations().size(), 1u);
}

} // namespace
} // namespace tavrelo::test
