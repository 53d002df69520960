/*
 * Pins down the geometry of annotations with tables of exact numbers: hit testing, moving,
 * resizing, the visible part of a document and the next counter number. Moving and resizing return
 * a new annotation with the same id and style, and shapes given with negative sizes come back
 * standardized. Many rows sit just on either side of a limit, so a changed comparison or rounding
 * shows up as a single named case.
 */
#include "Editing/AnnotationGeometry.h"

#include "support/AnnotationBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrelo;
using namespace tavrelo::test;

namespace {

using Fields = std::array<double, 4>;
const RGBAColor kFill{0, 0, 1, 1};

// For stroked shapes the reach is the tolerance plus half the line width: 6 + 4 / 2 = 8. The arrow
// is hit at a distance of 8 and missed at 8.01. Text, redactions and counters leave the line width
// out and use the tolerance alone.
TEST(AnnotationHitTest, Table) {
    struct Case {
        const char* name;
        Annotation a;
        double tolerance;
        Point p;
        bool hit;
    };
    const Annotation arrow0 = annotation(arrow({0, 0}, {100, 0}), styleWith(4));
    // Unfilled, this is hit only in a band of 8 around its edges. (60, 17) lies 7 below the top
    // edge at y = 10 and hits; (60, 35) is 25 from the nearest edge and misses.
    const Annotation outline = annotation(rectangle(Rect(10, 10, 100, 50)), styleWith(4));
    const Annotation filledBox = annotation(rectangle(Rect(10, 10, 100, 50)), styleWith(4, kFill));
    // At 10 by 10 the bands from opposite edges overlap, so even the centre hits. The outer limit
    // is a grown rectangle with square corners: (-8, -8) hits although it is more than 11 from the
    // corner.
    const Annotation small = annotation(rectangle(Rect(0, 0, 10, 10)), styleWith(4));
    // Distances are measured relative to the radii, 100 and 50, so the curve lies at d = 1. The
    // band is the reach over the smaller radius, 8 / 50 = 0.16. (100, 7.5) gives 42.5 / 50 = 0.85,
    // inside 0.84 to 1.16; (100, 9) gives 0.82 and misses.
    const Annotation oval = annotation(ellipse(Rect(0, 0, 200, 100)), styleWith(4));
    const Annotation filledOval = annotation(ellipse(Rect(0, 0, 200, 100)), styleWith(4, kFill));
    // With no width there is no radius to divide by, so the answer is a miss even at a point on
    // the shape and with a tolerance of 1000.
    const Annotation flatOval = annotation(ellipse(Rect(0, 0, 0, 100)), styleWith(4, kFill));
    // The badge is tested as a square around its centre, reaching 18 each way with a tolerance of
    // 6: 32 is included and 68 is not, because the lower edges belong to the square and the upper
    // ones do not.
    const Annotation badge = annotation(counter({50, 50}, 1), styleWith(4, std::nullopt, 10));
    // Half of a line width of 40 would add 20 to the reach and make (32, 20) a hit. It stays a
    // miss, as the width is ignored.
    const Annotation wideBadge = annotation(counter({50, 50}, 1), styleWith(40, std::nullopt, 10));
    // A stroke of one point has no segment and is treated as a dot with a reach of half the width,
    // here 1.
    const Annotation dot = annotation(freehand({{10, 10}}), styleWith(2));
    const Annotation stroke = annotation(freehand({{0, 0}, {10, 0}, {10, 10}}), styleWith(2));
    // No points means nothing to hit, whatever the tolerance.
    const Annotation nothing = annotation(freehand({}), styleWith(2));
    const Annotation label = annotation(textBox(Rect(0, 0, 50, 20), "x"), styleWith(40));
    const Annotation hidden = annotation(redaction(Rect(50, 20, -50, -20)), styleWith(40, RGBAColor::kBlack));
    const std::vector<Case> cases = {
        {"arrow beside, at reach", arrow0, 6, {50, 8}, true},
        {"arrow beside, past reach", arrow0, 6, {50, 8.01}, false},
        {"arrow beyond end, within reach", arrow0, 6, {104, 0}, true},
        {"arrow beyond end, past reach", arrow0, 6, {108.5, 0}, false},
        {"outline interior", outline, 6, {60, 35}, false},
        {"outline inner band", outline, 6, {60, 17}, true},
        {"outline outer band edge", outline, 6, {2, 35}, true},
        {"outline outside", outline, 6, {1.9, 35}, false},
        {"filled interior", filledBox, 6, {60, 35}, true},
        {"small outline centre", small, 6, {5, 5}, true},
        {"small outline grown corner", small, 6, {-8, -8}, true},
        {"small outline beyond growth", small, 6, {-8.01, 5}, false},
        {"ellipse centre unfilled", oval, 6, {100, 50}, false},
        {"ellipse on the curve", oval, 6, {100, 0}, true},
        {"ellipse inside the band", oval, 6, {100, 7.5}, true},      // band 0.16, d = 0.85
        {"ellipse inside, past the band", oval, 6, {100, 9}, false}, // d = 0.82
        {"ellipse centre filled", filledOval, 6, {100, 50}, true},
        {"ellipse filled margin", filledOval, 6, {100, -7.9}, true},       // d = 1.158
        {"ellipse filled past margin", filledOval, 6, {100, -8.5}, false}, // d = 1.17
        {"ellipse of width 0", flatOval, 1000, {0, 50}, false},
        {"counter corner with lower-left edges", badge, 6, {32, 32}, true},
        {"counter above its square", badge, 6, {32, 20}, false},
        {"counter ignores line width", wideBadge, 6, {32, 20}, false},
        {"counter upper edge excluded", badge, 6, {68, 50}, false},
        {"single point at reach", dot, 0, {11, 10}, true},
        {"single point past reach", dot, 0, {11.01, 10}, false},
        {"stroke second segment", stroke, 0, {11, 5}, true},
        {"stroke inside the bend", stroke, 0, {5, 5}, false},
        {"empty stroke", nothing, 1000, {0, 0}, false},
        {"text frame filled, tolerance only", label, 2, {25, 10}, true},
        {"text ignores line width", label, 2, {25, 22.5}, false},
        {"redaction standardized", hidden, 0, {0, 0}, true},
        {"not a number", arrow0, 6, {NAN, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(hitTest(c.a, c.p, c.tolerance), c.hit) << c.name;
}

// Later entries in the document lie above earlier ones. (75, 75) is inside both filled rectangles,
// and swapping the list order swaps the answer.
TEST(AnnotationHitTest, TopmostAnnotationWins) {
    const Annotation lower = annotation(rectangle(Rect(0, 0, 100, 100)), styleWith(2, kFill));
    const Annotation upper = annotation(rectangle(Rect(50, 50, 100, 100)), styleWith(2, kFill));
    const Annotation outline = annotation(rectangle(Rect(0, 0, 100, 100)), styleWith(2));
    EXPECT_EQ(annotationAt(documentWith({lower, upper}), {75, 75}, 0), upper);
    EXPECT_EQ(annotationAt(documentWith({upper, lower}), {75, 75}, 0), lower);
    // A filled rectangle is found through the interior of an unfilled one above it.
    EXPECT_EQ(annotationAt(documentWith({lower, outline}), {20, 20}, 0), lower);
    EXPECT_EQ(annotationAt(documentWith({lower, upper}), {500, 500}, 6), std::nullopt);
    EXPECT_EQ(annotationAt(AnnotationDocument(Size{10, 10}), {0, 0}, 6), std::nullopt);
}

/// The rectangle or text frame as stored in the shape.
Rect storedRect(const Annotation& a) {
    return std::visit(
        [](const auto& s) -> Rect {
            // Chosen at compile time by the member a shape has: rect for rectangles, ellipses and
            // redactions, frame for text. Shapes with neither, such as arrows, give the null
            // rectangle.
            if constexpr (requires { s.rect; }) {
                return s.rect;
            } else if constexpr (requires { s.frame; }) {
                return s.frame;
            } else {
                return Rect::null();
            }
        },
        a.shape.kind);
}

// The offset of (5, -3) is applied to each point of a shape, while the counter's number, the text
// and the order of freehand points stay as they are.
TEST(AnnotationMove, TranslatedKeepsIdStyleAndPayload) {
    const AnnotationStyle style = styleWith(3, kFill, 17);
    struct Case {
        const char* name;
        AnnotationShape shape;
        AnnotationShape expected;
    };
    const std::vector<Case> cases = {
        {"arrow", arrow({0, 0}, {10, 10}), arrow({5, -3}, {15, 7})},
        {"line", line({0, 0}, {10, 10}), line({5, -3}, {15, 7})},
        {"counter keeps its number", counter({1, 1}, 42), counter({6, -2}, 42)},
        {"text keeps its string", textBox(Rect(0, 0, 10, 10), "hi"), textBox(Rect(5, -3, 10, 10), "hi")},
        {"freehand in order", freehand({{0, 0}, {1, 2}}), freehand({{5, -3}, {6, -1}})},
        {"empty freehand", freehand({}), freehand({})},
    };
    for (const auto& c : cases) {
        const Annotation a = annotation(c.shape, style);
        const Annotation moved = translated(a, 5, -3);
        EXPECT_EQ(moved.id(), a.id()) << c.name;
        EXPECT_EQ(moved.style, style) << c.name;
        EXPECT_EQ(moved.shape, c.expected) << c.name;
    }
    // Rectangles come back standardized, not merely of equal area.
    for (const auto& shape : {rectangle(Rect(100, 100, -40, -20)), ellipse(Rect(100, 100, -40, -20)),
                              redaction(Rect(100, 100, -40, -20)), textBox(Rect(100, 100, -40, -20), "t")}) {
        // Rect(100, 100, -40, -20) covers the same area as (60, 80, 40, 20), and the offset moves
        // that to (65, 77, 40, 20). The fields are compared one by one so that a negative size
        // cannot pass as equal.
        EXPECT_EQ(fieldsOf(storedRect(translated(annotation(shape), 5, -3))), (Fields{65, 77, 40, 20}));
    }
}

// Points are mapped from the shape's own bounds to the target, separately in x and y. The freehand
// bounds of 10 by 10 become 20 by 40, so x is scaled by 2 and y by 4, and (5, 10) lands on (110,
// 140). A negative target is standardized first and does not flip an arrow. An axis with an extent
// of 1e-4 or less is only moved: the vertical line goes to x = 50 and the target's width of 80 is
// ignored.
TEST(AnnotationResize, Table) {
    struct Case {
        const char* name;
        AnnotationShape shape;
        Rect target;
        AnnotationShape expected;
    };
    const std::vector<Case> cases = {
        {"rectangle", rectangle(Rect(10, 10, 20, 20)), Rect(0, 0, 200, 100), rectangle(Rect(0, 0, 200, 100))},
        {"arrow", arrow({10, 10}, {30, 20}), Rect(0, 0, 200, 100), arrow({0, 0}, {200, 100})},
        {"arrow, negative target", arrow({10, 10}, {30, 20}), Rect(200, 100, -200, -100), arrow({0, 0}, {200, 100})},
        {"reversed arrow", arrow({30, 20}, {10, 10}), Rect(0, 0, 200, 100), arrow({200, 100}, {0, 0})},
        {"counter moves to the middle", counter({5, 5}, 7), Rect(0, 0, 200, 100), counter({100, 50}, 7)},
        {"vertical line", line({10, 10}, {10, 30}), Rect(50, 0, 80, 40), line({50, 0}, {50, 40})},
        {"horizontal line", line({10, 10}, {30, 10}), Rect(0, 50, 40, 80), line({0, 50}, {40, 50})},
        {"freehand scaled", freehand({{0, 0}, {10, 5}, {5, 10}}), Rect(100, 100, 20, 40),
         freehand({{100, 100}, {120, 120}, {110, 140}})},
        {"empty freehand unchanged", freehand({}), Rect(0, 0, 200, 100), freehand({})},
        {"text keeps its string", textBox(Rect(0, 0, 10, 10), "t"), Rect(1, 2, 3, 4), textBox(Rect(1, 2, 3, 4), "t")},
        {"extent of exactly 1e-4 is not scaled", line({0, 0}, {1e-4, 10}), Rect(50, 0, 80, 20),
         line({50, 0}, {50 + 1e-4, 20})},
    };
    for (const auto& c : cases) {
        const Annotation a = annotation(c.shape, styleWith(5, kFill, 30));
        const Annotation out = resized(a, c.target);
        EXPECT_EQ(out.shape, c.expected) << c.name;
        EXPECT_EQ(out.id(), a.id()) << c.name;
        EXPECT_EQ(out.style, a.style) << c.name;
    }
}

// Once a rectangle has shrunk to nothing there is no extent left to scale, so a later resize to
// 200 by 100 moves it to the target's origin but cannot make it grow again.
TEST(AnnotationResize, ZeroSizeStaysZeroAndOnlyMoves) {
    const Annotation flat = resized(annotation(rectangle(Rect(10, 10, 20, 20))), Rect(50, 50, 0, 0));
    EXPECT_EQ(fieldsOf(storedRect(flat)), (Fields{50, 50, 0, 0}));
    const Annotation again = resized(flat, Rect(0, 0, 200, 100));
    EXPECT_EQ(fieldsOf(storedRect(again)), (Fields{0, 0, 0, 0}));
}

// The crop is widened to whole pixels and then limited to the image. From 100.4 with a width of
// 200.2 the right edge is 300.6, so the result runs from 100 to 301, a width of 201. A crop that
// shares no area with the image, or has none itself, is ignored and the whole image shows.
TEST(DocumentVisibleRect, Table) {
    struct Case {
        std::optional<Rect> crop;
        Fields expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {0, 0, 800, 600}},
        {Rect(100.4, 50.6, 200.2, 100.1), {100, 50, 201, 101}},
        {Rect(700, 500, 300, 300), {700, 500, 100, 100}},
        {Rect(900, 700, 50, 50), {0, 0, 800, 600}},
        {Rect(300, 200, -100, -50), {200, 150, 100, 50}},
        {Rect(800, 0, 100, 100), {0, 0, 800, 600}}, // touches the image along an edge
        {Rect(10, 10, 0, 100), {0, 0, 800, 600}},   // no width
    };
    for (const auto& c : cases) {
        AnnotationDocument doc(Size{800, 600}, c.crop);
        EXPECT_EQ(fieldsOf(visibleRect(doc)), c.expected);
    }
}

// The next number is one more than the highest in use, whatever the order and without filling
// gaps: 1, 2, 5 gives 6. It starts at 1 only when there are no counters, so -3 alone gives -2. At
// the largest 64-bit value it stays there, since adding one would overflow.
TEST(DocumentCounterNumber, NextNumberTable) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::vector<std::int64_t> numbers;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {{}, 1},
        {{1, 2, 5}, 6},
        {{1, 2}, 3},
        {{5, 2, 1}, 6},
        {{-3}, -2},
        {{kMax}, kMax},
        {{kMax - 1}, kMax},
        {{std::numeric_limits<std::int64_t>::min()}, std::numeric_limits<std::int64_t>::min() + 1},
    };
    for (const auto& c : cases) {
        // A rectangle before the counters and a text "99" after them check that other shapes, even
        // ones that read like a number, do not count.
        std::vector<Annotation> list{annotation(rectangle(Rect(0, 0, 1, 1)))};
        for (auto n : c.numbers) list.push_back(annotation(counter({0, 0}, n)));
        list.push_back(annotation(textBox(Rect(0, 0, 1, 1), "99")));
        EXPECT_EQ(nextCounterNumber(documentWith(list)), c.expected);
    }
}

} // namespace
