/*
 * Sends pointer and key input to the canvas and checks what it leaves in the document, the
 * selection, the undo history and the recorded requests. A typical test builds a CanvasHarness,
 * picks a tool on its model, presses, moves and releases at image points, then reads the
 * annotations back. exactlyOneStep undoes the step it counts, so checks on the drawn state come
 * before it. Near the end a recording layer shows what the canvas hands over when a text layer
 * takes the pointer.
 */
#include "CanvasHarness.h"

#include "Editor/Canvas/LiveTextLayer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>

namespace tavrelo::test {
namespace {

using namespace tavrelo::app;

/// The bounds rounded to 1e-9: resizing scales, and scaling is not exact.
std::array<double, 4> rectOf(const Annotation& a) {
    std::array<double, 4> f = fieldsOf(a.bounds());
    // For example 89.99999999999999 becomes 90, so callers can compare whole arrays with EXPECT_EQ
    // while an error of a thousandth still fails.
    for (double& v : f) v = std::round(v * 1e9) / 1e9;
    return f;
}

TEST(CanvasInteraction, AClickWithARectangleLeavesNothing) {
    CanvasHarness h;
    h.model().setTool(EditorTool::rectangle);
    h.press({50, 50});
    h.release({50, 50});
    EXPECT_TRUE(h.annotations().empty());
    EXPECT_FALSE(h.canUndo());
    EXPECT_FALSE(h.model().selectedAnnotationID());
}

TEST(CanvasInteraction, DrawnShapesAreKeptSelectedAsOneStep) {
    struct Case {
        EditorTool tool;
        Point from, to;
        Rect bounds;
    };
    // The 40 × 1 rectangle and the flat line show that one thin side does not discard a shape. The
    // ellipse is dragged up and left, so its origin is the end point. Each axis is clamped by
    // itself to the 400 × 300 image: 520 becomes 400 and 460 becomes 300, which leaves 50 × 50.
    const Case cases[] = {
        {EditorTool::rectangle, {50, 50}, {90, 51}, Rect(50, 50, 40, 1)},
        {EditorTool::line, {20, 70}, {120, 70}, Rect(20, 70, 100, 0)},
        {EditorTool::ellipse, {200, 200}, {150, 120}, Rect(150, 120, 50, 80)},
        {EditorTool::redact, {10, 10}, {30, 40}, Rect(10, 10, 20, 30)},
        // Dragged beyond the image: clamped to its edge.
        {EditorTool::rectangle, {350, 250}, {520, 460}, Rect(350, 250, 50, 50)},
        {EditorTool::arrow, {60, 60}, {-90, -40}, Rect(0, 0, 60, 60)},
    };
    for (const Case& c : cases) {
        // A new harness for each case starts with an empty history; otherwise the one-step check
        // would count earlier shapes.
        CanvasHarness h;
        h.model().setTool(c.tool);
        h.drag(c.from, c.to);
        ASSERT_EQ(h.annotations().size(), 1u) << rawValue(c.tool);
        const Annotation drawn = h.annotations().front();
        EXPECT_EQ(rectOf(drawn), fieldsOf(c.bounds)) << rawValue(c.tool);
        EXPECT_EQ(h.model().selectedAnnotationID(), drawn.id());
        EXPECT_TRUE(h.exactlyOneStep()) << rawValue(c.tool);
        EXPECT_TRUE(h.annotations().empty());
    }
}

TEST(CanvasInteraction, AFreehandClickLeavesASelectedDot) {
    CanvasHarness h;
    h.model().setTool(EditorTool::freehand);
    h.press({30, 40});
    h.release({30, 40});
    ASSERT_EQ(h.annotations().size(), 1u);
    EXPECT_EQ(h.annotations().front().shape, freehand({{30, 40}}));
    EXPECT_EQ(h.model().selectedAnnotationID(), h.annotations().front().id());
    EXPECT_TRUE(h.exactlyOneStep());
}

TEST(CanvasInteraction, AHandStrokeStopsAtTheMostPointsADocumentHolds) {
    // The interaction alone, over a loaded tab: no view holds a copy of the
    // stroke, so a move adds a point without copying the others.
    EditorHarness editor;
    editor.loadedCapture(10, 400, 300);
    CanvasInteraction interaction(*editor.model, {});
    editor.model->setTool(EditorTool::freehand);
    interaction.press({0, 0}, 1, 1);
    // Back and forth over the image, each point a pixel from the last.
    const std::size_t most = AnnotationShape::Freehand::maximumPointCount;
    // The press gives the first point and the loop offers most + 9 more, ten beyond the limit in
    // total. Rows of 300 points alternate between y = 10 and y = 20: i = 299 lands on (299, 10)
    // and i = 300 on (0, 20), so no point is dropped for being too close.
    for (std::size_t i = 1; i < most + 10; ++i)
        interaction.move({double(i % 300), double((i / 300) % 2 ? 20 : 10)}, 1);
    interaction.release(1);
    const AnnotationDocument& document = editor.model->currentSession()->document();
    ASSERT_EQ(document.annotations->size(), 1u);
    const auto* stroke = document.annotations->front().shape.as<AnnotationShape::Freehand>();
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->points->size(), most);
    // What was drawn reads back from its stored form.
    const auto stored = decodeJsonText<AnnotationDocument>(*encodeJson(document.toJson()));
    // A stroke of exactly the maximum length must also decode; a lower limit there would refuse
    // what the canvas had drawn.
    ASSERT_TRUE(stored.hasValue());
    EXPECT_EQ(*stored, document);
}

TEST(CanvasInteraction, FreehandDropsPointsCloserThanAScreenPixel) {
    CanvasHarness h;
    h.model().setTool(EditorTool::freehand);
    h.press({10, 10});
    // Only 0.4 from the last kept point, so it is dropped; the next is 2 away and stays. The
    // release repeats the last point and must not add it twice.
    h.moveTo({10.4, 10});
    h.moveTo({12, 10});
    h.moveTo({12, 15});
    h.release({12, 15});
    EXPECT_EQ(h.annotations().front().shape, freehand({{10, 10}, {12, 10}, {12, 15}}));
}

TEST(CanvasInteraction, EscapeDuringAnArrowRemovesIt) {
    CanvasHarness h;
    h.model().setTool(EditorTool::arrow);
    h.press({10, 10});
    h.moveTo({100, 80});
    // The arrow is in the document while it is still being dragged, so Escape has to take it out
    // again.
    ASSERT_EQ(h.annotations().size(), 1u);
    EXPECT_TRUE(h.key(Qt::Key_Escape));
    h.release({100, 80});
    EXPECT_TRUE(h.annotations().empty());
    EXPECT_FALSE(h.canUndo());
    // Cancelling the drag used up the Escape, so it must not hide as well.
    EXPECT_EQ(h.hides, 0);
}

TEST(CanvasInteraction, SelectToolMovesAndAStillPressLeavesNoStep) {
    CanvasHarness h;
    const Annotation box = h.editor.addRectangle(Rect(40, 40, 60, 40));
    const AnnotationDocument before = h.document();
    h.model().setTool(EditorTool::select);
    h.press({40, 60});
    h.release({40, 60});
    EXPECT_EQ(h.model().selectedAnnotationID(), box.id());
    EXPECT_EQ(h.document(), before);
    // A press on nothing clears the selection.
    h.press({300, 250});
    h.release({300, 250});
    EXPECT_FALSE(h.model().selectedAnnotationID());
    // A move is one step.
    h.drag({40, 60}, {70, 80});
    EXPECT_EQ(rectOf(h.annotations().front()), (std::array<double, 4>{70, 60, 60, 40}));
    h.model().undo();
    EXPECT_EQ(h.document(), before);
}

TEST(CanvasInteraction, CountersCountOnThroughADoubleClick) {
    CanvasHarness h;
    h.model().setTool(EditorTool::counter);
    h.press({20, 20});
    h.release({20, 20});
    h.press({60, 20});
    h.release({60, 20});
    // Both presses of the double click place a counter, 3 and 4, so fast clicking loses none.
    h.doubleClick({100, 20});
    std::vector<std::int64_t> numbers;
    for (const Annotation& a : h.annotations()) numbers.push_back(a.shape.as<AnnotationShape::Counter>()->number);
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(h.model().selectedAnnotationID(), h.annotations().back().id());
}

TEST(CanvasInteraction, HandlesResizeFromTheOriginalAndNeverFlip) {
    CanvasHarness h;
    const Annotation box = h.editor.addRectangle(Rect(10, 10, 100, 50));
    h.model().setTool(EditorTool::select);
    h.model().setSelectedAnnotationID(box.id());
    // The top-left corner is pulled past the opposite one at (110, 60), which stays fixed. The new
    // box lies between that corner and the pointer at (200, 120), hence 90 × 60.
    h.drag({10, 10}, {200, 120});
    EXPECT_EQ(rectOf(h.annotations().front()), (std::array<double, 4>{110, 60, 90, 60}));
    h.model().undo();
    EXPECT_EQ(rectOf(h.annotations().front()), (std::array<double, 4>{10, 10, 100, 50}));

    // 2 px outside the handle (which reaches to 6) still takes it.
    h.model().setSelectedAnnotationID(box.id());
    // The corner goes to the pointer itself: the result starts at (0, 0), where keeping the 6
    // pixel gap from the press would give (6, 6).
    h.drag({4, 4}, {0, 0});
    EXPECT_EQ(rectOf(h.annotations().front()), (std::array<double, 4>{0, 0, 110, 60}));

    // An arrow dragged past its corner keeps its direction.
    CanvasHarness a;
    Annotation arrowAnnotation = annotation(arrow({20, 20}, {100, 80}));
    a.model().edit([&](AnnotationSession& s) {
        s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(arrowAnnotation); });
    });
    a.model().setTool(EditorTool::select);
    a.model().setSelectedAnnotationID(arrowAnnotation.id());
    a.drag({20, 20}, {150, 120});
    const auto* resizedArrow = a.annotations().front().shape.as<AnnotationShape::Arrow>();
    ASSERT_TRUE(resizedArrow);
    // The corner at (100, 80) stays fixed and the bounds now end at (150, 120). Mirroring would
    // swap the ends; here the start remains top left, so the arrow still points down and right.
    EXPECT_EQ(resizedArrow->start, (Point{100, 80}));
    EXPECT_EQ(resizedArrow->end, (Point{150, 120}));
}

