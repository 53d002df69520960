/*
 * Keeps the canvas view in step with the editor model and decides when its zoom changes. Model
 * signals lead to refresh(), which pushes image, document, selection and tool into the view and
 * queues applyZoom() when the image is new or the request's serial has moved on. A fit that finds
 * no scale sets `fitPending_`, and the view's layoutChanged then queues retryFit(). reset() clears
 * the remembered image and serial, so the next refresh with an image fits again.
 */
#include "Editor/Canvas/AnnotationCanvas.h"

#include "Editor/Canvas/AnnotationCanvasView.h"
#include "Editor/Canvas/LiveTextAnalyzer.h"
#include "Editor/Canvas/LiveTextLayer.h"
#include "Editor/Canvas/LiveTextOverlay.h"
#include "Editor/Canvas/ZoomMath.h"
#include "Foundation/Paths.h"
#include "UI/Formatters.h"

#include <QVBoxLayout>

namespace tavrelo::app {

AnnotationCanvas::AnnotationCanvas(EditorModel& model, CanvasActions actions, QWidget* parent)
    : QWidget(parent), model_(&model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new AnnotationCanvasView(this);
    layout->addWidget(view_);
    interaction_ = new CanvasInteraction(model, std::move(actions), this);
    view_->setInteraction(interaction_);
    setFocusProxy(view_);

    for (auto signal : {&EditorModel::selectedIDChanged, &EditorModel::selectedAnnotationIDChanged,
                        &EditorModel::toolChanged, &EditorModel::zoomRequestChanged})
        connect(&model, signal, this, &AnnotationCanvas::refresh);
    for (auto signal : {&EditorModel::sessionChanged, &EditorModel::imageChanged, &EditorModel::loadStateChanged})
        connect(&model, signal, this, &AnnotationCanvas::refresh);
    // Wheel and pinch zooms change the view directly, so the editor hears of them here, once the
    // gesture has ended.
    connect(view_, &AnnotationCanvasView::liveZoomEnded, this,
            [this](double m) { interaction_->actions().reportZoom(m); });
    // Queued because the view emits this from inside its resize and show events. Several may queue
    // up; the first that fits clears the flag and the rest do nothing.
    connect(view_, &AnnotationCanvasView::layoutChanged, this, [this] {
        if (fitPending_) QMetaObject::invokeMethod(this, &AnnotationCanvas::retryFit, Qt::QueuedConnection);
    });
    // The model may already hold an image, for which no signal will come.
    refresh();
}

AnnotationCanvas::~AnnotationCanvas() {
    // The view is a child widget and is deleted only after this body, by the QWidget destructor,
    // so it can still be asked for its layer.
    if (LiveTextLayer* layer = view_->layer()) layer->tearDown();
}

void AnnotationCanvas::setLayer(LiveTextLayer* layer) {
    view_->setLayer(layer);
}

LiveTextOverlay* AnnotationCanvas::enableLiveText(std::shared_ptr<LiveTextAnalyzer> analyzer, Sleeper& sleeper,
                                                  bool supported) {
    if (!supported) return nullptr;
    auto* overlay = new LiveTextOverlay(*view_, std::move(analyzer), sleeper, this);
    overlay_ = overlay;
    connect(overlay, &LiveTextOverlay::changed, this, [this] {
        describe();
        view_->viewport()->update();
    });
    setLayer(overlay);
    // The tool may be the recognise-text tool already.
    overlay->schedule(true);
    return overlay;
}

void AnnotationCanvas::refresh() {
    if (!model_) return;
    const QImage image = model_->currentImage();
    const bool tabChanged = model_->selectedID() != shownTab_;
    // Copies of a QImage share its cache key, so this detects another image without comparing
    // pixels.
    const bool imageChanged = image.cacheKey() != view_->image().cacheKey();
    // A drag belongs to the tab and image it started on.
    if ((tabChanged || imageChanged) && interaction_->isDragging()) interaction_->abandonDrag();
    shownTab_ = model_->selectedID();
    if (imageChanged) view_->setImage(image);
    const AnnotationSession* session = model_->currentSession();
    view_->setDocument(session ? std::optional(session->document()) : std::nullopt);
    view_->setSelectedAnnotationID(model_->selectedAnnotationID());
    describe();
    // After a reset the view may still have the model's tool; the flag gets the layer scheduled
    // all the same.
    if (view_->tool() != model_->tool() || layerNeedsSchedule_) {
        view_->setTool(model_->tool());
        layerNeedsSchedule_ = false;
        if (LiveTextLayer* layer = view_->layer()) layer->schedule(true);
    }

    // Leaving before the serial is recorded keeps the request unapplied until there is an image to
    // zoom.
    if (image.isNull()) return;
    const EditorModel::ZoomRequest request = model_->zoomRequest();
    EditorModel::ZoomKind kind = EditorModel::ZoomKind::fit;
    // A new image fits whatever the request says. With image A and serial 4 applied, a zoomIn with
    // serial 5 zooms in; if image B arrives together with serial 5, it fits and that zoomIn is
    // used up.
    if (lastImage_ == image.cacheKey()) {
        if (request.serial == lastZoomSerial_) return;
        kind = request.kind;
    }
    lastImage_ = image.cacheKey();
    lastZoomSerial_ = request.serial;
    // After the refresh, when the layout of this pass has happened.
    QMetaObject::invokeMethod(
        this, [this, kind] { applyZoom(kind); }, Qt::QueuedConnection);
}

QString AnnotationCanvas::description(const QString& name, Size size, std::size_t annotations, bool liveText) {
    QString text = name + QStringLiteral(", ") + Formatters::pixelSize(size.width, size.height) + QStringLiteral(", ") +
                   (annotations == 1 ? tr("1 annotation") : tr("%1 annotations").arg(annotations));
    if (liveText) text += QStringLiteral(". ") + tr("Text in the image");
    return text;
}

void AnnotationCanvas::describe() {
    const EditorTab* tab = model_ ? model_->selectedTab() : nullptr;
    const AnnotationSession* session = model_ ? model_->currentSession() : nullptr;
    QString text;
    // Without a tab or session the text stays empty, which clears the description of the previous
    // capture.
    if (tab && session) {
        const std::string fileName = paths::lastComponent(tab->record.original().path());
        text = description(QString::fromStdString(paths::splitExtension(fileName).first),
                           session->document().imagePixelSize, (*session->document().annotations).size(),
                           overlay_ && overlay_->isShown());
    }
    // Setting the same text again would tell a screen reader of a change.
    if (view_->accessibleDescription() != text) view_->setAccessibleDescription(text);
}

void AnnotationCanvas::reset() {
    // Both values are cleared so that even the same image with the same serial counts as new in
    // the next refresh.
    lastZoomSerial_ = -1;
    lastImage_.reset();
    fitPending_ = false;
    interaction_->abandonDrag();
    if (LiveTextLayer* layer = view_->layer()) layer->tearDown();
    layerNeedsSchedule_ = true;
}

void AnnotationCanvas::releaseCaches() {
    // Comes first, so the drag is dropped and the layer torn down before the view lets its image
    // go. The next refresh then sees a different cache key and sets the image again.
    reset();
    if (LiveTextLayer* layer = view_->layer()) layer->release();
    view_->releaseCaches();
}

void AnnotationCanvas::applyZoom(EditorModel::ZoomKind kind) {
    // A new request replaces a fit still waiting for layout.
    fitPending_ = false;
    const double m = view_->magnification();
    switch (kind) {
    case EditorModel::ZoomKind::actualSize: view_->setMagnification(1); break;
    case EditorModel::ZoomKind::zoomIn: view_->setMagnification(ZoomMath::zoomedIn(m)); break;
    case EditorModel::ZoomKind::zoomOut: view_->setMagnification(ZoomMath::zoomedOut(m)); break;
    case EditorModel::ZoomKind::fit: fitPending_ = !fitNow(); break;
    }
    // Reports the magnification read back from the view, since setMagnification() clamps what it
    // is given.
    interaction_->actions().reportZoom(view_->magnification());
    view_->setFocus(Qt::OtherFocusReason);
}

bool AnnotationCanvas::fitNow() {
    const QSize area = view_->fitArea();
    const QImage& image = view_->image();
    const std::optional<double> scale = ZoomMath::fitScale(area.width(), area.height(), image.width(), image.height());
    // No scale can be worked out for this area yet; the magnification stays as it was and the
    // caller keeps the fit pending.
    if (!scale) return false;
    view_->setMagnification(*scale);
    return true;
}

// Reports the zoom as applyZoom() does but leaves the focus alone, because a layout change may
// come while the user works elsewhere.
void AnnotationCanvas::retryFit() {
    if (!fitPending_ || !fitNow()) return;
    fitPending_ = false;
    interaction_->actions().reportZoom(view_->magnification());
}

} // namespace tavrelo::app
