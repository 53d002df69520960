/*
 * Checks two pieces of rectangle arithmetic with fixed numbers, without running recognition. One
 * grows a text match into the pixel rectangle that covers it, the other joins character boxes for
 * a range of a line. Both return nothing when no usable rectangle results.
 */
#include "Recognition/TesseractEngine.h"
#include "Recognition/TextRecognizer.h"

#include <gtest/gtest.h>

using namespace tavrelo;

namespace {

TEST(CoveringRect, PadsByFifteenPercentOfTheHeightAtLeastTwoPixels) {
    struct Case {
        const char* name;
        QRectF match;
        QPoint cropOrigin;
        std::optional<QRect> expected;
    };
    const QSize rendered(400, 300);
    // The order is pad, round outwards, clip, shift. A height of 30 gives a pad of 4.5, so the
    // left edge 95.5 becomes 95 and the right edge 154.5 becomes 155, 60 wide. In "one pixel left"
    // the right edge is -10 + 9 + 2 = 1, and a width of 1 is too little.
    const std::vector<Case> cases = {
        {"10 high grows by 2", QRectF(100, 100, 50, 10), {}, QRect(98, 98, 54, 14)},
        {"40 high grows by 6", QRectF(100, 100, 50, 40), {}, QRect(94, 94, 62, 52)},
        {"fractional pad rounds outwards", QRectF(100, 100, 50, 30), {}, QRect(95, 95, 60, 40)},
        {"clipped to the rendered image", QRectF(-10, 290, 50, 20), {}, QRect(0, 287, 43, 13)},
        {"clipped before the shift", QRectF(-10, 290, 50, 20), {100, 50}, QRect(100, 337, 43, 13)},
        {"shifted by the crop origin", QRectF(100, 100, 50, 10), {100, 50}, QRect(198, 148, 54, 14)},
        {"one pixel left after clipping", QRectF(-10, 100, 9, 10), {}, std::nullopt},
        {"wholly outside", QRectF(500, 100, 50, 10), {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextRecognizer::coveringRect(c.match, rendered, c.cropOrigin), c.expected) << c.name;
}

TEST(CharacterBox, UnitesTheBoxesOfTheCharactersInTheRange) {
    detail::OcrLine line;
    line.text = "ab  c@d";
    line.box = QRect(0, 0, 100, 20);
    line.symbols = {{"a", QRect(0, 0, 10, 20)},
                    {"b", QRect(10, 0, 10, 18)},
                    {"c", QRect(40, 2, 10, 18)},
                    {"@", QRect(50, 0, 12, 20)},
                    {"d", QRect(62, 0, 10, 20)}};
    struct Case {
        qsizetype lower, upper;
        std::optional<QRect> expected;
    };
    // Ranges are half-open. [1, 5) covers "b", two spaces and "c": x runs from 10 to 50, and y
    // from the top of "b" to the bottom of "c". Spaces have no symbol, so [2, 4) has no box.
    const std::vector<Case> cases = {
        {0, 1, QRect(0, 0, 10, 20)}, {1, 5, QRect(10, 0, 40, 20)}, {4, 7, QRect(40, 0, 32, 20)},
        {2, 4, std::nullopt},        {3, 3, std::nullopt},         {0, 7, QRect(0, 0, 72, 20)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::characterBox(line, c.lower, c.upper), c.expected) << c.lower << "-" << c.upper;

    // Characters that do not spell the line's text cannot be placed.
    detail::OcrLine mismatched = line;
    mismatched.symbols[3].text = "a";
    EXPECT_EQ(detail::characterBox(mismatched, 4, 7), std::nullopt);
    // The emoji takes two UTF-16 units, 5 and 6, which moves "d" from offset 6 to 7.
    detail::OcrLine multiUnit = line;
    multiUnit.text = "ab  c😀d";
    multiUnit.symbols[3].text = "😀";
    EXPECT_EQ(detail::characterBox(multiUnit, 5, 7), QRect(50, 0, 12, 20));
    EXPECT_EQ(detail::characterBox(multiUnit, 7, 8), QRect(62, 0, 10, 20));
}

} // namespace