TEST(CanvasInteraction, CropsTooThinAreCancelledAndTheOldCropReturns) {
    CanvasHarness h;
    h.model().edit(
        [](AnnotationSession& s) { s.apply([](AnnotationDocument& d) { d.crop = Rect(50, 50, 200, 150); }); });
    h.model().setTool(EditorTool::crop);
    // Three pixels wide but as tall as the image: one short side is enough to refuse the crop, and
    // the previous crop must come back rather than none.
    h.drag({10, 0}, {13, 300});
    EXPECT_EQ(h.document().crop, Rect(50, 50, 200, 150));
    // A click on the crop keeps it, with no step.
    h.press({100, 100});
    h.release({100, 100});
    EXPECT_EQ(h.document().crop, Rect(50, 50, 200, 150));
    // Undoing that single step also shows that neither the refused drag nor the click was
    // recorded.
    EXPECT_TRUE(h.exactlyOneStep()); // only the crop set above
    EXPECT_FALSE(h.document().crop);

    h.drag({20, 20}, {220, 170});
    EXPECT_EQ(h.document().crop, Rect(20, 20, 200, 150));
    EXPECT_TRUE(h.exactlyOneStep());
}

TEST(CanvasInteraction, RecognitionRegionOrTheWholeImage) {
    CanvasHarness h;
    h.model().setTool(EditorTool::recognizeText);
    h.press({30, 30});
    h.moveTo({80, 60});
    EXPECT_EQ(h.canvas->interaction().recognitionRect(), Rect(30, 30, 50, 30));
    h.release({80, 60});
    // Only 4 pixels wide, so the request carries no region, which stands for the whole image.
    h.drag({100, 100}, {104, 140});
    ASSERT_EQ(h.recorded.regions.size(), 2u);
    EXPECT_EQ(h.recorded.regions[0], Rect(30, 30, 50, 30));
    EXPECT_FALSE(h.recorded.regions[1]);
    EXPECT_FALSE(h.canvas->interaction().recognitionRect());
    EXPECT_FALSE(h.canUndo());
}

