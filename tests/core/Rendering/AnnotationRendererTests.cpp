// Flattening a document onto its image: the visible area, the result's pixel
// layout and colour space, and the failures.
#include "Rendering/AnnotationRenderer.h"

#include "ImageProcessing/VipsRuntime.h"
#include "RenderProbes.h"
#include "support/AnnotationBuilders.h"
#include "support/MemoryLimit.h"

#include <QColorSpace>

#include <gtest/gtest.h>
#include <vips/vips8>

#include <thread>

using namespace tavrelo;
using namespace tavrelo::test;

namespace {

/// 100 × 80 pixels, each telling where it is: red = x, green = y.
QImage positionImage() {
    // Both coordinates stay below 256, so each fits in one colour byte and no two pixels are
    // alike. A crop that lands even one pixel off therefore can't compare equal.
    QImage image(100, 80, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y, 128));
    return image;
}

// With no annotations in the document, the result must equal the same area cut straight out of the
// source. The table fixes how a crop becomes whole pixels: it is standardised, widened outward,
// then limited to the image, and one that leaves no area counts as no crop.
TEST(AnnotationRender, OutputIsTheVisibleAreaOfTheImagePixels) {
    struct Case {
        const char* name;
        std::optional<Rect> crop;
        QRect expected; ///< in source pixels
    };
    // Widening, worked through: x from 10.5 to 40.5 becomes 10 to 41, 31 wide, and y from 20.25 to
    // 30.75 becomes 20 to 31, 11 high. With a negative width, 40.5 - 30.2 = 10.3 is the left edge,
    // which again gives 10 to 41. A crop starting at x = 100 shares an edge with the image but no
    // pixel, so the whole image is kept.
    const std::vector<Case> cases = {
        {"no crop", std::nullopt, QRect(0, 0, 100, 80)},
        {"partly outside", Rect(60, 50, 100, 100), QRect(60, 50, 40, 30)},
        {"wholly outside", Rect(200, 200, 10, 10), QRect(0, 0, 100, 80)},
        {"zero size", Rect(10, 10, 0, 0), QRect(0, 0, 100, 80)},
        {"touching an edge only", Rect(100, 0, 10, 10), QRect(0, 0, 100, 80)},
        {"fractional edges widen to whole pixels", Rect(10.5, 20.25, 30, 10.5), QRect(10, 20, 31, 11)},
        {"negative size is standardised", Rect(40, 30, -30, -10), QRect(10, 20, 30, 10)},
        {"negative and fractional", Rect(40.5, 30, -30.2, -10), QRect(10, 20, 31, 10)},
    };
    const QImage source = positionImage();
    for (const auto& c : cases) {
        // The document records another size: the pixels handed in decide.
        const AnnotationDocument document(Size{800, 600}, c.crop);
        const auto rendered = AnnotationRenderer::render(source, document);
        ASSERT_TRUE(rendered) << c.name;
        EXPECT_EQ(rendered->size(), c.expected.size()) << c.name;
        // The formats differ (RGB32 source, premultiplied RGBA result), so the comparison goes
        // through samePixels rather than QImage's own operator.
        EXPECT_TRUE(samePixels(*rendered, source.copy(c.expected))) << c.name;
    }
}

// The source has no alpha channel, yet the result must have one, so callers can rely on a single
// layout whatever they pass in.
TEST(AnnotationRender, ResultIsPremultipliedRGBAEvenForAnOpaqueSource) {
    const auto rendered = AnnotationRenderer::render(positionImage(), AnnotationDocument(Size{100, 80}));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_TRUE(rendered->hasAlphaChannel());
    // Bytes in memory: red, green, blue, alpha.
    const uchar* p = rendered->constScanLine(5) + 4 * 7;
    // Pixel (7, 5) of the position image is red 7, green 5, blue 128. Reading raw bytes pins the
    // order in memory, which QImage::pixel() would hide because it converts to ARGB.
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{7, 5, 128, 255}));
}

// Guards against a bitmap that starts out with an opaque background: one filled pixel would make
// the ink bounds non-empty.
TEST(AnnotationRender, TransparentSourceStaysTransparent) {
    const QImage clear = solidImage({20, 10}, Qt::transparent);
    const QImage rendered = renderOnto(clear, {});
    EXPECT_TRUE(inkBounds(rendered).isEmpty());
}

