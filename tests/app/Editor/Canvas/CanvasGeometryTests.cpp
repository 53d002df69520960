/*
 * Checks the arithmetic behind the canvas without a widget: where handles sit, how a drag shapes
 * an annotation, and how zoom, fit and centring are worked out. Geometry is in image pixels, and
 * sizes meant for the screen are divided by the magnification. Handle numbers link two of the
 * cases: the order in which handles are returned is the order in which the fixed corner for a
 * resize is looked up.
 */
#include "Editor/Canvas/CanvasGeometry.h"
#include "Editor/Canvas/ZoomMath.h"

#include "support/AnnotationBuilders.h"

#include <gtest/gtest.h>

namespace tavrelo::test {
namespace {

using namespace tavrelo::app;

TEST(CanvasGeometry, HandlesSitOnTheBoundsCornersAtEightScreenPixels) {
    struct Case {
        AnnotationShape shape;
        double m;
        Rect bounds;
    };
    const Case cases[] = {
        {rectangle(Rect(10, 10, 100, 50)), 1, Rect(10, 10, 100, 50)},
        {rectangle(Rect(10, 10, 100, 50)), 2, Rect(10, 10, 100, 50)},
        {rectangle(Rect(110, 60, -100, -50)), 1, Rect(10, 10, 100, 50)},
        // The bounding box of an arrow's points, not its end points.
        {arrow({100, 80}, {20, 10}), 1, Rect(20, 10, 80, 70)},
        {freehand({{5, 40}, {30, 2}, {12, 9}}), 0.5, Rect(5, 2, 25, 38)},
    };
    for (const Case& c : cases) {
        const auto handles = handleRects(annotation(c.shape), c.m);
        ASSERT_EQ(handles.size(), 4u);
        // Dividing by the magnification keeps 8 pixels on screen: 4 image pixels at 2, and 16 at
        // 0.5.
        const double s = 8 / c.m;
        // Clockwise from the top left. The bounds have positive sizes even when the rectangle was
        // given negative ones, so handle 0 is at the top left for both.
        const Point corners[] = {{c.bounds.minX(), c.bounds.minY()},
                                 {c.bounds.maxX(), c.bounds.minY()},
                                 {c.bounds.maxX(), c.bounds.maxY()},
                                 {c.bounds.minX(), c.bounds.maxY()}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(handles[i].width, s);
            EXPECT_DOUBLE_EQ(handles[i].height, s);
            EXPECT_DOUBLE_EQ(handles[i].midX(), corners[i].x) << i;
            EXPECT_DOUBLE_EQ(handles[i].midY(), corners[i].y) << i;
        }
    }
    const auto first = handleRects(annotation(rectangle(Rect(10, 10, 100, 50))), 1);
    // The handle is centred on the corner: 10 - 8 / 2 = 6.
    EXPECT_EQ(first[0], Rect(6, 6, 8, 8));
    // A counter offers no handles, and a freehand shape without points has no corners to put them
    // on.
    EXPECT_TRUE(handleRects(annotation(counter({50, 50}, 1)), 1).empty());
    EXPECT_TRUE(handleRects(annotation(freehand({})), 1).empty());
}

TEST(CanvasGeometry, CreationDragKeepsTheFartherCorner) {
    // The fixed corner is re-derived from the current rectangle at each event.
    EXPECT_EQ(originOpposite(Rect(10, 10, 0, 0), {50, 30}), (Point{10, 10}));
    // Each axis picks the edge farther from the pointer: in x, 50 is 50 away and 10 only 10, so 50
    // is kept; in y, 30 is kept over 10.
    EXPECT_EQ(originOpposite(Rect(10, 10, 40, 20), {0, 0}), (Point{50, 30}));
    // The axes are independent: the left edge is 50 away against 10, while the bottom edge is 30
    // away against 10.
    EXPECT_EQ(originOpposite(Rect(10, 10, 40, 20), {60, 0}), (Point{10, 30}));
    // A tie takes the maximum edge.
    EXPECT_EQ(originOpposite(Rect(10, 10, 40, 20), {30, 20}), (Point{50, 30}));

    AnnotationShape box = rectangle(Rect(10, 10, 0, 0));
    box = draggedShape(box, {50, 30});
    EXPECT_EQ(box.as<AnnotationShape::Rectangle>()->rect, Rect(10, 10, 40, 20));
    // The corner is not remembered from the press: past the start, the
    // farther corner of the current rectangle holds.
    box = draggedShape(box, {0, 0});
    const Rect back = box.as<AnnotationShape::Rectangle>()->rect;
    // The held corner is (50, 30), giving 50 × 30. Holding the press point (10, 10) would have
    // given 10 × 10.
    EXPECT_EQ(fieldsOf(back), (std::array<double, 4>{0, 0, 50, 30}));

    // Arrows and lines keep their start and move only the end; a counter ignores the drag.
    EXPECT_EQ(draggedShape(arrow({1, 2}, {1, 2}), {9, 8}), arrow({1, 2}, {9, 8}));
    EXPECT_EQ(draggedShape(line({1, 2}, {3, 4}), {0, 0}), line({1, 2}, {0, 0}));
    EXPECT_EQ(draggedShape(counter({5, 5}, 3), {9, 9}), counter({5, 5}, 3));
    // Two opposite corners in any order give a rectangle with positive sizes: x from 10 to 30, y
    // from 5 to 25.
    EXPECT_EQ(fieldsOf(spanning({30, 5}, {10, 25})), (std::array<double, 4>{10, 5, 20, 20}));
}

TEST(CanvasGeometry, ResizeKeepsTheCornerOppositeTheHandle) {
    const Rect b(10, 10, 100, 50);
    // The fixed corner is two places further round: handle 0 at (10, 10) holds (110, 60), and
    // handle 2 holds (10, 10).
    EXPECT_EQ(resizeFixedCorner(b, 0), (Point{110, 60}));
    EXPECT_EQ(resizeFixedCorner(b, 1), (Point{10, 60}));
    EXPECT_EQ(resizeFixedCorner(b, 2), (Point{10, 10}));
    EXPECT_EQ(resizeFixedCorner(b, 3), (Point{110, 10}));
}

TEST(CanvasGeometry, EachDrawingToolStartsItsShapeAtThePointer) {
    const Point p{12, 34};
    const AnnotationStyle style = styleWith(3);
    EXPECT_EQ(newAnnotation(EditorTool::arrow, p, style)->shape, arrow(p, p));
    EXPECT_EQ(newAnnotation(EditorTool::line, p, style)->shape, line(p, p));
    EXPECT_EQ(newAnnotation(EditorTool::rectangle, p, style)->shape, rectangle(Rect(12, 34, 0, 0)));
    EXPECT_EQ(newAnnotation(EditorTool::ellipse, p, style)->shape, ellipse(Rect(12, 34, 0, 0)));
    EXPECT_EQ(newAnnotation(EditorTool::freehand, p, style)->shape, freehand({p}));
    EXPECT_EQ(newAnnotation(EditorTool::arrow, p, style)->style, style);
    const auto redact = newAnnotation(EditorTool::redact, p, style);
    EXPECT_EQ(redact->shape, redaction(Rect(12, 34, 0, 0)));
    // A redaction takes its own fixed black style and ignores the one passed in.
    EXPECT_EQ(redact->style, (AnnotationStyle{RGBAColor::kBlack, RGBAColor::kBlack, 0, 1, 24}));
    // These tools do not start a shape by dragging, so the result is empty and a caller has to
    // check it before use.
    for (EditorTool tool :
         {EditorTool::select, EditorTool::text, EditorTool::counter, EditorTool::crop, EditorTool::recognizeText})
        EXPECT_FALSE(newAnnotation(tool, p, style)) << rawValue(tool);
    // Every call makes a new id, even for equal arguments.
    EXPECT_NE(newAnnotation(EditorTool::arrow, p, style)->id(), newAnnotation(EditorTool::arrow, p, style)->id());
}

TEST(CanvasGeometry, PointerIsClampedToTheImage) {
    EXPECT_EQ(clampedTo({-5, 20}, {100, 50}), (Point{0, 20}));
    // The upper limit is the size itself, 100 and not 99, so a shape can reach the far edge.
    EXPECT_EQ(clampedTo({150, 70}, {100, 50}), (Point{100, 50}));
    EXPECT_EQ(clampedTo({40, 10}, {100, 50}), (Point{40, 10}));
}

TEST(ZoomMath, StepsStopAtTheLimits) {
    EXPECT_DOUBLE_EQ(ZoomMath::zoomedIn(1), 1.25);
    EXPECT_DOUBLE_EQ(ZoomMath::zoomedIn(1.25), 1.5625);
    // 7 × 1.25 = 8.75 is cut to 8, and below, 0.06 / 1.25 = 0.048 is raised to 0.05.
    EXPECT_DOUBLE_EQ(ZoomMath::zoomedIn(7), 8);
    EXPECT_DOUBLE_EQ(ZoomMath::zoomedOut(0.06), 0.05);
    EXPECT_DOUBLE_EQ(ZoomMath::zoomedOut(1.25), 1);
    EXPECT_DOUBLE_EQ(ZoomMath::clamped(20), 8);
    EXPECT_DOUBLE_EQ(ZoomMath::clamped(0.01), 0.05);
}

TEST(ZoomMath, FitLeavesRoomAroundTheImageAndNeverEnlarges) {
    EXPECT_DOUBLE_EQ(*ZoomMath::fitScale(1000, 700, 1920, 1080), 0.421875);
    EXPECT_EQ(ZoomMath::percent(0.421875), 42);
    // 810 / 200 = 4.05 would enlarge the image, so the result stays at 1.
    EXPECT_DOUBLE_EQ(*ZoomMath::fitScale(1000, 700, 200, 100), 1);
    // 810 / 100000 = 0.0081 is below the smallest zoom, so the image overflows rather than
    // shrinking further.
    EXPECT_DOUBLE_EQ(*ZoomMath::fitScale(1000, 700, 100000, 100), 0.05);
    // Too small to judge, or no image: postponed.
    EXPECT_FALSE(ZoomMath::fitScale(230, 700, 200, 100));
    EXPECT_FALSE(ZoomMath::fitScale(1000, 210, 200, 100));
    EXPECT_FALSE(ZoomMath::fitScale(1000, 700, 0, 100));
    // One pixel more on each axis than the refused sizes: 41 must remain after the 190 and 170
    // kept free.
    EXPECT_TRUE(ZoomMath::fitScale(231, 211, 200, 100));
}

TEST(ZoomMath, CentringLandsOnWholeDevicePixels) {
    EXPECT_DOUBLE_EQ(ZoomMath::centringOffset(1100, 200, 1), 450);
    EXPECT_DOUBLE_EQ(ZoomMath::centringOffset(711, 100, 1), 306); // 305.5 rounded
    // With two device pixels to the unit, 305.5 is 611 device pixels and needs no rounding.
    EXPECT_DOUBLE_EQ(ZoomMath::centringOffset(711, 100, 2), 305.5);
    // An image larger than the area starts at 0 instead of a negative offset.
    EXPECT_DOUBLE_EQ(ZoomMath::centringOffset(500, 800, 1), 0);
    EXPECT_DOUBLE_EQ(ZoomMath::wheelFactor(120), 1.25);
    EXPECT_DOUBLE_EQ(ZoomMath::wheelFactor(-120), 0.8);
    // The factor is 1.25 to the power of delta / 120, so two half notches multiply to one full
    // step.
    EXPECT_NEAR(ZoomMath::wheelFactor(60), std::sqrt(1.25), 1e-12);
}

} // namespace
} // namespace tavrelo::test
