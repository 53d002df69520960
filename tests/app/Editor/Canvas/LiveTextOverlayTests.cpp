/*
 * Drives the live-text layer through a fake canvas, an analyser answered by hand and a manual
 * clock, so each stage of a reading can be held and inspected. A test changes the tool, document
 * or image, tells the layer to schedule, moves the clock past the settling delay if needed, and
 * then answers the waiting analysis. The checks cover when a reading starts, when its result is
 * dropped, which image the text belongs to, and how pointer input selects it. Events must be
 * processed after each step, because the layer's work continues asynchronously.
 */
#include "Editor/Canvas/LiveTextOverlay.h"

#include "LiveTextFakes.h"

#include "support/AnnotationBuilders.h"
#include "support/AsyncTest.h"
#include "support/LogCapture.h"
#include "support/ManualTime.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace tavrelo::test {
namespace {

using namespace std::chrono_literals;
using app::EditorTool;
using app::LiveTextOverlay;

void settleEvents() {
    // Several passes, because work resumed by one event may post another that only a later pass
    // delivers.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QImage whiteImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGBX8888);
    image.fill(Qt::white);
    return image;
}

TextLayout twoLineLayout() {
    TextLayout layout;
    // With characters 10 px apart from x = 10, the presses below can be read off: x = 12 is the
    // left half of character 0, 92 of character 8 and 152 of character 14.
    layout.lines = {evenLine("Hello brave world", 10, 10), evenLine("second line here", 10, 50)};
    return layout;
}

TextLayout oneLineLayout(const QString& text) {
    TextLayout layout;
    layout.lines = {evenLine(text, 10, 10)};
    return layout;
}

/// A layer over a fake canvas showing a 400 x 300 image, timed by a manual clock.
struct Layer {
    ManualClock clock;
    ManualSleeper sleeper{clock};
    FakeLiveTextHost host;
    std::shared_ptr<FakeLiveTextAnalyzer> analyzer = std::make_shared<FakeLiveTextAnalyzer>();
    // Built from the host, analyser and sleeper, so it must be declared after them; it is then
    // also destroyed before them.
    LiveTextOverlay layer{host, analyzer, sleeper};
    int changes = 0;

    Layer() {
        host.currentImage = whiteImage(400, 300);
        host.currentDocument = AnnotationDocument(Size{400, 300});
        QObject::connect(&layer, &LiveTextOverlay::changed, [this] { ++changes; });
    }
    // Tearing down first means the answers that follow cannot be applied. Each waiting call must
    // be answered, or its coroutine would stay suspended and the final wait would not finish.
    ~Layer() {
        // Every analysis ends before the test does.
        layer.tearDown();
        while (analyzer->waiting() > 0) analyzer->answer(unexpected(TextRecognitionError::cancelled()));
        runUntil([&] { return !layer.isAnalysing(); });
    }

    void pick(EditorTool tool) {
        host.currentTool = tool;
        // True asks for a reading without the settling delay, as on a tool change; setDocument
        // passes false and so waits 350 ms.
        layer.schedule(true);
        settleEvents();
    }
    void setDocument(AnnotationDocument document) {
        host.currentDocument = std::move(document);
        layer.schedule(false);
        settleEvents();
    }
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        settleEvents();
    }
    void answer(FakeLiveTextAnalyzer::Result result) {
        analyzer->answer(std::move(result));
        settleEvents();
    }
    /// Picks the tool and applies `layout` as its analysis.
    void analysed(const TextLayout& layout = twoLineLayout()) {
        pick(EditorTool::recognizeText);
        answer(layout);
        // A failed assertion leaves only this helper, not the calling test, which then carries on.
        ASSERT_TRUE(layer.hasCurrentAnalysis());
    }
    std::size_t calls() const { return analyzer->calls.size(); }
};

/// A document with one new rectangle (a new identifier each time).
AnnotationDocument withRectangle(double x) {
    return documentWith({annotation(rectangle(Rect(x, 200, 30, 20)))}, {400, 300});
}