// The document records a valid 800 × 600, so the failure has to come from the null image and not
// from the document's size.
TEST(AnnotationRender, NullSourceFailsToMakeTheBitmap) {
    const auto rendered = AnnotationRenderer::render(QImage(), AnnotationDocument(Size{800, 600}));
    ASSERT_FALSE(rendered);
    EXPECT_EQ(rendered.error(), RenderError::contextCreationFailed);
}

TEST(AnnotationRender, BitmapTooLargeForQtIsContextCreationFailedNotAnEmptySuccess) {
    // One bit per pixel, so the source fits in 9 MB; 70 million 32-bit pixels
    // in one row are more than Qt will allocate, and it answers with a null
    // image instead of an exception.
    QImage wide(70'000'000, 1, QImage::Format_Mono);
    // Without this check a failed allocation here would hand the renderer a null source, which
    // gives the same error, and the test would pass without reaching the large bitmap. At 32 bits
    // a pixel the row needs 2.24 billion bits, more than a 32-bit int can count.
    ASSERT_FALSE(wide.isNull());
    // QImage leaves new pixels uninitialised, so they are given a value before anything reads
    // them.
    wide.fill(0);
    const auto rendered = AnnotationRenderer::render(wide, AnnotationDocument(Size{1, 1}));
    ASSERT_FALSE(rendered);
    EXPECT_EQ(rendered.error(), RenderError::contextCreationFailed);
    EXPECT_EQ(renderErrorName(rendered.error()), "contextCreationFailed");
    EXPECT_EQ(renderErrorName(RenderError::imageCreationFailed), "imageCreationFailed");
}

