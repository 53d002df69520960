/*
 * Checks that converting a colour to QColor keeps RGB components in range, limits the others and
 * turns NaN into 0.
 */
#include "Rendering/QtColors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrelo;

namespace {

TEST(QtColors, SRGBComponentsLimitedToZeroThroughOne) {
    struct Case {
        RGBAColor color;
        std::array<float, 4> expected;
    };
    // In the third row 1.5 and 2 come down to 1 while -0.5 rises to 0.
    const std::vector<Case> cases = {
        {{0.92, 0.2, 0.2, 1}, {0.92f, 0.2f, 0.2f, 1}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1.5, -0.5, 0.25, 2}, {1, 0, 0.25f, 1}},
        {{NAN, 0.5, 0.5, 0.5}, {0, 0.5f, 0.5f, 0.5f}},
    };
    for (const auto& c : cases) {
        const QColor q = toQColor(c.color);
        EXPECT_EQ(q.spec(), QColor::Rgb);
        EXPECT_NEAR(q.redF(), c.expected[0], 1e-4);
        EXPECT_NEAR(q.greenF(), c.expected[1], 1e-4);
        EXPECT_NEAR(q.blueF(), c.expected[2], 1e-4);
        EXPECT_NEAR(q.alphaF(), c.expected[3], 1e-4);
    }
}

} // namespace