TEST(LiveTextScheduling, PickingTheToolReadsAtOnceAndOtherToolsNeverRead) {
    Layer l;
    l.layer.schedule(false);
    l.advance(1s);
    EXPECT_EQ(l.calls(), 0u);
    EXPECT_FALSE(l.layer.isShown());

    l.pick(EditorTool::recognizeText);
    EXPECT_TRUE(l.layer.isShown());
    ASSERT_EQ(l.calls(), 1u); // no wait
    // An equal cache key shows that the analyser got the canvas's own image data, not a converted
    // or copied image.
    EXPECT_EQ(l.analyzer->calls[0].image.cacheKey(), l.host.currentImage.cacheKey());
    EXPECT_EQ(l.analyzer->calls[0].document, *l.host.currentDocument);
    const int before = l.changes;
    l.answer(twoLineLayout());
    EXPECT_TRUE(l.layer.hasCurrentAnalysis());
    EXPECT_GT(l.changes, before);
    EXPECT_FALSE(l.layer.isAnalysing());

    // Another tool and back, nothing changed: shown again, not read again.
    l.pick(EditorTool::arrow);
    EXPECT_FALSE(l.layer.isShown());
    l.pick(EditorTool::recognizeText);
    EXPECT_TRUE(l.layer.isShown());
    EXPECT_EQ(l.calls(), 1u);

    // An annotation moved with another tool is read only when the tool comes back, at once.
    l.pick(EditorTool::select);
    const AnnotationDocument moved = withRectangle(20);
    l.setDocument(moved);
    // Far longer than the 350 ms delay, so a reading wrongly scheduled under the other tool would
    // show up here.
    l.advance(2s);
    EXPECT_EQ(l.calls(), 1u);
    l.pick(EditorTool::recognizeText);
    ASSERT_EQ(l.calls(), 2u);
    EXPECT_EQ(l.analyzer->calls[1].document, moved);
}

TEST(LiveTextScheduling, TwoChangesInQuickSuccessionAreReadOnceAfterTheSecondHasSettled) {
    Layer l;
    l.analysed();
    l.setDocument(withRectangle(10));
    l.advance(200ms);
    const AnnotationDocument second = withRectangle(40);
    l.setDocument(second);
    // This reaches 549 ms after the first change but only 349 ms after the second. A first wait
    // left running would have started a reading at 350 ms.
    l.advance(349ms);
    EXPECT_EQ(l.calls(), 1u);
    l.advance(1ms);
    ASSERT_TRUE(runUntil([&] { return l.calls() == 2u; }));
    EXPECT_EQ(l.analyzer->calls[1].document, second);
    // No wait of the first change is left behind to start a third reading.
    EXPECT_EQ(l.clock.sleeping(), 0u);
    l.advance(1s);
    EXPECT_EQ(l.calls(), 2u);
}

TEST(LiveTextScheduling, AReadingForAToolNoLongerActiveIsNeverApplied) {
    Layer l;
    l.pick(EditorTool::recognizeText);
    ASSERT_EQ(l.calls(), 1u);
    l.pick(EditorTool::rectangle);
    EXPECT_TRUE(l.analyzer->calls[0].stop.stop_requested());
    // The fake answers with a full layout although stop was requested, so the layer itself has to
    // discard it.
    l.answer(twoLineLayout());
    EXPECT_FALSE(l.layer.isAnalysing());
    EXPECT_TRUE(l.layer.layout().isEmpty());
    l.pick(EditorTool::recognizeText);
    // The discarded result does not count as an analysis of this state, so picking the tool again
    // reads afresh.
    EXPECT_EQ(l.calls(), 2u);
}