// The bytes of libvips' built-in CMYK profile, used as a profile that doesn't describe RGB pixels.
QByteArray cmykProfile() {
    // libvips has to be running before its profile can be loaded, and this file has no fixture
    // that would start it.
    EXPECT_TRUE(VipsRuntime::ensureInitialized());
    VipsBlob* blob = vips::VImage::profile_load("cmyk");
    std::size_t size = 0;
    const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
    // The byte array takes its own copy, so the blob, whose reference belongs to this function,
    // can be released before returning.
    QByteArray bytes(data, static_cast<qsizetype>(size));
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

// The result keeps the source's colour space when that space is valid and the pixels are colour.
// Grey pixels end as sRGB even when tagged Display P3, and so does an image whose profile is
// unusable.
TEST(AnnotationRender, KeepsAUsableRGBColourSpaceOtherwiseSRGB) {
    struct Case {
        const char* name;
        QImage image;
        QColorSpace expected;
    };
    // The image is taken by value, so tagging it detaches a copy and the shared `rgb` stays
    // untagged for the other rows.
    auto tagged = [](QImage image, const QColorSpace& space) {
        image.setColorSpace(space);
        return image;
    };
    const QImage rgb = solidImage({8, 8}, QColor(10, 20, 30), QImage::Format_RGB32);
    const QColorSpace p3(QColorSpace::DisplayP3);
    // A space read back from ICC bytes is a separate case from the named one: it has to survive
    // rendering as it was read, so the row expects this very object and not `p3`.
    const QColorSpace p3FromProfile = QColorSpace::fromIccProfile(p3.iccProfile());
    ASSERT_TRUE(p3FromProfile.isValid());
    const QColorSpace cmyk = QColorSpace::fromIccProfile(cmykProfile());
    const std::vector<Case> cases = {
        {"untagged RGB", rgb, QColorSpace::SRgb},
        {"grey pixels", solidImage({8, 8}, QColor(100, 100, 100), QImage::Format_Grayscale8), QColorSpace::SRgb},
        {"grey pixels tagged P3", tagged(solidImage({8, 8}, Qt::gray, QImage::Format_Grayscale8), p3),
         QColorSpace::SRgb},
        {"a CMYK profile Qt cannot use", tagged(rgb, cmyk), QColorSpace::SRgb},
        {"Display P3", tagged(rgb, p3), p3},
        {"P3 read from its profile", tagged(rgb, p3FromProfile), p3FromProfile},
        {"Adobe RGB", tagged(rgb, QColorSpace::AdobeRgb), QColorSpace::AdobeRgb},
    };
    for (const auto& c : cases) {
        const QImage rendered = renderOnto(c.image, {});
        EXPECT_EQ(rendered.colorSpace(), c.expected) << c.name;
    }
    // Grey pixels land as the same grey.
    const QImage grey = renderOnto(cases[1].image, {});
    // `cases[1]` is the untagged grey row, so this check depends on the order of the table.
    EXPECT_EQ(grey.pixel(3, 3), qRgb(100, 100, 100));
}

TEST(AnnotationRender, AnnotationColoursAreSRGBConvertedIntoTheImagesColourSpace) {
    // The box covers the whole 8 × 8 image with an outline only 0.5 wide, so pixel (4, 4) shows
    // the fill alone, free of outline and blending.
    const auto redBox = [] { return annotation(rectangle(Rect(0, 0, 8, 8)), styleWith(0.5, RGBAColor{1, 0, 0, 1})); };
    QImage p3 = solidImage({8, 8}, Qt::white, QImage::Format_RGB32);
    p3.setColorSpace(QColorSpace::DisplayP3);
    const QImage inSRGB = renderOnto(solidImage({8, 8}, Qt::white, QImage::Format_RGB32), {redBox()});
    const QImage inP3 = renderOnto(p3, {redBox()});
    EXPECT_EQ(inSRGB.pixel(4, 4), qRgb(255, 0, 0));
    // sRGB red expressed in Display P3 is about (0.918, 0.200, 0.139).
    const QRgb converted = inP3.pixel(4, 4);
    // The fractions times 255: 0.918 gives 234, 0.200 gives 51 and 0.139 gives 35. Unconverted red
    // would read (255, 0, 0) here, far outside the tolerance of 2, which leaves room for rounding.
    EXPECT_NEAR(qRed(converted), 234, 2);
    EXPECT_NEAR(qGreen(converted), 51, 2);
    EXPECT_NEAR(qBlue(converted), 35, 2);
}

// Source and document are shared by all the threads without a lock. Text with a tab and a line
// break, a counter and an arrow are drawn, so whatever the renderer keeps for fonts and outlines
// is used from several threads at once.
TEST(AnnotationRender, ConcurrentRendersGiveTheSameResult) {
    const QImage source = positionImage();
    const AnnotationDocument document(
        Size{100, 80}, Rect(5, 5, 90, 70),
        {annotation(textBox(Rect(10, 10, 80, 40), "Tab\nswitch"), styleWith(2, RGBAColor::kWhite, 14)),
         annotation(counter({70, 50}, 7)), annotation(arrow({10, 70}, {60, 40}))});
    const auto reference = AnnotationRenderer::render(source, document);
    ASSERT_TRUE(reference);
    // Sized before the threads start and not changed afterwards: each thread writes through a
    // reference to its own element, which a reallocation would leave dangling.
    std::vector<QImage> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { result = AnnotationRenderer::render(source, document).valueOr(QImage()); });
    // The results may be read once every thread has ended. A render that failed left a null image,
    // which differs from the reference and so fails the comparison below.
    for (auto& t : threads) t.join();
    for (const QImage& result : results) EXPECT_EQ(result, *reference);
}

} // namespace

namespace {

/// `count` points from (0, 0), each `step` further right, then back, and again.
std::vector<Point> zigzag(std::size_t count, double step) {
    std::vector<Point> points;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // One round trip takes 200 points: with a step of 1, point 99 is at x = 99, point 100 at
        // 100, point 101 back at 99 and point 200 at 0. The y value cycles through 0 to 6, so
        // successive points don't coincide.
        const double phase = static_cast<double>(i % 200);
        points.push_back({(phase < 100 ? phase : 200 - phase) * step, static_cast<double>(i % 7)});
    }
    return points;
}

} // namespace

