/*
 * Checks the canvas view by itself, mainly by reading pixels from a grab of its viewport. A case
 * sets an image, a document and sometimes a magnification, then uses the view's image origin to
 * turn image coordinates into viewport pixels. The remaining cases replace the text layer with a
 * counting double, or read the cursor, to see how the view reacts to a new image, document, tool
 * or layer. No editor model takes part.
 */
#include "Editor/Canvas/AnnotationCanvasView.h"
#include "Editor/Canvas/LiveTextLayer.h"

#include "Rendering/AnnotationRenderer.h"
#include "UI/Theme.h"
#include "support/AnnotationBuilders.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace tavrelo::test {
namespace {

using namespace tavrelo::app;

/// A layer that only counts what the canvas asks of it.
class RecordingLayer final : public LiveTextLayer {
public:
    // Set by a test before it attaches the layer; the cursor for text recognition depends on it.
    bool isSupported = false;
    int scheduled = 0;
    int scheduledAtOnce = 0;
    int painted = 0;
    bool supported() const override { return isSupported; }
    // Immediate and ordinary requests are counted apart, so a test can show which kind the view
    // made.
    void schedule(bool immediately) override { ++(immediately ? scheduledAtOnce : scheduled); }
    bool pointerPress(Point, int) override { return false; }
    void pointerMove(Point) override {}
    void pointerRelease() override {}
    void resetSelection() override {}
    QString selectedText() const override { return {}; }
    void tearDown() override {}
    void paint(QPainter&, double) override { ++painted; }
};

/// A shown canvas whose viewport is exactly `viewport` pixels.
struct ShownView {
    AnnotationCanvasView view;
    explicit ShownView(QSize viewport) {
        view.resize(viewport);
        // A scroll bar would take space from the viewport and shift every pixel position the tests
        // work out from its size.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.show();
    }
    // Converting to RGB32 gives every pixel full alpha, so whole pixel values can be compared with
    // one another.
    QImage grab() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

QImage plainImage(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGBX8888);
    // The tag states the colour space, so the expected values hold without a conversion.
    image.setColorSpace(QColorSpace::SRgb);
    image.fill(colour);
    return image;
}

TEST(AnnotationCanvasView, CropShadesOnlyOutsideAndDrawsAWhiteDashedBorder) {
    ShownView shown(QSize(600, 500));
    const QImage image = plainImage(400, 300, QColor(128, 128, 128));
    shown.view.setImage(image);
    // The crop covers x from 100 to 400 and y from 50 to 250, so it touches the right edge of the
    // image and leaves strips on the other three sides.
    AnnotationDocument document({400, 300}, Rect(100, 50, 300, 200));
    shown.view.setDocument(document);
    const QPointF origin = shown.view.imageOrigin();
    ASSERT_EQ(origin, QPointF(100, 100)); // centred on whole pixels
    const QImage shot = shown.grab();
    // Takes image coordinates. Red alone is enough because the image, its shading and the white
    // border have equal channels.
    const auto grey = [&](double x, double y) { return qRed(shot.pixel(int(origin.x() + x), int(origin.y() + y))); };
    // The points lie above and left, below and left, and directly below the crop. Shading keeps
    // 45% of the grey: 0.45 × 128 = 57.6.
    for (const QPointF& outside : {QPointF(50, 25), QPointF(20, 280), QPointF(395, 260)})
        EXPECT_NEAR(grey(outside.x(), outside.y()), 0.45 * 128, 1.5) << outside.x() << "," << outside.y();
    for (const QPointF& inside : {QPointF(200, 125), QPointF(110, 60), QPointF(390, 240)})
        EXPECT_EQ(grey(inside.x(), inside.y()), 128) << inside.x() << "," << inside.y();
    // The top edge: dashes of 6 and gaps of 4 from the corner.
    int bright = 0;
    // Dashes of 6 in every 10 pixels make about 180 of the 300 bright. A solid line would give 300
    // and a missing one 0; the limits leave room for softened dash ends.
    for (int x = 100; x < 400; ++x) bright += grey(x, 50) > 180 ? 1 : 0;
    EXPECT_GT(bright, 150);
    EXPECT_LT(bright, 220);
    // Off the image: the canvas colour (the shadow stays close to the image).
    EXPECT_EQ(QColor(shot.pixel(2, 2)), Theme::color(ThemeColor::canvas));
}

TEST(AnnotationCanvasView, WithoutAnImageShowsOnlyTheBackground) {
    ShownView shown(QSize(300, 200));
    // The document has something to draw, so a plain background shows that annotations are held
    // back until there is an image.
    shown.view.setDocument(documentWith({annotation(rectangle(Rect(0, 0, 50, 50)))}));
    const QImage shot = shown.grab();
    const QRgb background = Theme::color(ThemeColor::canvas).rgb();
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7) ASSERT_EQ(shot.pixel(x, y), background) << x << "," << y;
}

