/*
 * Checks how a recognised layout turns points into text positions, and ranges into text and
 * highlight boxes. The lines are built from evenly spaced characters, so expected offsets and
 * rectangles follow by arithmetic. A press position or a word becomes the anchor range, a drag
 * extends it to the nearest position, and the resulting range is read back as a string and as one
 * box per line. The remaining tests cover columns, a shifted origin, characters of two UTF-16
 * units and lines without character boxes.
 */
#include "Editor/Canvas/LiveTextLayout.h"

#include "LiveTextFakes.h"

#include <gtest/gtest.h>

namespace tavrelo::test {
namespace {

using app::LiveTextLayout;
using app::TextPosition;
using app::TextRange;

// Characters 10 px apart, 8 px wide: the left half of character i spans
// x = 10 + 10 i to 14 + 10 i on a line that begins at x = 10.
double leftHalf(qsizetype i) {
    // Two pixels into the 8 px box and short of its middle, so a hit here resolves to offset i:
    // for i = 8 it gives 92 in a box from 90 to 98.
    return 10 + 10 * double(i) + 2;
}
double rightHalf(qsizetype i) {
    // Past the middle of the box, so a hit resolves to offset i + 1: for i = 8 it gives 96, where
    // the middle is 94.
    return 10 + 10 * double(i) + 6;
}

LiveTextLayout twoLines(QPointF origin = {}) {
    TextLayout recognised;
    // The first line covers x 10 to 178 and y 10 to 30, the second x 10 to 168 and y 50 to 70.
    // That leaves a 20 px gap between them for the near-miss cases.
    recognised.lines = {evenLine("Hello brave world", 10, 10), evenLine("second line here", 10, 50)};
    return LiveTextLayout::fromRecognised(recognised, origin);
}

TEST(LiveTextLayout, APointHitsTheContainingOrNearestLineBeforeOrAfterTheNearestCharacter) {
    const LiveTextLayout layout = twoLines();
    struct Case {
        const char* name;
        Point p;
        // What positionAt and nearestPosition should give. They differ only far from the text,
        // where a press finds nothing but a drag still needs an end.
        std::optional<TextPosition> press, drag;
    };
    const std::vector<Case> cases = {
        {"left half of 'a' in brave", {leftHalf(8), 20}, TextPosition{0, 8}, TextPosition{0, 8}},
        {"right half of 'a'", {rightHalf(8), 20}, TextPosition{0, 9}, TextPosition{0, 9}},
        {"between two words: after the nearer end", {10 + 10 * 5 + 3, 20}, TextPosition{0, 5}, TextPosition{0, 5}},
        {"left of the first character", {4, 20}, TextPosition{0, 0}, TextPosition{0, 0}},
        {"just below line 1 is still line 1", {rightHalf(16), 36}, TextPosition{0, 17}, TextPosition{0, 17}},
        {"just above line 2", {leftHalf(2), 46}, TextPosition{1, 2}, TextPosition{1, 2}},
        {"far right of line 1: no press, a drag reaches its end", {400, 20}, std::nullopt, TextPosition{0, 17}},
        {"far below: no press, a drag reaches the last line", {leftHalf(3), 300}, std::nullopt, TextPosition{1, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.positionAt(c.p), c.press) << c.name;
        EXPECT_EQ(layout.nearestPosition(c.p), c.drag) << c.name;
    }
}

TEST(LiveTextLayout, LinesOfTwoColumnsAtOneHeightAreToldApartByTheirBoxes) {
    TextLayout recognised;
    // Both lines share one height, so only x can tell them apart: the left one ends at 118 and the
    // right one starts at 400.
    recognised.lines = {evenLine("left column", 10, 100), evenLine("right column", 400, 100)};
    const LiveTextLayout layout = LiveTextLayout::fromRecognised(recognised, {});
    EXPECT_EQ(layout.positionAt({402, 110}), (TextPosition{1, 0}));
    EXPECT_EQ(layout.positionAt({395, 110}), (TextPosition{1, 0}));
    EXPECT_EQ(layout.positionAt({rightHalf(10), 110}), (TextPosition{0, 11}));
    // 132 px from the left column and 150 px from the right one, too far from either for a press.
    EXPECT_EQ(layout.positionAt({250, 110}), std::nullopt);
}

TEST(LiveTextLayout, SelectsTextAndHighlightsItPerLine) {
    const LiveTextLayout layout = twoLines();
    struct Case {
        const char* name;
        Point press;
        bool doubleClick;
        std::optional<Point> dragTo;
        QString text;
        std::vector<QRectF> highlight;
    };
    const std::vector<Case> cases = {
        {"from the middle of a word on line 1 to the middle of line 2",
         {leftHalf(8), 20},
         false,
         Point{leftHalf(8), 60},
         "ave world\nsecond l",
         {QRectF(90, 10, 88, 20), QRectF(10, 50, 78, 20)}},
        {"the same drag backwards",
         {leftHalf(8), 60},
         false,
         Point{leftHalf(8), 20},
         "ave world\nsecond l",
         {QRectF(90, 10, 88, 20), QRectF(10, 50, 78, 20)}},
        {"a double click selects a word", {leftHalf(14), 20}, true, std::nullopt, "world", {QRectF(130, 10, 48, 20)}},
        {"a word stays selected while the pointer moves inside it",
         {leftHalf(14), 20},
         true,
         Point{rightHalf(13), 20},
         "world",
         {QRectF(130, 10, 48, 20)}},
        {"a drag from a double-clicked word grows by characters",
         {leftHalf(14), 20},
         true,
         Point{leftHalf(3), 60},
         "world\nsec",
         {QRectF(130, 10, 48, 20), QRectF(10, 50, 28, 20)}},
        {"a drag past the end of the last line takes it whole",
         {leftHalf(0), 60},
         false,
         Point{500, 300},
         "second line here",
         {QRectF(10, 50, 158, 20)}},
        {"a press and no move selects nothing", {leftHalf(8), 20}, false, std::nullopt, "", {}},
    };
    for (const Case& c : cases) {
        // A double click anchors on a whole word, a single press on an empty range at the hit
        // position. Either can then be extended the same way.
        const std::optional<TextRange> anchor = c.doubleClick ? layout.wordAt(c.press) : [&] {
            const auto at = layout.positionAt(c.press);
            return at ? std::optional(TextRange{*at, *at}) : std::nullopt;
        }();
        ASSERT_TRUE(anchor.has_value()) << c.name;
        TextRange range = *anchor;
        // The range is always extended from the original anchor, so a double-clicked word stays
        // included whichever way the drag goes.
        if (c.dragTo) range = LiveTextLayout::extended(*anchor, *layout.nearestPosition(*c.dragTo));
        EXPECT_EQ(layout.text(range), c.text) << c.name;
        EXPECT_EQ(layout.highlight(range), c.highlight) << c.name;
    }
    EXPECT_EQ(layout.wordAt({leftHalf(8), 300}), std::nullopt);
}

TEST(LiveTextLayout, RenderedBoxesMoveByTheCropOriginAndTwoUnitCharactersStayWhole) {
    TextLayout recognised;
    TextLayoutLine line{"W", QRectF(10, 10, 40, 12), {QRectF(10, 10, 40, 12)}};
    recognised.lines = {line, evenLine("a😀b", 10, 40)};
    // Gives both halves of the emoji's surrogate pair one shared box, since evenLine places each
    // UTF-16 unit separately.
    recognised.lines[1].characterBoxes[2] = recognised.lines[1].characterBoxes[1];
    const LiveTextLayout layout = LiveTextLayout::fromRecognised(recognised, QPointF(100, 50));
    EXPECT_EQ(layout.positionAt({110, 60}), (TextPosition{0, 0}));
    EXPECT_EQ(layout.positionAt({145, 60}), (TextPosition{0, 1}));
    // This is where the box lay before the origin was added; after the shift to (110, 60) nothing
    // is near it.
    EXPECT_EQ(layout.positionAt({10, 10}), std::nullopt);
    EXPECT_EQ(layout.highlight({{0, 0}, {0, 1}}), std::vector<QRectF>{QRectF(110, 60, 40, 12)});
    // The right half of the emoji is after both of its units.
    EXPECT_EQ(layout.positionAt({100 + rightHalf(1), 100}), (TextPosition{1, 3}));
    EXPECT_EQ(layout.text({{1, 0}, {1, 3}}), "a😀");
}

TEST(LiveTextLayout, ALineWhoseCharactersCouldNotBePlacedIsSelectedWhole) {
    TextLayout recognised;
    // With no character boxes, only the line's own box can decide. Its middle is x = 60, so 40
    // gives the start and 80 gives the end, offset 10.
    recognised.lines = {TextLayoutLine{"whole line", QRectF(10, 10, 100, 20), {}}};
    const LiveTextLayout layout = LiveTextLayout::fromRecognised(recognised, {});
    EXPECT_EQ(layout.positionAt({40, 20}), (TextPosition{0, 0}));
    EXPECT_EQ(layout.positionAt({80, 20}), (TextPosition{0, 10}));
    const std::optional<TextRange> word = layout.wordAt({80, 20});
    ASSERT_TRUE(word.has_value());
    EXPECT_EQ(layout.text(*word), "whole line");
    EXPECT_EQ(layout.highlight(*word), std::vector<QRectF>{QRectF(10, 10, 100, 20)});
}

} // namespace
} // namespace tavrelo::test