// `isDrawable`, `render` and `drawAnnotations` have to agree on each stroke: `render` fails as a
// whole, while `drawAnnotations` skips the stroke and carries on.
TEST(AnnotationRender, AStrokeTooCostlyToPaintFailsBeforeAnythingIsDrawn) {
    // The painter builds a stroke's whole outline in memory it does not check;
    // these would cost it gigabytes (or take minutes) and are refused at once.
    struct Case {
        const char* name;
        std::vector<Point> points;
        double lineWidth;
        bool drawable;
    };
    // Neither the point count nor the width decides alone: 100,000 points pass at width 20 and 50
    // points pass at a million, but 2,000 points at a million don't. In the last row the distance
    // between the two far points is 2e308, beyond the largest double, so it overflows to infinity.
    const std::vector<Case> cases = {
        {"a hand-drawn stroke of the most points a document holds", zigzag(100'000, 1), 20, true},
        {"a few points a million pixels wide", zigzag(50, 1), 1e6, true},
        {"many points a million pixels wide", zigzag(2'000, 1), 1e6, false},
        {"a hundred thousand points jumping across millions of pixels", zigzag(100'000, 10'000), 4, false},
        {"a coordinate too large to measure", {{0, 0}, {1e308, 0}, {-1e308, 0}}, 4, false},
    };
    const QImage image = solidImage({100, 80}, Qt::white, QImage::Format_RGB32);
    for (const auto& c : cases) {
        const Annotation stroke = annotation(freehand(c.points), styleWith(c.lineWidth));
        const AnnotationDocument document(Size{100, 80}, std::nullopt,
                                          {annotation(rectangle(Rect(1, 1, 5, 5))), stroke});
        EXPECT_EQ(AnnotationRenderer::isDrawable(*stroke.shape.as<AnnotationShape::Freehand>(), stroke.style),
                  c.drawable)
            << c.name;
        const auto rendered = AnnotationRenderer::render(image, document);
        ASSERT_EQ(rendered.hasValue(), c.drawable) << c.name;
        if (!c.drawable) {
            EXPECT_EQ(rendered.error(), RenderError::contextCreationFailed) << c.name;
            // Drawn one by one (the editor's canvas), the stroke is left out
            // and the rest drawn.
            QImage canvas = solidImage({100, 80}, Qt::transparent);
            QPainter painter(&canvas);
            AnnotationRenderer::drawAnnotations(*document.annotations, painter);
            // Painting has to end before the canvas is read, and before the same painter can begin
            // on another image.
            painter.end();
            QImage rectangleOnly = solidImage({100, 80}, Qt::transparent);
            painter.begin(&rectangleOnly);
            // The rectangle comes first in the list, so drawing the front annotation alone gives
            // what the canvas should hold without the stroke.
            AnnotationRenderer::draw(document.annotations->front(), painter);
            painter.end();
            // Two blank canvases would also compare equal, so this makes sure the rectangle was
            // really drawn.
            EXPECT_FALSE(inkBounds(canvas).isEmpty()) << c.name;
            EXPECT_TRUE(samePixels(canvas, rectangleOnly)) << c.name;
        }
    }
}

TEST(AnnotationRender, MemoryThatCannotBeHadWhileDrawingIsContextCreationFailed) {
    const QImage image = solidImage({100, 80}, Qt::white, QImage::Format_RGB32);
    // Warms up the painter with a small stroke.
    const AnnotationDocument small(Size{100, 80}, std::nullopt, {annotation(freehand(zigzag(10, 0.5)), styleWith(2))});
    // Whatever the painter allocates on first use is had here, outside the limit, so it can't be
    // what fails later.
    ASSERT_TRUE(AnnotationRenderer::render(image, small));
    // The polyline of this stroke alone needs 48 MB (more than malloc takes
    // from memory it already holds): it fails while being built, before the
    // painter is handed anything.
    const AnnotationDocument document(Size{100, 80}, std::nullopt,
                                      {annotation(freehand(zigzag(3'000'000, 0.5)), styleWith(2))});
    // Starts as a success, so the error checked at the end must come from the call under the
    // limit.
    Expected<QImage, RenderError> rendered = QImage();
    {
        // 256 KiB against 3,000,000 points of two doubles, 16 bytes each. The document is built
        // before the limit applies, and the limit ends with this block so that the assertions can
        // allocate again.
        test::ScopedMemoryLimit limit(256 << 10);
        // Running out of memory has to come back as an error value, not escape as an exception.
        EXPECT_NO_THROW(rendered = AnnotationRenderer::render(image, document));
    }
    ASSERT_FALSE(rendered.hasValue());
    EXPECT_EQ(rendered.error(), RenderError::contextCreationFailed);
}
