// Text annotations and counter labels: the font, the frame a text needs, and
// where the glyphs land.
#include "Rendering/AnnotationRenderer.h"

#include "RenderProbes.h"
#include "Rendering/QtColors.h"
#include "support/AnnotationBuilders.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QTransform>

#include <cmath>

using namespace tavrelo;
using namespace tavrelo::test;
namespace AR = tavrelo::AnnotationRenderer;

namespace {

// Metrics are the design values scaled by size / 2048. At 24 the ascent is about 22.28 and the
// descent about 5.66, which add up to a line height of 27.9375.
TEST(AnnotationFont, DejaVuSansBoldScaledFromItsDesignSize) {
    const AnnotationFont f = AR::font(24);
    EXPECT_EQ(f.family(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(f.size(), 24);
    // The face's own vertical metrics (font units per 2048 em), to the bit.
    EXPECT_DOUBLE_EQ(f.ascent(), 24.0 * 1901 / 2048);
    EXPECT_DOUBLE_EQ(f.descent(), 24.0 * 483 / 2048);
    EXPECT_DOUBLE_EQ(f.leading(), 0);
    EXPECT_DOUBLE_EQ(f.lineHeight(), f.ascent() + f.descent() + f.leading());
    // Fractional sizes are real sizes: widths scale linearly, unhinted.
    const QString sample = QStringLiteral("Kerning: AV To Wa 123");
    // Width divided by size has to be the same at 13.2 and at 100. Hinting or rounding the size to
    // whole pixels would break that.
    EXPECT_NEAR(AR::font(13.2).width(sample) / 13.2, AR::font(100).width(sample) / 100, 1e-9);
    EXPECT_GT(AR::font(13.2).width(sample), AR::font(13).width(sample));
}

// Zero, negative and tiny sizes all become 1, so later code can scale by the size without a zero
// or a mirrored outline. Sizes above that are kept unrounded.
TEST(AnnotationFont, SizeIsAtLeastOne) {
    for (double s : {0.0, -3.0, 0.5, 1.0}) EXPECT_DOUBLE_EQ(AR::font(s).size(), 1) << s;
    EXPECT_DOUBLE_EQ(AR::font(13.2).size(), 13.2);
}

TEST(AnnotationFont, OutlineOfALineSeenBeforeMatchesOneBuiltAfresh) {
    // Outlines are kept per line: a kept one must come out at the size and
    // place asked for now, not those of the call that made it.
    QFont reference(AR::font(1).family());
    reference.setPixelSize(2048);
    reference.setBold(true);
    reference.setHintingPreference(QFont::PreferNoHinting);
    // Builds the expected outline without the renderer: laid out at the design size of 2048 pixels
    // from the origin, then scaled to the size asked for and moved so that the baseline starts at
    // `at`.
    const auto fresh = [&](const QString& line, double size, QPointF at) {
        QPainterPath path;
        path.addText(QPointF(0, 0), reference, line);
        const double scale = std::max(1.0, size) / 2048;
        return QTransform(scale, 0, 0, scale, at.x(), at.y()).map(path);
    };
    struct Case {
        QString line;
        double size;
        QPointF at;
    };
    // The same line comes back at other sizes and places, so a kept outline that still carried its
    // first scale or offset would show up. Size 0.5 has to come out as size 1, and the empty line
    // as an empty path.
    const std::vector<Case> cases = {
        {"Check this value", 24, {10, 40}}, {"Check this value", 13.2, {300.5, 7.25}},
        {"Check this value", 2048, {0, 0}}, {"Check this value", 24, {10, 40}},
        {"7", 30, {5, 5}},                  {"7", 0.5, {1, 1}},
        {"", 24, {3, 3}},                   {"Kerning: AV To Wa", 100, {-20, 90}},
    };
    // The first pass meets some lines for the first time; in the second every line has been seen
    // already.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            const QPainterPath outline = AR::font(c.size).outline(c.line, c.at);
            EXPECT_EQ(outline, fresh(c.line, c.size, c.at))
                << c.line.toStdString() << " at " << c.size << ", pass " << pass;
        }
    }
}

TEST(TextSize, PaddingAndLinesRoundedUp) {
    struct Case {
        const char* name;
        QString string;
        double fontSize;
        QString widest;
        int lines;
    };
    // Lines are counted by their breaks, so "Hello\n" has two and "a\n\n\na" has four. The empty
    // text still takes one line, which leaves it a frame with height.
    const std::vector<Case> cases = {
        {"empty: padding alone, one line", "", 24, "", 1},
        {"one line", "Hello", 24, "Hello", 1},
        {"trailing newline adds an empty line", "Hello\n", 24, "Hello", 2},
        {"only a newline", "\n", 18, "", 2},
        {"widest line sets the width", "ab\nabcdef\nx", 13.2, "abcdef", 3},
        {"empty lines in between count", "a\n\n\na", 30, "a", 4},
    };
    for (const auto& c : cases) {
        const AnnotationFont f = AR::font(c.fontSize);
        // Padding is 0.3 of the font size on each of the four sides, hence the doubled `p` in both
        // sums. Rounding up happens once, on the whole sum.
        const double p = 0.3 * c.fontSize;
        const Size size = AR::textSize(c.string, c.fontSize);
        EXPECT_EQ(size.width, std::ceil(f.width(c.widest) + 2 * p)) << c.name;
        EXPECT_EQ(size.height, std::ceil(f.lineHeight() * c.lines + 2 * p)) << c.name;
    }
    // The empty text at 24: 0.6 × 24 = 14.4 wide, one line of 27.9375 plus 14.4 high.
    const Size empty = AR::textSize("", 24);
    // 14.4 rounds up to 15, and 27.9375 + 14.4 = 42.3375 rounds up to 43.
    EXPECT_EQ(empty.width, 15);
    EXPECT_EQ(empty.height, 43);
}

// Ties measuring to drawing: the frame `textSize` gives must hold the glyphs that are then
// painted, including descenders, accents, brackets and lines that are empty.
TEST(TextDrawing, InkStaysInsideTheFrameTextSizeGives) {
    struct Case {
        QString string;
        double fontSize;
    };
    const std::vector<Case> cases = {
        {"Hello", 24},         {"Wjgy|ÅÉ_", 24},         {"two\nlines gj", 13.2}, {"trailing\n", 30},
        {"\nfirst empty", 18}, {"WWWW\niiii\nMMMM", 11}, {"({[quoted]})", 40},    {"1", 1},
    };
    const QImage clear = solidImage({500, 300}, Qt::transparent);
    for (const auto& c : cases) {
        const Size size = AR::textSize(c.string, c.fontSize);
        // The fractional origin puts the frame between pixels, so the test doesn't depend on
        // whole-pixel alignment.
        const Rect frame(20.25, 30.5, size.width, size.height);
        const QImage out = renderOnto(
            clear, {annotation(textBox(frame, Text::fromQString(c.string)), styleWith(1, std::nullopt, c.fontSize))});
        const QRect ink = inkBounds(out);
        ASSERT_FALSE(ink.isEmpty()) << c.string.toStdString();
        // As a QRectF the right and bottom edges are left + width and top + height, whereas QRect
        // gives the last pixel inside. The checks below allow one pixel for antialiased edges.
        const QRectF inkF(ink);
        EXPECT_GE(inkF.left(), frame.minX() - 1) << c.string.toStdString();
        EXPECT_GE(inkF.top(), frame.minY() - 1) << c.string.toStdString();
        EXPECT_LE(inkF.right(), frame.maxX() + 1) << c.string.toStdString();
        EXPECT_LE(inkF.bottom(), frame.maxY() + 1) << c.string.toStdString();
        // The first glyph starts one padding in (within its side bearing).
        EXPECT_NEAR(inkF.left(), frame.minX() + 0.3 * c.fontSize, 0.15 * c.fontSize + 1) << c.string.toStdString();
    }
}

TEST(TextDrawing, LinesSitOneLineHeightApartInTheStrokeColour) {
    const QImage clear = solidImage({300, 200}, Qt::transparent);
    AnnotationStyle style = styleWith(1, std::nullopt, 20);
    style.strokeColor = RGBAColor{0, 0, 1, 1};
    const QImage one = renderOnto(clear, {annotation(textBox(Rect(10, 10, 200, 100), "H"), style)});
    // Two line breaks put the same letter on the third line, so both images differ by two line
    // heights and nothing else.
    const QImage third = renderOnto(clear, {annotation(textBox(Rect(10, 10, 200, 100), "\n\nH"), style)});
    const AnnotationFont f = AR::font(20);
    // QRect's bottom is the last row inside, which is why 1 is added when it is compared with the
    // baseline. At size 20 the baseline is at 10 + 6 + 18.56 = 34.56.
    const QRect a = inkBounds(one);
    const QRect b = inkBounds(third);
    EXPECT_EQ(b.left(), a.left());
    // Two line heights at size 20 are 46.5625, which can't fall on whole rows, hence the tolerance
    // of one pixel.
    EXPECT_NEAR(b.top() - a.top(), 2 * f.lineHeight(), 1);
    // "H" stands on the baseline: its bottom edge is at minY + p + ascent.
    EXPECT_NEAR(a.bottom() + 1, 10 + 6 + f.ascent(), 1);
    // Partly covered edge pixels are left out by asking for full alpha; the opaque ones must all
    // be pure blue, so the bounds of any other colour are empty.
    EXPECT_EQ(boundsWhere(one, [](QRgb p) { return qAlpha(p) == 255 && p != qRgb(0, 0, 255); }), QRect());
}

// The label's colour follows from the badge: black on bright yellow, white on red and dark blue.
TEST(CounterDrawing, LabelIsCentredInTheContrastingColour) {
    struct Case {
        const char* name;
        RGBAColor badge;
        QRgb label;
        std::int64_t number;
        double fontSize;
    };
    const std::vector<Case> cases = {
        {"yellow badge, black label", {1, 1, 0, 1}, qRgb(0, 0, 0), 8, 8},
        {"red badge, white label", {0.92, 0.2, 0.2, 1}, qRgb(255, 255, 255), 12, 30},
        {"large number", {0, 0, 0.6, 1}, qRgb(255, 255, 255), 1234, 20},
    };
    const QImage clear = solidImage({200, 200}, Qt::transparent);
    for (const auto& c : cases) {
        AnnotationStyle style = styleWith(4, std::nullopt, c.fontSize);
        style.strokeColor = c.badge;
        const QImage out = renderOnto(clear, {annotation(counter({100, 100}, c.number), style)});
        // The badge: a filled circle of radius max(12, fontSize) (a long
        // number's label overflows it).
        const int r = static_cast<int>(std::max(12.0, c.fontSize));
        // Font size 8 gives radius 12, so the disc spans 88 to 112. Size 30 gives radius 30 and a
        // span from 70 to 130.
        const QRect disc(100 - r, 100 - r, 2 * r, 2 * r);
        EXPECT_TRUE(c.number >= 100 || inkBounds(out) == disc) << c.name;
        // The badge colour goes through the same conversion as the renderer's colours, so
        // fractions such as 0.92 round to the same byte.
        const QRgb badge = toQColor(c.badge).rgb();
        EXPECT_EQ(boundsWhere(out, [&](QRgb p) { return p == badge; }).center(), disc.center()) << c.name;
        // The label: pixels of the label colour, centred on the badge.
        const QRect label = boundsWhere(out, [&](QRgb p) { return p == c.label; });
        ASSERT_FALSE(label.isEmpty()) << c.name;
        EXPECT_NEAR(label.left() + label.width() / 2.0, 100, 1.5) << c.name;
        EXPECT_NEAR(label.top() + label.height() / 2.0, 100, 1.5) << c.name;
        EXPECT_TRUE(c.number >= 100 || disc.contains(label)) << c.name; // long numbers overflow
    }
}

} // namespace
