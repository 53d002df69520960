// What each annotation puts on the pixels: exact probes on small images.
#include "Rendering/AnnotationRenderer.h"

#include "RenderProbes.h"
#include "support/AnnotationBuilders.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace tavrelo;
using namespace tavrelo::test;

namespace {

// Components run from 0 to 1, so these two at full coverage must read back as exactly qRgb(0, 0,
// 255) and qRgb(0, 255, 0).
const RGBAColor kBlue{0, 0, 1, 1};
const RGBAColor kGreen{0, 1, 0, 1};

AnnotationStyle styled(double lineWidth, RGBAColor stroke, std::optional<RGBAColor> fill = std::nullopt,
                       double opacity = 1) {
    AnnotationStyle s = styleWith(lineWidth, fill);
    s.strokeColor = stroke;
    s.opacity = opacity;
    return s;
}

/// Left half transparent, right half opaque white: a redaction must cover both alike.
QImage halfClearImage() {
    // The default ARGB32 format gives the image an alpha channel, and qRgb sets alpha to 255, so
    // columns 0 to 29 stay clear and 30 to 59 are opaque. The redactions below straddle column 30.
    QImage image = solidImage({60, 50}, Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 30; x < image.width(); ++x) image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

TEST(RedactionDrawing, ReplacesWholePixelsOpaquelyWhateverItsOpacity) {
    struct Case {
        const char* name;
        Rect rect;
        std::optional<RGBAColor> fill;
        double opacity;
        std::optional<Rect> crop;
        // Edges grow outwards to whole pixels: x from 20.3 to 40.5 becomes 20 up to 41 (21 wide),
        // and y from 10.6 to 15.7 becomes 10 up to 16 (6 high).
        QRect covered; ///< output pixels
        QRgb colour;
    };
    const QRgb black = qRgba(0, 0, 0, 255);
    // Without a fill the cover is black, never the red stroke colour; with one, 0.2, 0.4 and 0.6
    // become 51, 102 and 153 and the fill's alpha of 0.1 is dropped. A size of -15.5 from x = 40
    // spans 24.5 to 40, hence columns 24 to 39. The crop at 5.5 counts from whole pixel 5, so
    // column 20 lands at 15.
    const std::vector<Case> cases = {
        {"fractional edges, low opacity",
         Rect(20.3, 10.6, 20.2, 5.1),
         std::nullopt,
         0.3,
         {},
         QRect(20, 10, 21, 6),
         black},
        {"fill colour at full alpha",
         Rect(20, 10, 20, 5),
         RGBAColor{0.2, 0.4, 0.6, 0.1},
         1,
         {},
         QRect(20, 10, 20, 5),
         qRgba(51, 102, 153, 255)},
        {"opacity below zero", Rect(20, 10, 20, 5), std::nullopt, -1, {}, QRect(20, 10, 20, 5), black},
        {"negative size", Rect(40, 30, -15.5, -8), std::nullopt, 1, {}, QRect(24, 22, 16, 8), black},
        {"under a fractional crop", Rect(20.3, 10.6, 20.2, 5.1), std::nullopt, 0.5, Rect(5.5, 5.5, 50, 40),
         QRect(15, 5, 21, 6), black},
    };
    const QImage source = halfClearImage();
    for (const auto& c : cases) {
        // The same image and crop without the annotation give the expected value of each pixel
        // outside the cover, so a stroke spilling over the edge would show as a difference.
        const QImage plain = renderOnto(source, {}, c.crop);
        const QImage out =
            renderOnto(source, {annotation(redaction(c.rect), styled(4, RGBAColor::kRed, c.fill, c.opacity))}, c.crop);
        // Equal sizes are needed before the loops, which read both images at the same coordinates.
        ASSERT_EQ(out.size(), plain.size()) << c.name;
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const QRgb expected = c.covered.contains(x, y) ? c.colour : plain.pixel(x, y);
                ASSERT_EQ(out.pixel(x, y), expected) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(RedactionDrawing, IgnoresTheCallersOpacityAndLeavesThePainterAsItWas) {
    QImage canvas = solidImage({40, 40}, Qt::white, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    painter.setOpacity(0.5);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    AnnotationRenderer::draw(annotation(redaction(Rect(10, 10, 10, 10)), styled(2, kBlue, kGreen, 0.2)), painter);
    // The painter's state is read before end(), as an inactive painter no longer reports it.
    EXPECT_EQ(painter.opacity(), 0.5);
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Multiply);
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
    painter.end();
    // Exact green shows that neither the painter's 0.5 nor the annotation's 0.2 let any white
    // through.
    EXPECT_EQ(canvas.pixel(10, 10), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(19, 19), qRgb(0, 255, 0));
    // The first pixel past the corner; a 2-wide outline centred on the edge would reach into it.
    EXPECT_EQ(canvas.pixel(20, 20), qRgb(255, 255, 255));
}

TEST(AnnotationDrawing, OpacityIsLimitedToZeroThroughOne) {
    const QImage clear = solidImage({30, 30}, Qt::transparent);
    auto box = [&](double opacity) {
        return renderOnto(clear, {annotation(rectangle(Rect(5, 5, 20, 20)), styled(2, kBlue, kBlue, opacity))});
    };
    EXPECT_EQ(box(1.5), box(1));
    EXPECT_EQ(box(-1), renderOnto(clear, {}));
    EXPECT_TRUE(inkBounds(box(-1)).isEmpty());
    EXPECT_EQ(qAlpha(box(1).pixel(15, 15)), 255);
    // Half of 255 is 127.5, so rounding either way is accepted. The probe is far from the outline,
    // where only the fill contributes.
    EXPECT_NEAR(qAlpha(box(0.5).pixel(15, 15)), 128, 1);
}

TEST(AnnotationDrawing, LaterAnnotationsCoverEarlierOnes) {
    const QImage white = solidImage({40, 40}, Qt::white);
    const Annotation first = annotation(rectangle(Rect(5, 5, 20, 20)), styled(1, kBlue, kBlue));
    const Annotation second = annotation(rectangle(Rect(15, 15, 20, 20)), styled(1, kGreen, kGreen));
    // Pixel (20, 20) lies in the overlap of the two boxes, 15 to 25 both ways, so its colour tells
    // which was drawn last.
    EXPECT_EQ(renderOnto(white, {first, second}).pixel(20, 20), qRgb(0, 255, 0));
    EXPECT_EQ(renderOnto(white, {second, first}).pixel(20, 20), qRgb(0, 0, 255));
}

TEST(AnnotationDrawing, AnAnnotationPartlyOutsideTheCropIsCutAtItsEdge) {
    const QImage white = solidImage({100, 100}, Qt::white);
    const QImage out =
        renderOnto(white, {annotation(rectangle(Rect(0, 0, 50, 50)), styled(0.5, kBlue, kBlue))}, Rect(20, 20, 60, 60));
    ASSERT_EQ(out.size(), QSize(60, 60));
    // The box ends at 50 and the crop starts at 20, leaving 30 pixels. The 0.5-wide outline covers
    // a quarter of the next column, which keeps red near 191, above the threshold of 128.
    EXPECT_EQ(boundsWhere(out, [](QRgb p) { return qRed(p) < 128; }), QRect(0, 0, 30, 30));
}

TEST(AnnotationDrawing, LinesAreAtLeastHalfAPixelWide) {
    const QImage clear = solidImage({100, 40}, Qt::transparent);
    auto lineOf = [&](double width) {
        return renderOnto(clear, {annotation(line({10, 20.5}, {90, 20.5}), styled(width, RGBAColor::kBlack))});
    };
    // At y = 20.5 the line runs through the middle of row 20, so a width of 0.5 covers half that
    // row and nothing of row 19. An unraised 0.2 would give only about 51.
    EXPECT_EQ(lineOf(0.2), lineOf(0.5));
    EXPECT_NEAR(qAlpha(lineOf(0.2).pixel(50, 20)), 128, 8);
    EXPECT_EQ(qAlpha(lineOf(0.2).pixel(50, 19)), 0);
    // Width 2 centred on y = 20.5: row 20 full, rows 19 and 21 half.
    EXPECT_EQ(qAlpha(lineOf(2).pixel(50, 20)), 255);
    EXPECT_NEAR(qAlpha(lineOf(2).pixel(50, 19)), 128, 8);
    EXPECT_NEAR(qAlpha(lineOf(2).pixel(50, 21)), 128, 8);
    // Round caps reach half the width past each end.
    EXPECT_GT(qAlpha(lineOf(2).pixel(9, 20)), 0);
    // The cap ends at x = 9, while column 7 spans 7 to 8.
    EXPECT_EQ(qAlpha(lineOf(2).pixel(7, 20)), 0);
}

TEST(AnnotationDrawing, FreehandStrokesAndDots) {
    const QImage clear = solidImage({100, 100}, Qt::transparent);
    auto stroke = [&](std::vector<Point> points, double width) {
        return renderOnto(clear, {annotation(freehand(std::move(points)), styled(width, RGBAColor::kBlack))});
    };
    EXPECT_TRUE(inkBounds(stroke({}, 10)).isEmpty());
    // One point: a dot as wide as the raw line width.
    const QImage dot = stroke({{50.5, 50.5}}, 10);
    // The dot has radius 5 about 50.5 and so spans 45.5 to 55.5, which touches columns 45 to 55.
    EXPECT_EQ(qAlpha(dot.pixel(54, 50)), 255);
    EXPECT_EQ(qAlpha(dot.pixel(56, 50)), 0);
    EXPECT_EQ(inkBounds(dot), QRect(45, 45, 11, 11));
    // Dots do not get the half-pixel minimum that lines have: a 0.2-wide dot covers about 0.03 of
    // its pixel, or 8 of 255.
    const int tiny = qAlpha(stroke({{50.5, 50.5}}, 0.2).pixel(50, 50));
    EXPECT_GT(tiny, 0);
    EXPECT_LT(tiny, 20); // 0.5 would cover about 50 of 255
    // Several points: one open path through them, not filled.
    const QImage path = stroke({{10, 10}, {50, 10}, {50, 50}}, 4);
    EXPECT_EQ(qAlpha(path.pixel(30, 10)), 255);
    EXPECT_EQ(qAlpha(path.pixel(50, 30)), 255);
    // This pixel lies on the straight line from the last point back to the first, so closing the
    // path would ink it as well as filling it.
    EXPECT_EQ(qAlpha(path.pixel(30, 30)), 0);
}

TEST(AnnotationDrawing, ArrowShaftAndFilledHead) {
    const QImage clear = solidImage({130, 100}, Qt::transparent);
    // Length 100, line width 2: head 12 long, 10.8 wide, its base at x = 98.
    const QImage out = renderOnto(clear, {annotation(arrow({10, 50}, {110, 50}), styled(2, RGBAColor::kBlack))});
    // At x = 100 the head is still 4.5 to each side of y = 50, so rows 46 and 53, at most 4 away,
    // are fully covered.
    EXPECT_EQ(qAlpha(out.pixel(99, 46)), 255); // inside the head, wider than the shaft
    EXPECT_EQ(qAlpha(out.pixel(99, 53)), 255);
    EXPECT_EQ(qAlpha(out.pixel(104, 50)), 255);
    EXPECT_EQ(qAlpha(out.pixel(90, 46)), 0);   // beside the shaft, before the head
    EXPECT_EQ(qAlpha(out.pixel(90, 49)), 255); // the shaft, 2 wide about y = 50
    EXPECT_EQ(qAlpha(out.pixel(90, 50)), 255);
    EXPECT_EQ(qAlpha(out.pixel(111, 50)), 0); // past the tip
    // The left edge is the round cap, 1 before x = 10, and the right edge is the tip at 110. The
    // head's 5.4 to each side gives 44.6 to 55.4, hence rows 44 to 55.
    EXPECT_EQ(inkBounds(out), QRect(9, 44, 101, 12));
    // An arrow 0.4 long draws nothing, not even caps from its 20-wide line.
    const QImage tooShort = renderOnto(clear, {annotation(arrow({50, 50}, {50.4, 50}), styled(20, RGBAColor::kBlack))});
    EXPECT_TRUE(inkBounds(tooShort).isEmpty());
}

TEST(AnnotationDrawing, RectanglesAndEllipsesFillThenStroke) {
    const QImage white = solidImage({60, 60}, Qt::white);
    const AnnotationStyle style = styled(4, RGBAColor{1, 0, 0, 1}, kBlue);
    const QImage box = renderOnto(white, {annotation(rectangle(Rect(10, 10, 40, 40)), style)});
    EXPECT_EQ(box.pixel(30, 30), qRgb(0, 0, 255));
    // The 4-wide outline covers 8 to 12; red at column 10, inside the filled box, shows that the
    // stroke goes over the fill.
    EXPECT_EQ(box.pixel(10, 30), qRgb(255, 0, 0)); // the outline is centred on the edge
    EXPECT_EQ(box.pixel(8, 30), qRgb(255, 0, 0));
    EXPECT_EQ(box.pixel(7, 30), qRgb(255, 255, 255));
    // A rectangle given from its opposite corner with negative sizes must match pixel for pixel.
    EXPECT_EQ(box, renderOnto(white, {annotation(rectangle(Rect(50, 50, -40, -40)), style)}));

    const QImage oval = renderOnto(white, {annotation(ellipse(Rect(10, 10, 40, 40)), style)});
    EXPECT_EQ(oval.pixel(30, 30), qRgb(0, 0, 255));
    EXPECT_EQ(oval.pixel(10, 29), qRgb(255, 0, 0));
    // About 24.7 from the centre, beyond the outline's outer radius of 22.
    EXPECT_EQ(oval.pixel(12, 12), qRgb(255, 255, 255)); // the corner of the box is outside
    EXPECT_EQ(oval, renderOnto(white, {annotation(ellipse(Rect(50, 10, -40, 40)), style)}));

    // A fill with alpha keeps its alpha.
    const QImage clear = solidImage({60, 60}, Qt::transparent);
    const QImage glass =
        renderOnto(clear, {annotation(rectangle(Rect(10, 10, 40, 40)), styled(1, kBlue, RGBAColor{0, 0, 1, 0.5}))});
    EXPECT_NEAR(qAlpha(glass.pixel(30, 30)), 128, 1);
}

TEST(AnnotationDrawing, TextBackgroundIsNotRoundedToPixels) {
    const QImage clear = solidImage({50, 40}, Qt::transparent);
    // The empty text leaves only the background to measure.
    const QImage out = renderOnto(clear, {annotation(textBox(Rect(10.5, 10, 30, 20), ""), styled(1, kBlue, kBlue))});
    EXPECT_NEAR(qAlpha(out.pixel(10, 15)), 128, 2);
    EXPECT_EQ(qAlpha(out.pixel(11, 15)), 255);
    // From 10.5 to 40.5 touches columns 10 to 40. Rows stop at 10 and 29, so the style's stroke
    // adds no outline, which would reach rows 9 and 30.
    EXPECT_EQ(inkBounds(out), QRect(10, 10, 31, 20));
}

} // namespace
