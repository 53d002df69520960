/*
 * Checks the arithmetic that places floating previews, without opening a window. A thumbnail's
 * size gives an image height, that height gives a panel size, and the panel heights then give the
 * stack's corner points within one screen's available area. The image is fitted separately into
 * the slot left for it, and the screen is chosen from plain rectangles. Expected values are
 * written out as numbers, so a changed margin, gap or limit shows up here.
 */
#include "Capture/Preview/PreviewLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrelo::app;

namespace {

struct HeightCase {
    QSize thumbnail;
    double expected;
};

class ImageHeight : public ::testing::TestWithParam<HeightCase> {};

// The height is 300 × height / width, held within 90 to 220: 640 × 360 gives 300 × 360 / 640 =
// 168.75. A width of 0 is divided as 1, so 0 × 100 gives 30000 and is capped.
TEST_P(ImageHeight, IsThreeHundredTimesTheAspectKeptBetweenNinetyAndTwoHundredTwenty) {
    EXPECT_DOUBLE_EQ(PreviewLayout::imageHeight(GetParam().thumbnail), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Thumbnails, ImageHeight,
                         ::testing::Values(HeightCase{{640, 640}, 220},    // square: 300 is capped
                                           HeightCase{{640, 360}, 168.75}, // 16:9, not rounded
                                           HeightCase{{640, 64}, 90},      // 10:1 panorama: 30 is raised
                                           HeightCase{{360, 640}, 220},    // portrait
                                           HeightCase{{0, 100}, 220}),     // no width counts as one pixel
                         [](const auto& info) {
                             return std::to_string(info.param.thumbnail.width()) + "x" +
                                    std::to_string(info.param.thumbnail.height());
                         });

TEST(PreviewLayout, APanelIsOfOneWidthAndFiftySixTallerThanItsImageRoundedOnlyThere) {
    // 168.75 + 56 = 224.75 becomes 225, so the image height must arrive here unrounded.
    EXPECT_EQ(PreviewLayout::panelSize(168.75), QSize(316, 225));
    EXPECT_EQ(PreviewLayout::panelSize(90), QSize(316, 146));
    EXPECT_EQ(PreviewLayout::panelSize(220), QSize(316, 276));
}

TEST(PreviewLayout, AnImageIsFittedIntoItsSlotAndCentred) {
    const QRectF slot(8, 10, 300, 220);
    // The height limits the scale: 220 / 640 = 0.34375, and 360 × 0.34375 = 123.75 wide. The spare
    // width is split evenly between both sides.
    EXPECT_EQ(PreviewLayout::fittedImage(QSizeF(360, 640), slot), QRectF(8 + (300 - 123.75) / 2, 10, 123.75, 220));
    EXPECT_EQ(PreviewLayout::fittedImage(QSizeF(640, 64), QRectF(8, 10, 300, 90)), QRectF(8, 10 + 30, 300, 30));
    // A thumbnail smaller than the slot is scaled up to fill it: every preview shows its capture at the slot's size.
    EXPECT_EQ(PreviewLayout::fittedImage(QSizeF(32, 18), QRectF(8, 10, 300, 168.75)), QRectF(8, 10, 300, 168.75));
}

struct StackCase {
    const char* name;
    QRect available;
    std::vector<int> heightsOldestFirst;
    std::vector<QPoint> expected;
};

class StackOrigins : public ::testing::TestWithParam<StackCase> {};

// Heights and origins are both ordered oldest first, while placing runs from the newest up. With
// 146 and 225 the newest starts at 1040 − 20 − 225 = 795 and the older at 795 − 12 − 146 = 637.
TEST_P(StackOrigins, PutTheNewestTwentyFromTheCornerAndEachOlderOneTwelveAbove) {
    EXPECT_EQ(PreviewLayout::stackOrigins(GetParam().available, GetParam().heightsOldestFirst), GetParam().expected);
}

// A 1920 × 1040 area (a 1080 screen less a 40-pixel panel): x = 1920 − 20 − 316 = 1584; the
// newest ends 20 above 1040.
INSTANTIATE_TEST_SUITE_P(
    Stacks, StackOrigins,
    ::testing::Values(
        StackCase{"none", {0, 0, 1920, 1040}, {}, {}}, StackCase{"one", {0, 0, 1920, 1040}, {225}, {{1584, 795}}},
        StackCase{"two", {0, 0, 1920, 1040}, {146, 225}, {{1584, 637}, {1584, 795}}},
        StackCase{"three", {0, 0, 1920, 1040}, {276, 146, 225}, {{1584, 349}, {1584, 637}, {1584, 795}}},
        StackCase{
            "four", {0, 0, 1920, 1040}, {200, 276, 146, 225}, {{1584, 137}, {1584, 349}, {1584, 637}, {1584, 795}}},
        // A second screen to the right, its area starting below a top bar.
        StackCase{"second screen", {1920, 32, 2560, 1408}, {146, 225}, {{4144, 1037}, {4144, 1195}}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so spaces are
        // replaced.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(PreviewLayout, TheScreenIsTheFirstUnderThePointerElseThePrimaryElseNone) {
    const std::vector<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
    EXPECT_EQ(PreviewLayout::chooseScreen(screens, QPoint(2500, 700), 0), 1u);
    // The last pixel of the first screen still belongs to it, and the pointer wins over primary
    // index 1.
    EXPECT_EQ(PreviewLayout::chooseScreen(screens, QPoint(1919, 1079), 1), 0u);
    // Outside every screen (below the first, left of nothing).
    EXPECT_EQ(PreviewLayout::chooseScreen(screens, QPoint(100, 1300), 1), 1u);
    EXPECT_EQ(PreviewLayout::chooseScreen(screens, QPoint(100, 1300), std::nullopt), std::nullopt);
    EXPECT_EQ(PreviewLayout::chooseScreen({}, QPoint(0, 0), std::nullopt), std::nullopt);
    // A primary index is not returned when the list holds no such screen.
    EXPECT_EQ(PreviewLayout::chooseScreen({}, QPoint(0, 0), 0), std::nullopt);
}

} // namespace