TEST(AnnotationCanvasView, AtActualSizeShowsWhatTheExportRenders) {
    ShownView shown(QSize(500, 400));
    QImage image = plainImage(360, 240, QColor(230, 235, 240));
    {
        QPainter p(&image);
        // The dark lower half puts several shapes across both backgrounds, so a difference in
        // blending shows on light and on dark.
        p.fillRect(QRect(0, 120, 360, 120), QColor(40, 60, 90));
    }
    const AnnotationDocument document = documentWith(
        {
            annotation(arrow({20, 20}, {120, 80}), styleWith(4)),
            annotation(line({200, 30}, {330, 60}), styleWith(3)),
            annotation(rectangle(Rect(30, 100, 80, 50)), styleWith(4)),
            annotation(ellipse(Rect(150, 100, 70, 40)), styleWith(3, RGBAColor{0, 0.5, 1, 1})),
            annotation(textBox(Rect(230, 90, 120, 70), "Two\nlines"), styleWith(2, std::nullopt, 18)),
            annotation(freehand({{20, 200}, {40, 190}, {60, 215}, {90, 205}}), styleWith(5)),
            annotation(counter({160, 190}, 3), styleWith(2, std::nullopt, 20)),
            annotation(redaction(Rect(250, 180, 60, 30))),
        },
        {360, 240});
    // The magnification is left at its initial 1, so one image pixel is one viewport pixel and the
    // two renderings can be compared directly.
    shown.view.setImage(image);
    shown.view.setDocument(document);
    const QImage shot = shown.grab();
    const auto rendered = AnnotationRenderer::render(image, document);
    ASSERT_TRUE(rendered);
    const QImage expected = rendered->convertToFormat(QImage::Format_RGB32);
    const QPoint origin = shown.view.imageOrigin().toPoint();
    // Counting gives one number on failure instead of up to 86400 separate messages.
    int different = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            different += shot.pixel(origin.x() + x, origin.y() + y) != expected.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(different, 0);
}

TEST(AnnotationCanvasView, EveryFineLineSurvivesTheFit) {
    ShownView shown(QSize(1100, 711));
    QImage image = plainImage(5120, 2880, Qt::white);
    {
        QPainter p(&image);
        // Lines one pixel wide, 50 apart. Sampling single pixels when shrinking would skip most of
        // them.
        for (int x = 0; x < image.width(); x += 50) p.fillRect(QRect(x, 0, 1, image.height()), Qt::black);
    }
    shown.view.setImage(image);
    // The fit for this viewport: 910 / 5120 = 0.178 against 541 / 2880 = 0.188. A line is then
    // under a fifth of a screen pixel wide, and neighbours lie about 9 pixels apart.
    const double m = std::min((711.0 - 170) / 2880, (1100.0 - 190) / 5120);
    shown.view.setMagnification(m);
    const QImage shot = shown.grab();
    const QPointF origin = shown.view.imageOrigin();
    const int row = int(origin.y() + 1440 * m);
    int faintest = 255;
    for (int x = 0; x < image.width(); x += 50) {
        // The column holding the line's centre. Its darkness may be split with a neighbour, so the
        // darkest of three columns counts; the next line is too far away to be mistaken for it.
        const int column = int(std::floor(origin.x() + (x + 0.5) * m));
        int darkest = 255;
        for (int c = column - 1; c <= column + 1; ++c) darkest = std::min(darkest, qRed(shot.pixel(c, row)));
        faintest = std::min(faintest, 255 - darkest);
        // Averaging would darken a single column by about 0.178 × 255 = 45 levels, or about half
        // that when two share it, so 16 asks for a visible trace without fixing the filter.
        EXPECT_GE(255 - darkest, 16) << "the line at " << x;
    }
    // Keeps the weakest contrast in the test report, so a gradual loss can be seen before the
    // limit is reached.
    RecordProperty("faintestLineLevels", faintest);
}