TEST(CanvasInteraction, ToolLettersIgnoreCapsLockButNotModifiers) {
    CanvasHarness h;
    h.model().setTool(EditorTool::select);
    EXPECT_TRUE(h.key(Qt::Key_A, Qt::NoModifier, "a"));
    EXPECT_EQ(h.model().tool(), EditorTool::arrow);
    h.model().setTool(EditorTool::select);
    EXPECT_TRUE(h.key(Qt::Key_A, Qt::NoModifier, "A")); // Caps Lock
    EXPECT_EQ(h.model().tool(), EditorTool::arrow);
    h.model().setTool(EditorTool::select);
    // With Shift or Ctrl held the key is left unconsumed. Ctrl+A also arrives with a control
    // character as its text, not a letter.
    EXPECT_FALSE(h.key(Qt::Key_A, Qt::ShiftModifier, "A"));
    EXPECT_FALSE(h.key(Qt::Key_A, Qt::ControlModifier, "\x01"));
    EXPECT_TRUE(h.key(Qt::Key_R, Qt::KeypadModifier, "r"));
    EXPECT_EQ(h.model().tool(), EditorTool::rectangle);
    EXPECT_FALSE(h.key(Qt::Key_B, Qt::NoModifier, "b"));
}

TEST(CanvasInteraction, DeleteEscapeAndReturn) {
    CanvasHarness h;
    const Annotation box = h.editor.addRectangle(Rect(40, 40, 60, 40));
    h.model().setSelectedAnnotationID(box.id());
    EXPECT_TRUE(h.key(Qt::Key_Backspace));
    EXPECT_TRUE(h.annotations().empty());
    // Undo brings the box back but not its selection, which is why the Delete below finds nothing
    // to remove.
    h.model().undo();
    ASSERT_EQ(h.annotations().size(), 1u);
    EXPECT_TRUE(h.key(Qt::Key_Delete)); // nothing selected: consumed, nothing happens
    EXPECT_EQ(h.annotations().size(), 1u);

    h.model().setSelectedAnnotationID(box.id());
    // Escape works in two stages: the first press only clears the selection, the next one hides.
    EXPECT_TRUE(h.key(Qt::Key_Escape));
    EXPECT_FALSE(h.model().selectedAnnotationID());
    EXPECT_EQ(h.hides, 0);
    EXPECT_TRUE(h.key(Qt::Key_Escape));
    EXPECT_EQ(h.hides, 1);

    // Return copies and hides only when the copy worked.
    EXPECT_TRUE(h.key(Qt::Key_Return));
    // The copy finishes through the event loop, so its outcome can be checked only after settling.
    settle();
    EXPECT_EQ(h.recorded.copies, 1);
    EXPECT_EQ(h.hides, 1);
    h.recorded.copySucceeds = true;
    EXPECT_TRUE(h.key(Qt::Key_Enter, Qt::KeypadModifier));
    settle();
    EXPECT_EQ(h.recorded.copies, 2);
    EXPECT_EQ(h.hides, 2);
}

