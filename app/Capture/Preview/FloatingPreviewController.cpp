/*
 * Shows each new capture in a floating panel and keeps the panels stacked as they come and go.
 * show() queues the decoding, and its continuation calls present(), which builds the panel and
 * wires its signals. Closing goes through closeNow(), which moves the panel from panels_ to
 * leaving_ and lays out the rest again. A panel is in one list at a time, and the order of
 * panels_, oldest first, decides its place in the stack.
 */
#include "Capture/Preview/FloatingPreviewController.h"

#include "Capture/OrderedPoolWork.h"
#include "Capture/Preview/PreviewLayout.h"
#include "Capture/Preview/PreviewPanel.h"
#include "Models/CaptureRecord.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace tavrelo::app {
namespace {

// The choice is made on plain rectangles, and `frames` keeps the order of `screens`, so the chosen
// index leads back to the screen. Null when none is chosen.
QScreen* screenUnderPointer() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<QRect> frames;
    frames.reserve(screens.size());
    for (const QScreen* screen : screens) frames.push_back(screen->geometry());
    std::optional<std::size_t> primary;
    if (QScreen* p = QGuiApplication::primaryScreen()) primary = static_cast<std::size_t>(screens.indexOf(p));
    const auto chosen = PreviewLayout::chooseScreen(frames, QCursor::pos(), primary);
    return chosen ? screens.at(static_cast<qsizetype>(*chosen)) : nullptr;
}

} // namespace

FloatingPreviewController::FloatingPreviewController(std::function<void(Uuid)> onEdit, FloatingPreviewServices services,
                                                     QObject* parent)
    : QObject(parent), onEdit_(std::move(onEdit)), services_(std::move(services)),
      thumbnails_(std::make_unique<OrderedPoolWork<std::optional<QImage>>>(services_.pool)) {
    Q_ASSERT(services_.thumbnail && services_.copyToClipboard && services_.clock);
}

FloatingPreviewController::~FloatingPreviewController() {
    // First, so no thumbnail finishing now can add a panel.
    thumbnails_.reset();
    // The controller deletes the panels in both lists. A fading panel that is already gone reads
    // as null, and deleting null does nothing.
    for (PreviewPanel* panel : panels_) delete panel;
    for (const QPointer<PreviewPanel>& panel : leaving_) delete panel.data();
}

std::size_t FloatingPreviewController::pendingThumbnails() const {
    return thumbnails_->pending();
}

bool FloatingPreviewController::reducesMotion() const {
    // An unset function means full motion, which is why the constructor does not assert it. It is
    // asked at each show and close, so a changed setting takes effect from the next one.
    return services_.reducesMotion && services_.reducesMotion();
}

void FloatingPreviewController::show(const CaptureRecord& record, const std::string& imagePath) {
    const Uuid id = record.id();
    const QString path = QString::fromStdString(imagePath);
    // The job holds copies and not `this`, as it runs on another thread. The continuation may use
    // `this` because the destructor drops the queue before anything else.
    thumbnails_->run(
        [thumbnail = services_.thumbnail, imagePath] { return thumbnail(imagePath, PreviewLayout::thumbnailPixels); },
        [this, id, path](std::optional<QImage> image) {
            if (image && !image->isNull()) present(id, path, *image);
        });
}

void FloatingPreviewController::present(Uuid id, const QString& imagePath, const QImage& thumbnail) {
    QScreen* screen = screenUnderPointer();
    if (!screen) return;
    auto* panel = new PreviewPanel(thumbnail, imagePath, services_.timing, *services_.clock);
    // The handlers and timers below can fire after the panel is deleted, so they hold this guarded
    // pointer and not the raw one.
    const QPointer<PreviewPanel> weak(panel);
    connect(panel, &PreviewPanel::editRequested, this, [this, weak, id] {
        // Gone from the screen first, then the editor opens over where it was.
        QTimer::singleShot(0, this, [this, weak, id] {
            // Does nothing if the panel has closed meanwhile, but the editor still opens, so an
            // Edit click just before the time runs out is not lost.
            closeNow(weak.data());
            onEdit_(id);
        });
    });
    connect(panel, &PreviewPanel::copyRequested, this, [this, weak, imagePath] {
        (void)services_.copyToClipboard(imagePath);
        closeAfter(weak.data(), services_.timing.copyCloseDelay);
    });
    connect(panel, &PreviewPanel::closeRequested, this,
            [this, weak] { closeAfter(weak.data(), std::chrono::milliseconds(0)); });

    // Added before layout() so that the new panel has its place in the stack before it is shown.
    panels_.push_back(panel);
    layout(screen, false);
    panel->present(reducesMotion());
    // The time and the callback are set before the countdown starts, so it cannot run out without
    // them.
    panel->setRemaining(services_.timing.autoHide);
    panel->setOnTimeout([this, weak] { closeAfter(weak.data(), std::chrono::milliseconds(0)); });
    panel->startCountdown();
    // The older ones have moved up at once; only the oldest fades away.
    if (panels_.size() > static_cast<std::size_t>(PreviewLayout::maximumPanels))
        closeAfter(panels_.front(), std::chrono::milliseconds(0));
}

void FloatingPreviewController::closeAfter(PreviewPanel* panel, std::chrono::milliseconds delay) {
    // Even a delay of zero waits for the event loop, so a panel is not dismissed from inside its
    // own signal. With the controller as context, the timer does not fire after its destruction.
    QTimer::singleShot(delay, this, [this, weak = QPointer<PreviewPanel>(panel)] { closeNow(weak.data()); });
}

void FloatingPreviewController::closeNow(PreviewPanel* panel) {
    // The search compares addresses only, so the panel is not touched until it is known to be in
    // the list. A panel already closing is no longer there, which makes a second close harmless.
    const auto found = std::find(panels_.begin(), panels_.end(), panel);
    if (!panel || found == panels_.end()) return;
    panels_.erase(found);
    // Panels that have finished fading read as null and are dropped here, so the list does not
    // grow with each capture.
    std::erase_if(leaving_, [](const QPointer<PreviewPanel>& p) { return p.isNull(); });
    leaving_.emplace_back(panel);
    panel->dismiss(reducesMotion());
    // The stack stays on the screen of the newest panel left, even if the pointer has moved to
    // another screen.
    QScreen* screen = panels_.empty() ? nullptr : panels_.back()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) layout(screen, true);
}

void FloatingPreviewController::layout(QScreen* screen, bool animated) {
    if (panels_.empty()) return;
    std::vector<int> heights;
    heights.reserve(panels_.size());
    for (const PreviewPanel* panel : panels_) heights.push_back(panel->height());
    // Index i means the same panel in `heights`, `origins` and panels_. The available geometry
    // leaves out the space that desktop bars reserve.
    const std::vector<QPoint> origins = PreviewLayout::stackOrigins(screen->availableGeometry(), heights);
    for (std::size_t i = 0; i < panels_.size(); ++i) panels_[i]->moveTo(origins[i], animated);
}

} // namespace tavrelo::app