TEST(AnnotationCanvasView, SchedulesTheLayerOnlyForAnotherImageOrDocument) {
    ShownView shown(QSize(300, 200));
    RecordingLayer layer;
    shown.view.setLayer(&layer);
    const QImage image = plainImage(100, 80, Qt::white);
    shown.view.setImage(image);
    EXPECT_EQ(layer.scheduled, 1);
    shown.view.setImage(image); // the same object
    EXPECT_EQ(layer.scheduled, 1);
    QImage copy = image.copy(); // equal pixels, another object
    // Images are told apart by identity, not by comparing pixels, so an equal copy counts as new.
    shown.view.setImage(copy);
    EXPECT_EQ(layer.scheduled, 2);
    // Removing the image is a change too and schedules once; the second null adds nothing.
    shown.view.setImage(QImage());
    shown.view.setImage(QImage()); // two nulls are the same
    EXPECT_EQ(layer.scheduled, 3);
    shown.view.setImage(copy);
    EXPECT_EQ(layer.scheduled, 4);

    const AnnotationDocument document = documentWith({annotation(rectangle(Rect(1, 1, 5, 5)))}, {100, 80});
    shown.view.setDocument(document);
    EXPECT_EQ(layer.scheduled, 5);
    // Cleared so that only the painting done by the grab below is counted.
    layer.painted = 0;
    shown.view.setDocument(document); // equal: no analysis, but a repaint
    EXPECT_EQ(layer.scheduled, 5);
    shown.grab();
    EXPECT_EQ(layer.painted, 1);
    EXPECT_EQ(layer.scheduledAtOnce, 0);
}

TEST(AnnotationCanvasView, CursorFollowsTheToolAndTheLayer) {
    ShownView shown(QSize(300, 200));
    shown.view.setTool(EditorTool::select);
    EXPECT_EQ(shown.view.viewport()->cursor().shape(), Qt::ArrowCursor);
    shown.view.setTool(EditorTool::recognizeText);
    EXPECT_EQ(shown.view.viewport()->cursor().shape(), Qt::CrossCursor);
    RecordingLayer layer;
    layer.isSupported = true;
    // Attaching a supported layer changes the cursor at once, without the tool being set again.
    shown.view.setLayer(&layer);
    EXPECT_EQ(shown.view.viewport()->cursor().shape(), Qt::IBeamCursor);
    shown.view.setTool(EditorTool::rectangle);
    // The layer is still attached, but only the text tool gives it a say in the cursor.
    EXPECT_EQ(shown.view.viewport()->cursor().shape(), Qt::CrossCursor);
}

TEST(AnnotationCanvasView, SelectionHandlesKeepTheirScreenSizeAtEveryZoom) {
    const QRgb grey = qRgb(200, 200, 200);
    for (const double m : {1.0, 4.0}) {
        ShownView shown(QSize(400, 300));
        shown.view.setImage(plainImage(200, 100, QColor(grey)));
        const Annotation box = annotation(rectangle(Rect(40, 30, 60, 40)), styleWith(1));
        shown.view.setDocument(documentWith({box}, {200, 100}));
        shown.view.setSelectedAnnotationID(box.id());
        shown.view.setMagnification(m, QPointF(0, 0));
        // At 4 the image is 800 × 400 and larger than the viewport, so the corner under test is
        // brought into view first.
        shown.view.centreOn({40, 30});
        const QImage shot = shown.grab();
        // The box's top left corner in viewport pixels, the centre of the handle.
        const QPoint corner = (shown.view.imageOrigin() + QPointF(40 * m, 30 * m)).toPoint();
        const auto at = [&](int dx, int dy) { return shot.pixel(corner + QPoint(dx, dy)); };
        // The handle spans [corner - 4, corner + 4): white inside, its 1-px
        // accent border on the edges, the image beyond.
        for (int d : {-3, 2}) {
            EXPECT_EQ(at(d, 0), qRgb(255, 255, 255)) << m << " " << d;
            EXPECT_EQ(at(0, d), qRgb(255, 255, 255)) << m << " " << d;
        }
        for (int d : {-4, 3}) {
            // The accent is recognised by having more blue than red, which neither white nor the
            // grey image has.
            EXPECT_GT(qBlue(at(d, 0)), qRed(at(d, 0))) << m << " " << d;
            EXPECT_GT(qBlue(at(0, d)), qRed(at(0, d))) << m << " " << d;
        }
        // Three pixels beyond the handle. One that grew with the zoom would reach 16 pixels out at
        // 4 and cover this point.
        EXPECT_EQ(at(-7, 1), grey) << m;
    }
}

} // namespace
} // namespace tavrelo::test