TEST(CanvasInteraction, CtrlCCopiesOnceAndTheShortcutIsTheCanvass) {
    CanvasHarness h;
    // Qt sends ShortcutOverride to the focused widget before it looks for a matching shortcut.
    // Accepting it makes the key arrive as an ordinary press, so the canvas does the copying and a
    // shortcut elsewhere does not fire too.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier, "\x03");
    QCoreApplication::sendEvent(&h.view(), &override);
    EXPECT_TRUE(override.isAccepted());
    EXPECT_TRUE(h.key(Qt::Key_C, Qt::ControlModifier, "\x03"));
    settle();
    EXPECT_EQ(h.recorded.copies, 1);
    EXPECT_EQ(h.model().tool(), EditorTool::arrow); // not the crop tool
}

TEST(CanvasInteraction, ADoubleClickOnATextOpensItsEntry) {
    CanvasHarness h;
    const Annotation text = annotation(textBox(Rect(20, 20, 120, 50), "Hello there"));
    h.model().edit(
        [&](AnnotationSession& s) { s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(text); }); });
    h.model().setTool(EditorTool::select);
    h.doubleClick({60, 40});
    ASSERT_TRUE(h.model().textRequest());
    EXPECT_EQ(h.model().textRequest()->annotationID, text.id());
    EXPECT_EQ(h.model().textRequest()->text, Text("Hello there"));
    h.release({60, 40});
    EXPECT_EQ(h.annotations().front(), text);

    // The text tool asks for a new entry at the pointer.
    h.model().setTool(EditorTool::text);
    h.press({200, 150});
    h.release({200, 150});
    EXPECT_EQ(h.model().textRequest()->point, (Point{200, 150}));
    EXPECT_FALSE(h.model().textRequest()->annotationID);
}

