/*
 * Checks the live text layer through the canvas: when it appears, when the image is read, what a
 * drag selects and what Copy then puts on the clipboard. LiveCanvas ties a CanvasHarness to an
 * analyzer and asks the canvas for the layer. With the fake analyzer a test answers a reading by
 * hand and advances the harness clock to end the pause after an edit; the CoreLiveTextAnalyzer
 * test reads a painted image instead. Either way, selecting text has to wait until
 * hasCurrentAnalysis holds.
 */
#include "CanvasHarness.h"
#include "LiveTextFakes.h"

#include "Editor/Canvas/LiveTextOverlay.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <QTest>

namespace tavrelo::test {
namespace {

using namespace std::chrono_literals;
using namespace tavrelo::app;

/// A canvas host whose live-text layer reads through `analyzer`.
struct LiveCanvas {
    // Declared first, so it is built before the layer is requested from its canvas and destroyed
    // after the analyzer pointer.
    CanvasHarness h;
    std::shared_ptr<LiveTextAnalyzer> analyzer;
    LiveTextOverlay* layer = nullptr;

    /// `harness` are the arguments of the canvas harness.
    template <class... Harness>
    LiveCanvas(std::shared_ptr<LiveTextAnalyzer> a, bool supported, Harness&&... harness)
        : h(std::forward<Harness>(harness)...), analyzer(std::move(a)) {
        // Uses the member because the parameter a has been moved from. The result is null when
        // supported is false.
        layer = h.canvas->enableLiveText(analyzer, h.editor.sleeper, supported);
    }
    ~LiveCanvas() {
        // Every analysis ends before the test does.
        if (layer) layer->tearDown();
        // The cast gives null for an analyzer that is not the fake, and then only the wait below
        // applies. A fake call ends when it is answered, so those still waiting are cancelled here
        // to let that wait finish.
        if (auto fake = std::dynamic_pointer_cast<FakeLiveTextAnalyzer>(analyzer)) {
            while (fake->waiting() > 0) fake->answer(unexpected(TextRecognitionError::cancelled()));
        }
        if (layer) runUntil([&] { return !layer->isAnalysing(); });
    }
};

TEST(LiveTextCanvas, TheToolShowsTheLayerAndADragSelectsWhatCtrlCCopies) {
    auto analyzer = std::make_shared<FakeLiveTextAnalyzer>();
    LiveCanvas c(analyzer, true);
    CanvasHarness& h = c.h;
    LiveTextOverlay* layer = c.layer;
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(h.view().accessibleDescription().contains("Text in the image"));
    h.model().setTool(EditorTool::recognizeText);
    settle();
    EXPECT_EQ(h.view().viewport()->cursor().shape(), Qt::IBeamCursor);
    EXPECT_TRUE(h.view().accessibleDescription().endsWith(", 400 × 300, 0 annotations. Text in the image"))
        << h.view().accessibleDescription().toStdString();
    ASSERT_EQ(analyzer->calls.size(), 1u);
    // Equal cache keys mean that the reading got the model's own pixels, since QImage gives a
    // detached copy a new key.
    EXPECT_EQ(analyzer->calls[0].image.cacheKey(), h.model().currentImage().cacheKey());
    TextLayout layout;
    layout.lines = {evenLine("Hello brave world", 10, 10), evenLine("second line here", 10, 50)};
    analyzer->answer(layout);
    ASSERT_TRUE(runUntil([&] { return layer->hasCurrentAnalysis(); }));

    ASSERT_DOUBLE_EQ(h.view().magnification(), 1);
    // Both points are at x = 92, after the eighth character of each line: the drag leaves out
    // "Hello br" above and takes "second l" below, joined by a line break.
    h.drag({92, 20}, {92, 60});
    EXPECT_EQ(layer->selectedText(), "ave world\nsecond l");
    EXPECT_TRUE(h.recorded.regions.empty());

    // The highlight lies on the selected characters only.
    const QImage shot = h.view().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto shade = [&](Point p) { return QColor(shot.pixel(h.at(p).toPoint())); };
    // Two points inside the selection, then three outside it: before its start, in the gap between
    // the lines and after its end. The capture is white, so a tint there would show.
    EXPECT_NE(shade({94, 20}), QColor(Qt::white));
    EXPECT_NE(shade({14, 60}), QColor(Qt::white));
    EXPECT_EQ(shade({34, 20}), QColor(Qt::white));
    EXPECT_EQ(shade({94, 36}), QColor(Qt::white));
    EXPECT_EQ(shade({120, 60}), QColor(Qt::white));

    h.editor.clipboard.clear();
    EXPECT_TRUE(h.key(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(h.editor.clipboard.text(), "ave world\nsecond l");
    EXPECT_EQ(h.recorded.copies, 0);

    // A double click selects a word; a press far from the text clears the selection.
    h.doubleClick({152, 20});
    EXPECT_EQ(layer->selectedText(), "world");
    h.press({200, 250});
    h.release({200, 250});
    EXPECT_EQ(layer->selectedText(), "");
    h.view().copy();
    // With the selection empty, Copy falls back to the image.
    EXPECT_EQ(h.recorded.copies, 1);

    // Another tool hides the layer; its Copy copies the image.
    h.model().setTool(EditorTool::arrow);
    settle();
    EXPECT_TRUE(h.view().accessibleDescription().endsWith(", 400 × 300, 0 annotations"))
        << h.view().accessibleDescription().toStdString();
    EXPECT_FALSE(layer->isShown());
}

TEST(LiveTextCanvas, EditsAreReadAfterThePauseAndAResetCanvasShowsItsAnalysisAgain) {
    auto analyzer = std::make_shared<FakeLiveTextAnalyzer>();
    LiveCanvas c(analyzer, true);
    CanvasHarness& h = c.h;
    h.model().setTool(EditorTool::recognizeText);
    settle();
    TextLayout layout;
    layout.lines = {evenLine("Hello brave world", 10, 10)};
    analyzer->answer(layout);
    ASSERT_TRUE(runUntil([&] { return c.layer->hasCurrentAnalysis(); }));

    h.editor.addRectangle(Rect(200, 200, 40, 30));
    settle();
    // An edit alone starts no reading; the second call comes only after the clock has passed the
    // pause.
    EXPECT_EQ(analyzer->calls.size(), 1u);
    h.editor.clock.advance(350ms);
    ASSERT_TRUE(runUntil([&] { return analyzer->calls.size() == 2u; }));
    EXPECT_EQ(analyzer->calls[1].document, h.document());
    analyzer->answer(layout);
    ASSERT_TRUE(runUntil([&] { return c.layer->hasCurrentAnalysis(); }));

    // Leaving the canvas and coming back: shown at once, nothing read again.
    h.canvas->reset();
    EXPECT_FALSE(c.layer->isShown());
    h.canvas->refresh();
    settle();
    EXPECT_TRUE(c.layer->isShown());
    EXPECT_EQ(analyzer->calls.size(), 2u);
    EXPECT_TRUE(h.view().accessibleDescription().endsWith(", 1 annotation. Text in the image"))
        << h.view().accessibleDescription().toStdString();
}

TEST(LiveTextCanvas, WithoutSupportNoLayerIsMadeAndTheToolDragsARegion) {
    auto analyzer = std::make_shared<FakeLiveTextAnalyzer>();
    LiveCanvas c(analyzer, false);
    CanvasHarness& h = c.h;
    EXPECT_EQ(c.layer, nullptr);
    EXPECT_EQ(h.view().layer(), nullptr);
    h.model().setTool(EditorTool::recognizeText);
    settle();
    EXPECT_EQ(h.view().viewport()->cursor().shape(), Qt::CrossCursor);
    // Without a layer the drag falls through to the tool's region request.
    h.drag({20, 20}, {120, 80});
    ASSERT_EQ(h.recorded.regions.size(), 1u);
    h.view().copy();
    EXPECT_EQ(h.recorded.copies, 1);
    EXPECT_TRUE(analyzer->calls.empty());
}

/// 1200 × 400, white, two lines of 32-pixel text.
struct MailImage {
    QImage image{1200, 400, QImage::Format_RGBX8888};
    QFont font{QStringLiteral("DejaVu Sans")};
    const QString first = QStringLiteral("Mail jane.doe@example.com");
    const QPoint baseline{160, 160};
    Point addressStart, addressEnd;

    MailImage() {
        image.fill(Qt::white);
        font.setPixelSize(32);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(baseline, first);
        painter.drawText(QPoint(160, 300), QStringLiteral("Call me at noon tomorrow"));
        const QFontMetrics metrics(font);
        // Half an x-height above the baseline is the middle of the small letters. The ends sit 3
        // pixels inside the address, so the drag starts after the space and stops before the
        // line's end.
        const double y = baseline.y() - metrics.xHeight() / 2.0;
        addressStart = {baseline.x() + metrics.horizontalAdvance(QStringLiteral("Mail ")) + 3.0, y};
        addressEnd = {baseline.x() + metrics.horizontalAdvance(first) - 3.0, y};
    }
};

/// A press, three moves and a release across the image points, as the platform delivers them.
void dragAcross(AnnotationCanvasView& view, Point from, Point to) {
    const double m = view.magnification();
    // An image point lies at its coordinates times the magnification from the image origin: at 2,
    // (100, 50) is 200 across and 100 down. Both are read anew in each call, which keeps the
    // mapping right after a zoom or crop.
    const auto at = [&](Point p) { return (view.imageOrigin() + QPointF(p.x * m, p.y * m)).toPoint(); };
    QWidget* viewport = view.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at(from));
    for (int i = 1; i <= 3; ++i)
        QTest::mouseMove(viewport, at({from.x + (to.x - from.x) * i / 3, from.y + (to.y - from.y) * i / 3}));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at(to));
}

QString copied(CanvasHarness& h) {
    // Clearing first means that old text cannot pass for a new copy; the result is empty when the
    // image was copied instead.
    h.editor.clipboard.clear();
    h.view().copy();
    return h.editor.clipboard.text();
}

TEST(LiveTextSelectsRecognisedText, AtFitAt200PercentAndOnACroppedCapture) {
    const MailImage mail;
    LiveCanvas c(std::make_shared<CoreLiveTextAnalyzer>(), LiveTextLayer::isSupported(), mail.image, QSize(1000, 600));
    CanvasHarness& h = c.h;
    ASSERT_NE(c.layer, nullptr) << "the recogniser's language data is not installed";
    h.model().setTool(EditorTool::recognizeText);
    ASSERT_TRUE(runUntil([&] { return c.layer->hasCurrentAnalysis(); }));
    ASSERT_LT(h.view().magnification(), 1);

    dragAcross(h.view(), mail.addressStart, mail.addressEnd);
    EXPECT_TRUE(copied(h).contains("jane.doe@example.com", Qt::CaseInsensitive)) << copied(h).toStdString();

    h.view().setMagnification(2);
    // At 200 % the image is 2400 pixels wide in a host of 1000, so the address is brought into
    // view before mouse events are sent to it.
    h.view().centreOn({(mail.addressStart.x + mail.addressEnd.x) / 2, mail.addressStart.y});
    // Otherwise the earlier selection could satisfy the check even if this drag selected nothing.
    c.layer->resetSelection();
    dragAcross(h.view(), mail.addressStart, mail.addressEnd);
    EXPECT_TRUE(copied(h).contains("jane.doe@example.com", Qt::CaseInsensitive)) << copied(h).toStdString();

    // Cropped: the same image points select the same text.
    h.model().edit(
        [](AnnotationSession& s) { s.apply([](AnnotationDocument& d) { d.crop = Rect(100, 50, 900, 300); }); });
    settle();
    // The crop is an edit, so the new reading waits for the pause; dragging earlier would not meet
    // a current analysis.
    h.editor.clock.advance(350ms);
    ASSERT_TRUE(runUntil([&] { return c.layer->hasCurrentAnalysis(); }));
    dragAcross(h.view(), mail.addressStart, mail.addressEnd);
    EXPECT_TRUE(copied(h).contains("jane.doe@example.com", Qt::CaseInsensitive)) << copied(h).toStdString();
    h.view().setMagnification(0.6);
    dragAcross(h.view(), mail.addressStart, mail.addressEnd);
    EXPECT_TRUE(copied(h).contains("jane.doe@example.com", Qt::CaseInsensitive)) << copied(h).toStdString();
    EXPECT_EQ(h.recorded.copies, 0);
}

TEST(LiveTextSelectsRecognisedText, WithSupportOffNothingIsReadAndCopyCopiesTheImage) {
    const MailImage mail;
    auto analyzer = std::make_shared<FakeLiveTextAnalyzer>();
    LiveCanvas c(analyzer, false, mail.image, QSize(1000, 600));
    CanvasHarness& h = c.h;
    h.model().setTool(EditorTool::recognizeText);
    settle();
    // Well beyond the 350 ms that release a reading in the tests above, so the empty call list is
    // not just a matter of waiting.
    h.editor.clock.advance(1s);
    settle();
    dragAcross(h.view(), mail.addressStart, mail.addressEnd);
    EXPECT_TRUE(analyzer->calls.empty());
    h.editor.clipboard.clear();
    h.view().copy();
    EXPECT_EQ(h.recorded.copies, 1);
    EXPECT_TRUE(h.editor.clipboard.text().isEmpty());
}

} // namespace
} // namespace tavrelo::test
