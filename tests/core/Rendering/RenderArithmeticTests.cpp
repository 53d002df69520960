// The numbers behind the drawing: arrow heads, counter badges, widths.
#include "Rendering/AnnotationRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrelo;
namespace AR = tavrelo::AnnotationRenderer;

namespace {

// Compares with a tolerance because the expected points are themselves computed in floating point.
void expectPoint(Point actual, Point expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

// The head is four line widths long but at least 12, and no longer than the arrow itself; its
// width is 0.9 of its length. Line width 5 gives 20 and 18, and an arrow of length 8 gives 8 and
// 7.2.
TEST(ArrowGeometry, HeadSizeFollowsLineWidthAndLength) {
    struct Case {
        const char* name;
        Point start, end;
        double lineWidth;
        double headLength, headWidth;
    };
    const std::vector<Case> cases = {
        {"thin line: 12 long", {0, 0}, {100, 0}, 2, 12, 10.8},
        {"line width 5: four times it", {0, 0}, {100, 0}, 5, 20, 18},
        {"short arrow: the whole length", {0, 0}, {8, 0}, 2, 8, 7.2},
        {"just over half a pixel", {0, 0}, {0, 0.51}, 2, 0.51, 0.459},
        {"negative line width", {0, 0}, {100, 0}, -3, 12, 10.8},
    };
    for (const auto& c : cases) {
        const auto g = AR::arrowGeometry(c.start, c.end, c.lineWidth);
        ASSERT_TRUE(g) << c.name;
        EXPECT_NEAR(g->headLength, c.headLength, 1e-12) << c.name;
        EXPECT_NEAR(g->headWidth, c.headWidth, 1e-12) << c.name;
    }
    // Lengths 0.4, 0.5 and 0: half a pixel is still too short for an arrow, while 0.51 above is
    // enough.
    for (Point end : {Point{0.4, 0}, Point{0.3, 0.4}, Point{0, 0}})
        EXPECT_FALSE(AR::arrowGeometry({0, 0}, end, 2)) << end.x << "," << end.y;
}

TEST(ArrowGeometry, HeadTriangleAndShaftEnd) {
    // Length 50 along (0.6, 0.8): head 12, base at end - 12 u.
    const auto g = AR::arrowGeometry({0, 0}, {30, 40}, 2);
    ASSERT_TRUE(g);
    // Along the arrow the base is 12 × (0.6, 0.8) = (7.2, 9.6) back from the tip, at (22.8, 30.4).
    // The corners lie half the head width, 5.4, to either side.
    expectPoint(g->tip, {30, 40}, "tip");
    expectPoint(g->left, {22.8 + 0.8 * 5.4, 30.4 - 0.6 * 5.4}, "left");
    expectPoint(g->right, {22.8 - 0.8 * 5.4, 30.4 + 0.6 * 5.4}, "right");
    expectPoint(g->shaftEnd, {30 - 7.2 * 0.6, 40 - 7.2 * 0.8}, "shaft end");

    // With y growing downward, "left" of an arrow pointing right has the smaller y.
    const auto flat = AR::arrowGeometry({10, 50}, {110, 50}, 2);
    ASSERT_TRUE(flat);
    expectPoint(flat->left, {98, 44.6}, "left, pointing right");
    expectPoint(flat->right, {98, 55.4}, "right, pointing right");
    expectPoint(flat->shaftEnd, {102.8, 50}, "shaft ends 0.4 H past the base");
}

TEST(CounterBadge, RadiusAtLeastTwelveAndLabelElevenTenths) {
    struct Case {
        double fontSize, radius, label;
    };
    for (const auto& c :
         std::vector<Case>{{8, 12, 13.2}, {12, 12, 13.2}, {30, 30, 33}, {0, 12, 13.2}, {-5, 12, 13.2}}) {
        // The label follows the radius, not the font size: size 8 gives radius 12 and a label of
        // 13.2.
        const auto badge = AR::counterBadge(c.fontSize);
        EXPECT_DOUBLE_EQ(badge.radius, c.radius) << c.fontSize;
        EXPECT_DOUBLE_EQ(badge.labelFontSize, c.label) << c.fontSize;
    }
}

TEST(RenderArithmetic, StrokeWidthOpacityRedactionAndPadding) {
    struct WidthCase {
        double in, out;
    };
    for (const auto& c : std::vector<WidthCase>{{0.2, 0.5}, {0.5, 0.5}, {3, 3}, {-1, 0.5}, {0, 0.5}})
        EXPECT_EQ(AR::strokeWidth(c.in), c.out) << c.in;
    // Opacity is limited to 0 through 1, and NaN counts as 0.
    for (const auto& c : std::vector<WidthCase>{{1.5, 1}, {1, 1}, {0.4, 0.4}, {0, 0}, {-1, 0}, {NAN, 0}})
        EXPECT_EQ(AR::clampedOpacity(c.in), c.out) << c.in;

    // Edges widen outward: x 10.3 to 30.5 becomes 10 to 31, y 10.6 to 15.7 becomes 10 to 16.
    const Rect area = AR::redactionArea(Rect(10.3, 10.6, 20.2, 5.1));
    EXPECT_EQ((std::array{area.x, area.y, area.width, area.height}), (std::array<double, 4>{10, 10, 21, 6}));
    const Rect flipped = AR::redactionArea(Rect(40, 30, -15.5, -8));
    EXPECT_EQ((std::array{flipped.x, flipped.y, flipped.width, flipped.height}),
              (std::array<double, 4>{24, 22, 16, 8}));

    // Padding is 0.3 of the font size, with no minimum applied.
    EXPECT_DOUBLE_EQ(AR::textPadding(24), 7.2);
    EXPECT_DOUBLE_EQ(AR::textPadding(-10), -3); // the raw font size
}

} // namespace