TEST(CanvasInteraction, OnlyTheLeftButtonDraws) {
    CanvasHarness h;
    h.model().setTool(EditorTool::rectangle);
    // Qt reports the button that changed and the buttons held separately, so the move carries
    // NoButton together with a held RightButton.
    h.mouse(QEvent::MouseButtonPress, h.at({10, 10}), Qt::RightButton, Qt::RightButton);
    h.mouse(QEvent::MouseMove, h.at({100, 100}), Qt::NoButton, Qt::RightButton);
    h.mouse(QEvent::MouseButtonRelease, h.at({100, 100}), Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(h.annotations().empty());
    EXPECT_FALSE(h.canUndo());
}

TEST(CanvasInteraction, ALostReleaseIsFinishedAtTheNextPress) {
    CanvasHarness h;
    h.model().setTool(EditorTool::rectangle);
    h.press({10, 10});
    h.moveTo({50, 40});
    h.moveTo({80, 60});
    // This press first ends the old drag at its last move, (80, 60), giving 70 × 50 from (10, 10).
    // With its own release it is then a plain click, which leaves no rectangle.
    h.press({200, 200}); // no release came between
    h.release({200, 200});
    ASSERT_EQ(h.annotations().size(), 1u);
    EXPECT_EQ(rectOf(h.annotations().front()), (std::array<double, 4>{10, 10, 70, 50}));
    EXPECT_TRUE(h.exactlyOneStep());
}

TEST(CanvasInteraction, ADragStaysWithTheTabItStartedOn) {
    CanvasHarness h({QSize(400, 300), QSize(400, 300)});
    const Uuid first = h.editor.tabIDs()[0];
    const Uuid second = h.editor.tabIDs()[1];
    h.editor.addRectangle(Rect(40, 40, 60, 40));
    const AnnotationDocument before = h.document();
    h.model().setTool(EditorTool::select);
    h.press({40, 60});
    h.moveTo({60, 70});
    h.editor.selectLoaded(second);
    settle();
    // The drag belongs to the first tab, so these events must neither draw in the second nor move
    // the box beyond the (20, 10) it had reached.
    h.moveTo({90, 90});
    h.release({90, 90});
    EXPECT_TRUE(h.annotations().empty());
    EXPECT_FALSE(h.canUndo());
    h.editor.selectLoaded(first);
    settle();
    EXPECT_EQ(rectOf(h.annotations().front()), (std::array<double, 4>{60, 50, 60, 40}));
    h.model().undo();
    EXPECT_EQ(h.document(), before);
}

/// A layer that takes presses and has text selected.
class SelectingLayer final : public LiveTextLayer {
public:
    std::vector<Point> presses, moves;
    int releases = 0, resets = 0, teardowns = 0;
    // What pointerPress answers; false lets a test act out a press the layer refuses.
    bool takes = true;
    bool supported() const override { return true; }
    void schedule(bool) override {}
    bool pointerPress(Point p, int) override {
        presses.push_back(p);
        return takes;
    }
    void pointerMove(Point p) override { moves.push_back(p); }
    void pointerRelease() override { ++releases; }
    void resetSelection() override { ++resets; }
    QString selectedText() const override { return "selected words"; }
    void tearDown() override { ++teardowns; }
    void paint(QPainter&, double) override {}
};

TEST(CanvasInteraction, ASupportedLayerTakesTheRecogniseToolsPointerAndCopy) {
    CanvasHarness h;
    SelectingLayer layer;
    // The canvas is given a plain pointer to this local. The layer is destroyed before the
    // harness, which was declared first, so the test takes it off again at the end.
    h.canvas->setLayer(&layer);
    h.model().setTool(EditorTool::recognizeText);
    h.drag({10, 10}, {50, 30}, 2);
    EXPECT_EQ(layer.presses.size(), 1u);
    EXPECT_EQ(layer.moves.size(), 2u);
    EXPECT_EQ(layer.releases, 1);
    EXPECT_TRUE(h.recorded.regions.empty());
    // A refused press leads to one resetSelection, the way a click off the text clears the
    // selection.
    layer.takes = false;
    h.press({5, 5});
    h.release({5, 5});
    EXPECT_EQ(layer.resets, 1);

    // Selected text takes precedence over the image: it goes to the clipboard and no image copy is
    // requested.
    h.view().copy();
    EXPECT_EQ(h.editor.clipboard.text(), "selected words");
    EXPECT_EQ(h.recorded.copies, 0);
    h.canvas->reset();
    EXPECT_EQ(layer.teardowns, 1);
    h.canvas->setLayer(nullptr);
}

} // namespace
} // namespace tavrelo::test