TEST(LiveTextScheduling, AFailureIsLoggedOnceAndKeepsThePreviousAnalysisACancellationLogsNothing) {
    Layer l;
    // Copied before the host's document is replaced, to bring back exactly the analysed state at
    // the end.
    const AnnotationDocument original = *l.host.currentDocument;
    l.analysed(oneLineLayout("Kept words"));
    LogCapture log;
    l.setDocument(withRectangle(10));
    l.advance(350ms);
    ASSERT_EQ(l.calls(), 2u);
    l.answer(unexpected(TextRecognitionError::failed("contextCreationFailed")));
    EXPECT_EQ(log.messages("app"), std::vector<std::string>{"Live Text analysis failed: contextCreationFailed"});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, QtCriticalMsg);
    ASSERT_EQ(l.layer.layout().lines().size(), 1u);
    EXPECT_EQ(l.layer.layout().lines()[0].text, "Kept words");
    // The image is unchanged, so the older text can still be selected although the document has
    // moved on.
    EXPECT_TRUE(l.layer.pointerPress({12, 20}, 2));
    EXPECT_EQ(l.layer.selectedText(), "Kept");

    l.setDocument(withRectangle(30));
    l.advance(350ms);
    ASSERT_EQ(l.calls(), 3u);
    l.answer(unexpected(TextRecognitionError::cancelled()));
    EXPECT_EQ(log.lines().size(), 1u);

    // The failures left the analysed state as it was: the first document needs no reading.
    l.setDocument(original);
    l.advance(1s);
    EXPECT_EQ(l.calls(), 3u);
    EXPECT_TRUE(l.layer.hasCurrentAnalysis());
}

TEST(LiveTextScheduling, ComingBackToTheAnalysedStateStopsTheReadingOfAnother) {
    Layer l;
    const AnnotationDocument original = *l.host.currentDocument;
    l.analysed(oneLineLayout("first state"));
    l.setDocument(withRectangle(10));
    l.advance(350ms);
    ASSERT_EQ(l.calls(), 2u);
    // An undo brings back what was read: the reading of the other state must not land.
    l.setDocument(original);
    EXPECT_TRUE(l.analyzer->calls[1].stop.stop_requested());
    // The stopped reading still delivers a layout, which must not replace the one for the restored
    // document.
    l.answer(oneLineLayout("other state"));
    EXPECT_EQ(l.layer.layout().lines()[0].text, "first state");
    EXPECT_TRUE(l.layer.hasCurrentAnalysis());
}

TEST(LiveTextScheduling, AnAnalysisIsOfferedOnlyOverTheImageItWasMadeFor) {
    Layer l;
    l.analysed();
    ASSERT_TRUE(l.layer.pointerPress({12, 20}, 2));
    EXPECT_EQ(l.layer.selectedText(), "Hello");
    // Another image object with the same pixels: until it is read, no text is offered.
    l.host.currentImage = l.host.currentImage.copy();
    l.layer.schedule(false);
    // Checked without processing events: the old text must be withdrawn within the schedule call,
    // before the new reading even starts.
    EXPECT_EQ(l.layer.selectedText(), "");
    EXPECT_FALSE(l.layer.hasActiveTextSelection());
    EXPECT_TRUE(l.layer.highlight().empty());
    EXPECT_FALSE(l.layer.pointerPress({12, 20}, 1));
    l.advance(350ms);
    ASSERT_EQ(l.calls(), 2u);
    l.answer(twoLineLayout());
    EXPECT_TRUE(l.layer.pointerPress({12, 20}, 2));
    EXPECT_EQ(l.layer.selectedText(), "Hello");
}

TEST(LiveTextCrop, BoxesOfACroppedRenderSitOnTheImagePixelsTheyCameFrom) {
    Layer l;
    // The crop starts at (100, 50), so a box the analyser reports at (10, 10) belongs at (110, 60)
    // on the full image.
    l.host.currentDocument = AnnotationDocument(Size{400, 300}, Rect(100, 50, 200, 150));
    TextLayout rendered;
    rendered.lines = {TextLayoutLine{"W", QRectF(10, 10, 40, 12), {QRectF(10, 10, 40, 12)}}};
    l.analysed(rendered);
    EXPECT_FALSE(l.layer.pointerPress({10, 10}, 1));
    ASSERT_TRUE(l.layer.pointerPress({110, 60}, 1));
    // The box spans x 110 to 150, so this point at its lower right corner lies in the right half
    // and takes the whole character.
    l.layer.pointerMove({150, 72});
    l.layer.pointerRelease();
    EXPECT_EQ(l.layer.selectedText(), "W");
    EXPECT_EQ(l.layer.highlight(), std::vector<QRectF>{QRectF(110, 60, 40, 12)});

    // The crop moves and the new reading fails: the old boxes stay on their glyphs.
    l.setDocument(AnnotationDocument(Size{400, 300}, Rect(0, 0, 300, 200)));
    l.advance(350ms);
    l.answer(unexpected(TextRecognitionError::failed("imageCreationFailed")));
    ASSERT_TRUE(l.layer.pointerPress({110, 60}, 1));
    l.layer.pointerMove({150, 72});
    EXPECT_EQ(l.layer.highlight(), std::vector<QRectF>{QRectF(110, 60, 40, 12)});
}

