// The pictures the canvas paints from instead of drawing every annotation:
// the ones of a gesture, and the one a large document is drawn into off the
// main thread. What they paint must be what drawing everything paints.
#include "CanvasHarness.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace tavrelo::test {
namespace {

using namespace tavrelo::app;

QImage shot(AnnotationCanvasView& view) {
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// A fresh view showing what `shown` shows, drawn as a canvas at rest draws.
QImage freshPaint(const AnnotationCanvasView& shown, const std::optional<Uuid>& selected) {
    AnnotationCanvasView fresh;
    fresh.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fresh.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fresh.resize(shown.size());
    fresh.show();
    fresh.setImage(shown.image());
    fresh.setDocument(shown.document());
    fresh.setSelectedAnnotationID(selected);
    fresh.setMagnification(shown.magnification());
    fresh.horizontalScrollBar()->setValue(shown.horizontalScrollBar()->value());
    fresh.verticalScrollBar()->setValue(shown.verticalScrollBar()->value());
    EXPECT_EQ(fresh.imageOrigin(), shown.imageOrigin());
    return shot(fresh);
}

/// Pixels that differ between two shots of the same size.
int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

/// The largest difference of one channel between two shots of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

/// During a gesture the annotations over the changed one come from a
/// transparent picture laid over it: the same colours, but the blending of
/// their edges may round a level differently. Everything else is exact.
void expectGesturePaint(const QImage& during, const QImage& fresh, bool nothingOver) {
    if (nothingOver) {
        EXPECT_EQ(differing(during, fresh), 0);
    } else {
        EXPECT_LE(largestDifference(during, fresh), 2);
        EXPECT_LT(differing(during, fresh), 40);
    }
}

/// A capture with text-like rows, so every annotation crosses some detail.
QImage busyImage() {
    QImage image(400, 300, QImage::Format_RGBX8888);
    image.setColorSpace(QColorSpace::SRgb);
    image.fill(QColor(240, 242, 245));
    QPainter p(&image);
    for (int y = 10; y < 300; y += 14) p.fillRect(QRect(8 + y % 30, y, 300, 6), QColor(60, 70, 90));
    return image;
}

/// One of every kind, overlapping; the rectangle (the third) is dragged.
std::vector<Annotation> everyKind() {
    return {
        annotation(arrow({20, 20}, {150, 90}), styleWith(4)),
        annotation(ellipse(Rect(90, 60, 120, 90)), styleWith(3, RGBAColor{0, 0.5, 1, 0.5})),
        annotation(rectangle(Rect(60, 80, 100, 70)), styleWith(5)),
        annotation(textBox(Rect(120, 100, 140, 60), "Over\nit"), styleWith(2, std::nullopt, 20)),
        annotation(freehand({{40, 200}, {90, 120}, {150, 210}, {220, 130}}), styleWith(6)),
        annotation(counter({140, 120}, 7), styleWith(2, std::nullopt, 22)),
        annotation(redaction(Rect(300, 200, 60, 40))),
    };
}

struct GestureCase {
    const char* name;
    EditorTool tool;
    QSize host;
};

TEST(CanvasPictures, AGesturePaintsFromPicturesExactlyWhatAFreshPaintShows) {
    const GestureCase cases[] = {
        {"moving an annotation under others", EditorTool::select, QSize(600, 500)},
        {"drawing a new stroke", EditorTool::freehand, QSize(600, 500)},
        // Below 100 %: the image comes from the area-averaged copy.
        {"moving at a fit below 100 %", EditorTool::select, QSize(300, 260)},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasHarness h(busyImage(), c.host);
        h.model().edit([](AnnotationSession& s) {
            s.apply([](AnnotationDocument& d) {
                for (const Annotation& a : everyKind()) d.annotations.mutate().push_back(a);
            });
        });
        h.model().setTool(c.tool);
        settle();
        EXPECT_EQ(differing(shot(h.view()), freshPaint(h.view(), h.model().selectedAnnotationID())), 0) << "at rest before";

        const Point from = c.tool == EditorTool::select ? Point{60, 100} : Point{250, 40};
        // A new stroke is the last annotation; the dragged rectangle has four over it.
        const bool nothingOver = c.tool == EditorTool::freehand;
        h.press(from);
        ASSERT_TRUE(h.canvas->interaction().isDragging());
        for (int i = 1; i <= 3; ++i) {
            h.moveTo({from.x + 12 * i, from.y + 7 * i});
            const QImage during = shot(h.view());
            EXPECT_TRUE(h.view().paintedFromGesturePictures());
            // The selection's outline is drawn over both alike.
            SCOPED_TRACE(i);
            expectGesturePaint(during, freshPaint(h.view(), h.model().selectedAnnotationID()), nothingOver);
        }
        // A zoom in the middle of the gesture makes the pictures anew.
        h.view().setMagnification(h.view().magnification() * 1.5);
        h.moveTo({from.x + 40, from.y + 30});
        expectGesturePaint(shot(h.view()), freshPaint(h.view(), h.model().selectedAnnotationID()), nothingOver);
        EXPECT_TRUE(h.view().paintedFromGesturePictures());
        h.release({from.x + 40, from.y + 30});

        const QImage after = shot(h.view());
        EXPECT_FALSE(h.view().paintedFromGesturePictures());
        EXPECT_EQ(differing(after, freshPaint(h.view(), h.model().selectedAnnotationID())), 0) << "at rest after";
    }
}

TEST(CanvasPictures, AnotherAnnotationChangedDuringAGestureIsShown) {
    CanvasHarness h(busyImage(), QSize(600, 500));
    h.model().edit([](AnnotationSession& s) {
        s.apply([](AnnotationDocument& d) {
            for (const Annotation& a : everyKind()) d.annotations.mutate().push_back(a);
        });
    });
    h.model().setTool(EditorTool::select);
    h.press({60, 100});
    h.moveTo({70, 110});
    (void)shot(h.view());
    ASSERT_TRUE(h.view().paintedFromGesturePictures());
    // A redaction arriving from a recognition run while the pointer is down.
    const AnnotationDocument withBox = [&] {
        AnnotationDocument d = *h.view().document();
        d.annotations.mutate().push_back(annotation(redaction(Rect(10, 250, 80, 30))));
        return d;
    }();
    h.view().setDocument(withBox);
    const QImage shown = shot(h.view());
    const QImage fresh = freshPaint(h.view(), h.model().selectedAnnotationID());
    expectGesturePaint(shown, fresh, false);
    const QPoint box = (h.view().imageOrigin() + QPointF(50, 265) * h.view().magnification()).toPoint();
    EXPECT_EQ(shown.pixel(box), fresh.pixel(box));
    h.release({70, 110});
}

TEST(CanvasPictures, ALargeDocumentIsDrawnOffTheMainThreadAndThenShown) {
    CanvasHarness h(busyImage(), QSize(600, 500));
    const std::size_t count = AnnotationCanvasView::backgroundDrawingThreshold + 500;
    h.model().edit([&](AnnotationSession& s) {
        s.apply([&](AnnotationDocument& d) {
            auto& list = d.annotations.mutate();
            for (std::size_t i = 0; i < count; ++i)
                list.push_back(annotation(rectangle(Rect(double(i % 37) * 10, double(i % 29) * 10, 8, 8)),
                                          styleWith(1, RGBAColor{1, 0, 0, 1})));
        });
    });
    // The first paint shows the capture at once and leaves the annotations to a pool thread.
    const QImage first = shot(h.view());
    EXPECT_FALSE(h.view().backgroundPictureIsCurrent());
    ASSERT_TRUE(runUntil([&] { return h.view().backgroundPictureIsCurrent(); }));
    const QImage later = shot(h.view());
    const QPoint origin = h.view().imageOrigin().toPoint();
    // A filled square at (0, 0): red once drawn.
    const QColor corner(later.pixel(origin + QPoint(4, 4)));
    EXPECT_GT(corner.red(), 200);
    EXPECT_LT(corner.green(), 60);
    EXPECT_NE(first.pixel(origin + QPoint(4, 4)), later.pixel(origin + QPoint(4, 4)));

    // A drag of one of them keeps the picture of the others and draws it on top.
    h.model().setTool(EditorTool::select);
    h.press({364, 4});
    ASSERT_TRUE(h.canvas->interaction().isDragging());
    h.moveTo({380, 200});
    (void)shot(h.view());
    ASSERT_TRUE(runUntil([&] { return h.view().backgroundPictureIsCurrent(); }));
    h.moveTo({390, 210});
    (void)shot(h.view());
    EXPECT_TRUE(h.view().backgroundPictureIsCurrent()) << "a move keeps the picture of the others";
    h.release({390, 210});
}

} // namespace
} // namespace tavrelo::test
