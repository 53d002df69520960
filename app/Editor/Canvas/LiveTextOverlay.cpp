/*
 * Reads the capture in the background and turns presses and drags into a text selection over it.
 * schedule() decides from the host's state whether to hide, keep the applied analysis or start
 * analyse(), a detached coroutine that works on its own copies of image and document and comes
 * back through apply(). Each new run is preceded by stopAnalysis(), so an older one cannot apply
 * its result. anchor_ and selection_ hold positions in layout_, so they are cleared when it is
 * replaced.
 */
#include "Editor/Canvas/LiveTextOverlay.h"

#include "Async/Sleeper.h"
#include "Editing/AnnotationGeometry.h"
#include "Editor/Canvas/LiveTextAnalyzer.h"
#include "Editor/Canvas/LiveTextHost.h"
#include "Logging/Log.h"
#include "UI/Theme.h"

#include <QPainter>

namespace tavrelo::app {

namespace {

/// Counts an analysis as live from its start to its end, wherever it ends.
class LiveCount {
public:
    explicit LiveCount(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
    ~LiveCount() { --*count_; }
    // A copy would decrement the count twice for one increment.
    LiveCount(const LiveCount&) = delete;
    LiveCount& operator=(const LiveCount&) = delete;

private:
    std::shared_ptr<int> count_;
};

} // namespace

LiveTextOverlay::LiveTextOverlay(LiveTextHost& canvas, std::shared_ptr<LiveTextAnalyzer> analyzer, Sleeper& sleeper,
                                 QObject* parent)
    : QObject(parent), host_(canvas), analyzer_(std::move(analyzer)), sleeper_(sleeper) {}

LiveTextOverlay::~LiveTextOverlay() {
    stopAnalysis();
}

void LiveTextOverlay::stopAnalysis() {
    // Dropping the source afterwards loses nothing: the run's token keeps the shared stop state
    // alive and still sees the request.
    if (running_) running_->request_stop();
    running_.reset();
}

void LiveTextOverlay::schedule(bool immediately) {
    const QImage& image = host_.image();
    const std::optional<AnnotationDocument>& document = host_.document();
    if (host_.tool() != EditorTool::recognizeText || image.isNull() || !document) {
        // Hiding leaves analysed_ and layout_ in place, so returning to the same state needs no
        // new read.
        stopAnalysis();
        if (shown_) {
            resetSelection();
            shown_ = false;
            Q_EMIT changed();
        }
        return;
    }
    if (!shown_) {
        shown_ = true;
        Q_EMIT changed();
    }
    // Any analysis still running is for another state than the one shown now.
    stopAnalysis();
    if (hasCurrentAnalysis()) return;
    // A stop source cannot be rearmed once stopped, so each run gets a fresh one.
    running_.emplace();
    (void)analyse(this, analyzer_, sleeper_, live_, image, *document, immediately, running_->get_token());
}

// Static, with the layer held by a QPointer, because the layer may be destroyed while this is
// suspended. The by-value parameters live in the coroutine frame after schedule() returns; the
// sleeper is a reference and must outlive a waiting run.
QCoro::Task<void> LiveTextOverlay::analyse(QPointer<LiveTextOverlay> self, std::shared_ptr<LiveTextAnalyzer> analyzer,
                                           Sleeper& sleeper, std::shared_ptr<int> live, QImage image,
                                           AnnotationDocument document, bool immediately, std::stop_token stop) {
    const LiveCount counted(std::move(live));
    if (!immediately) {
        const bool slept = co_await sleeper.sleep(settleTime, stop);
        if (!slept) co_return;
    }
    // Catches a stop requested after the pause ended but before this resumed, sparing a needless
    // read.
    if (stop.stop_requested()) co_return;
    auto result = co_await analyzer->analyze(image, document, stop);
    // A stop that arrives once the read has finished must still discard the result, as it
    // describes a state no longer shown.
    if (!self || stop.stop_requested()) co_return;
    if (!result) {
        // The reason names what failed, never what was read.
        if (result.error().kind() != TextRecognitionError::Kind::cancelled)
            qCCritical(Log::app(), "Live Text analysis failed: %s", result.error().reason().c_str());
        // analysed_ still names the earlier state, so the next schedule() tries again unless the
        // host is back in that state.
        co_return;
    }
    self->apply(*result, image, document);
}

void LiveTextOverlay::apply(const TextLayout& layout, const QImage& image, const AnnotationDocument& document) {
    // The render shows only the crop: its pixels begin at the crop's origin.
    const Rect visible = visibleRect(Size{double(image.width()), double(image.height())}, document.crop);
    // With visible starting at (100, 50), a box at (10, 5) moves to (110, 55).
    layout_ = LiveTextLayout::fromRecognised(layout, QPointF(visible.x, visible.y));
    anchor_.reset();
    selection_.reset();
    // Copies of a QImage share the cache key until one is altered, so the run's copy still matches
    // the host's image.
    analysed_ = Analysed{image.cacheKey(), document};
    running_.reset();
    Q_EMIT changed();
}

bool LiveTextOverlay::hasCurrentAnalysis() const {
    return analysed_ && analysed_->imageKey == host_.image().cacheKey() && host_.document() &&
           analysed_->document == *host_.document();
}

// Looser than hasCurrentAnalysis(): after a document change the old lines stay selectable until
// the new analysis is applied.
bool LiveTextOverlay::offered() const {
    return shown_ && analysed_ && analysed_->imageKey == host_.image().cacheKey();
}

bool LiveTextOverlay::pointerPress(Point p, int clickCount) {
    if (!offered()) return false;
    // A single press anchors an empty range, which counts as no selection until pointerMove()
    // extends it.
    const std::optional<TextRange> anchor = clickCount >= 2 ? layout_.wordAt(p) : [&]() -> std::optional<TextRange> {
        const std::optional<TextPosition> at = layout_.positionAt(p);
        if (!at) return std::nullopt;
        return TextRange{*at, *at};
    }();
    if (!anchor) return false;
    anchor_ = anchor;
    selection_ = anchor;
    Q_EMIT changed();
    return true;
}

void LiveTextOverlay::pointerMove(Point p) {
    // The image can change in mid-drag, so the offer is checked again on each move.
    if (!anchor_ || !offered()) return;
    const std::optional<TextPosition> at = layout_.nearestPosition(p);
    if (!at) return;
    const TextRange next = LiveTextLayout::extended(*anchor_, *at);
    if (selection_ == next) return;
    selection_ = next;
    Q_EMIT changed();
}

void LiveTextOverlay::pointerRelease() {
    // Only the anchor goes; the selection stays for copying.
    anchor_.reset();
}

void LiveTextOverlay::resetSelection() {
    anchor_.reset();
    if (!selection_) return;
    selection_.reset();
    Q_EMIT changed();
}

bool LiveTextOverlay::hasActiveTextSelection() const {
    return offered() && selection_ && !selection_->isEmpty();
}

QString LiveTextOverlay::selectedText() const {
    if (!hasActiveTextSelection()) return {};
    return layout_.text(*selection_);
}

std::vector<QRectF> LiveTextOverlay::highlight() const {
    if (!hasActiveTextSelection()) return {};
    return layout_.highlight(*selection_);
}

void LiveTextOverlay::tearDown() {
    stopAnalysis();
    anchor_.reset();
    selection_.reset();
    shown_ = false;
    Q_EMIT changed();
}

void LiveTextOverlay::release() {
    // The stop must come first, so that no run can apply and fill analysed_ again after it is
    // cleared.
    tearDown();
    analysed_.reset();
    layout_ = LiveTextLayout();
}

void LiveTextOverlay::paint(QPainter& painter, double) {
    // Empty unless the analysis is offered, so a selection made over another image object is not
    // drawn.
    const std::vector<QRectF> rects = highlight();
    if (rects.empty()) return;
    QColor fill = Theme::accent();
    fill.setAlphaF(0.3f);
    for (const QRectF& r : rects) painter.fillRect(r, fill);
}

} // namespace tavrelo::app