TEST(LiveTextSelection, PressDragAndDoubleClickSelectAndAFarPressTakesNothing) {
    Layer l;
    l.analysed();
    const int before = l.changes;
    ASSERT_TRUE(l.layer.pointerPress({92, 20}, 1));
    // A single press is accepted but only sets an empty anchor; text is selected once the pointer
    // moves.
    EXPECT_FALSE(l.layer.hasActiveTextSelection());
    l.layer.pointerMove({92, 60});
    l.layer.pointerRelease();
    EXPECT_TRUE(l.layer.hasActiveTextSelection());
    EXPECT_EQ(l.layer.selectedText(), "ave world\nsecond l");
    EXPECT_GT(l.changes, before);
    // Moves after the release change nothing.
    l.layer.pointerMove({12, 20});
    EXPECT_EQ(l.layer.selectedText(), "ave world\nsecond l");

    // 180 px below the last line the press is declined, and the existing selection is left alone.
    EXPECT_FALSE(l.layer.pointerPress({92, 250}, 1));
    EXPECT_EQ(l.layer.selectedText(), "ave world\nsecond l"); // the canvas resets it
    l.layer.resetSelection();
    EXPECT_EQ(l.layer.selectedText(), "");

    ASSERT_TRUE(l.layer.pointerPress({152, 20}, 2));
    EXPECT_EQ(l.layer.selectedText(), "world");

    // Leaving the tool drops the selection.
    l.pick(EditorTool::arrow);
    l.pick(EditorTool::recognizeText);
    EXPECT_EQ(l.layer.selectedText(), "");
}

TEST(LiveTextTearDown, DuringTheWaitOrTheReadingNothingIsAppliedAndTheAnalysisEnds) {
    Layer l;
    l.analysed(oneLineLayout("before"));
    l.setDocument(withRectangle(10));
    // Still in the settling delay: the layer already counts as analysing, though the analyser has
    // not been called a second time.
    EXPECT_EQ(l.clock.sleeping(), 1u);
    EXPECT_TRUE(l.layer.isAnalysing());
    l.layer.tearDown();
    EXPECT_FALSE(l.layer.isShown());
    ASSERT_TRUE(runUntil([&] { return !l.layer.isAnalysing(); }));
    // The wait is ended by the teardown itself, without the clock moving.
    EXPECT_EQ(l.clock.sleeping(), 0u);
    l.advance(1s);
    EXPECT_EQ(l.calls(), 1u);

    // Teardown is not final: the tool is still active and the document still unread, so scheduling
    // again starts a new wait and then a reading.
    l.layer.schedule(false);
    l.advance(350ms);
    ASSERT_EQ(l.calls(), 2u);
    l.layer.tearDown();
    EXPECT_TRUE(l.analyzer->calls[1].stop.stop_requested());
    // A stop request does not end a running reading. The layer stays busy until the analyser
    // answers, and then drops the result.
    EXPECT_TRUE(l.layer.isAnalysing());
    l.answer(oneLineLayout("after"));
    ASSERT_TRUE(runUntil([&] { return !l.layer.isAnalysing(); }));
    EXPECT_EQ(l.layer.layout().lines()[0].text, "before");
    EXPECT_FALSE(l.layer.hasCurrentAnalysis());
}

} // namespace
} // namespace tavrelo::test
