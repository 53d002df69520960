/*
 * Checks the choice between black and white text for a background, which depends on its weighted
 * brightness and not on its alpha.
 */
#include "Models/RGBAColor.h"

#include <gtest/gtest.h>

using namespace tavrelo;

namespace {

TEST(RGBAColorContrast, BlackOnlyAboveLuminanceSixTenths) {
    struct Case {
        const char* name;
        RGBAColor background;
        RGBAColor expected;
    };
    // The limit is strict: grey at 0.6 still gets white text. Yellow adds the red and green
    // weights, 0.2126 + 0.7152 = 0.9278, and so gets black.
    const std::vector<Case> cases = {
        {"yellow", {1, 1, 0, 1}, RGBAColor::kBlack},
        {"the editor's red", {0.92, 0.2, 0.2, 1}, RGBAColor::kWhite},
        {"grey at exactly 0.6", {0.6, 0.6, 0.6, 1}, RGBAColor::kWhite},
        {"grey just above 0.6", {0.6000001, 0.6000001, 0.6000001, 1}, RGBAColor::kBlack},
        {"white", {1, 1, 1, 1}, RGBAColor::kBlack},
        {"black", {0, 0, 0, 1}, RGBAColor::kWhite},
        {"pure green (0.7152)", {0, 1, 0, 1}, RGBAColor::kBlack},
        {"pure red (0.2126)", {1, 0, 0, 1}, RGBAColor::kWhite},
        {"alpha plays no part", {1, 1, 1, 0}, RGBAColor::kBlack},
        {"transparent black", {0, 0, 0, 0}, RGBAColor::kWhite},
    };
    for (const auto& c : cases) EXPECT_EQ(c.background.contrastingTextColor(), c.expected) << c.name;
}

} // namespace
