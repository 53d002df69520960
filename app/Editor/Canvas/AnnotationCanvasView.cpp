/*
 * Paints the image with its annotations and overlays, and turns pointer, key, wheel and gesture
 * events into calls on the interaction or into zooming. Everything hangs on the magnification `m_`
 * and the scroll bars: imageOrigin() combines them for painting, and imagePoint() inverts that for
 * input. paintEvent() takes one of three routes: direct drawing, cached pictures below and above
 * the annotation being dragged, or, for long lists, a picture drawn in the thread pool. Each route
 * leaves the painter in image coordinates, clipped to the image, as the overlays and the live-text
 * layer expect.
 */
#include "Editor/Canvas/AnnotationCanvasView.h"

#include "Editing/AnnotationGeometry.h"
#include "Editor/Canvas/CanvasGeometry.h"
#include "Editor/Canvas/CanvasInteraction.h"
#include "Editor/Canvas/CanvasShadow.h"
#include "Editor/Canvas/LiveTextLayer.h"
#include "Editor/Canvas/ZoomMath.h"
#include "Async/ThreadPool.h"
#include "Foundation/Overloaded.h"
#include "Rendering/AnnotationRenderer.h"
#include "UI/Accessibility.h"
#include "UI/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tavrelo::app {

namespace {

QRectF toQt(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

/// A pen of `screenWidth` viewport pixels at magnification m; dashes are
/// given in viewport pixels too (Qt counts them in pen widths).
QPen overlayPen(const QColor& color, double screenWidth, double m, std::initializer_list<double> screenDashes) {
    // The painter is scaled by m, so dividing by m keeps the width constant on screen. For width
    // 1.5, dashes {6, 4} and m = 2 the pen is 0.75 image pixels wide and the first dash 4 pen
    // widths: 4 * 0.75 * 2 = 6 viewport pixels.
    QPen pen(color, screenWidth / m);
    pen.setJoinStyle(Qt::MiterJoin);
    if (screenDashes.size() > 0) {
        // Square caps would lengthen every dash by the pen's width.
        pen.setCapStyle(Qt::FlatCap);
        QList<qreal> pattern;
        for (double d : screenDashes) pattern.push_back(d / screenWidth);
        pen.setDashPattern(pattern);
        pen.setDashOffset(0);
    }
    return pen;
}

/// Whether two lists hold equal annotations everywhere but at `skipped`. Copies
/// of an unchanged annotation share their texts' bytes and their strokes'
/// points, so this costs little even for a long list.
bool sameExcept(const std::vector<Annotation>& a, const std::vector<Annotation>& b,
                std::optional<std::size_t> skipped) {
    if (&a == &b) return true;
    if (a.size() != b.size()) return false;
    // An empty `skipped` equals no index, so every annotation is compared; an index equal to the
    // list's size has the same effect.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (i != skipped && !(a[i] == b[i])) return false;
    return true;
}

} // namespace

AnnotationCanvasView::AnnotationCanvasView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Before anything asks for the interface: Qt keeps the first one made.
    Accessibility::setRole(staticMetaObject, QAccessible::Canvas);
    setAccessibleName(tr("Screenshot canvas"));
    viewport()->setAutoFillBackground(false);
    // Qt no longer clears the viewport before a paint, so every route through paintEvent() must
    // cover all of it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Each wheel step restarts the timer, so liveZoomEnded comes once, after the steps have
    // stopped.
    wheelQuiet_.setSingleShot(true);
    wheelQuiet_.setInterval(defaultWheelQuietTime);
    connect(&wheelQuiet_, &QTimer::timeout, this, [this] { Q_EMIT liveZoomEnded(m_); });
    updateCursor();
}

AnnotationCanvasView::~AnnotationCanvasView() {
    stopBackgroundPicture();
}

void AnnotationCanvasView::setImage(const QImage& image) {
    // Two null images count as the same one, so clearing an empty canvas does not schedule the
    // layer.
    const bool another = image.cacheKey() != image_.cacheKey() && !(image.isNull() && image_.isNull());
    image_ = image;
    // Only the scaled copy is dropped here. The gesture and background pictures carry the image's
    // key and are checked against it when painting.
    if (scaled_.key != image_.cacheKey()) scaled_ = {};
    updateScrollBars();
    viewport()->update();
    if (another && layer_) layer_->schedule(false);
}

void AnnotationCanvasView::setDocument(std::optional<AnnotationDocument> document) {
    // Compared before the move below replaces the old document.
    const bool changed = document != document_;
    document_ = std::move(document);
    viewport()->update();
    if (changed && layer_) layer_->schedule(false);
}

void AnnotationCanvasView::setSelectedAnnotationID(std::optional<Uuid> id) {
    selectedAnnotationID_ = std::move(id);
    viewport()->update();
    updateCursor();
}

void AnnotationCanvasView::setTool(EditorTool tool) {
    tool_ = tool;
    viewport()->update();
    updateCursor();
}

void AnnotationCanvasView::setInteraction(CanvasInteraction* interaction) {
    interaction_ = interaction;
    if (interaction_) interaction_->setOverlayChanged([this] { viewport()->update(); });
}

void AnnotationCanvasView::setLayer(LiveTextLayer* layer) {
    layer_ = layer;
    // setInteraction() does not pass on a layer set earlier, so the interaction has to be set
    // before the layer.
    if (interaction_) interaction_->setLayer(layer);
    updateCursor();
}

Qt::CursorShape AnnotationCanvasView::cursorShape() const {
    switch (tool_) {
    case EditorTool::select: return Qt::ArrowCursor;
    case EditorTool::recognizeText: return layer_ && layer_->supported() ? Qt::IBeamCursor : Qt::CrossCursor;
    default: return Qt::CrossCursor;
    }
}

void AnnotationCanvasView::updateCursor() {
    viewport()->setCursor(cursorShape());
}

QSizeF AnnotationCanvasView::contentSize() const {
    // One pixel stands in for a null image, so the content never has an empty size; imagePoint()
    // clamps to the same size.
    const QSize pixels = image_.isNull() ? QSize(1, 1) : image_.size();
    return {pixels.width() * m_, pixels.height() * m_};
}

void AnnotationCanvasView::updateScrollBars() {
    const QSizeF content = contentSize();
    const QSize view = viewport()->size();
    // Rounded up so that the last fraction of a pixel can be scrolled into view. An image 1000
    // wide at m = 1.5 in a viewport 1200 wide gives the range 0 to 300; content that fits gives 0
    // to 0.
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content.width() - view.width()))));
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content.height() - view.height()))));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

// Where the image's top left corner lies in viewport pixels: the centring offset minus the scroll
// position, so it turns negative once the image is scrolled past the edge.
QPointF AnnotationCanvasView::imageOrigin() const {
    const QSizeF content = contentSize();
    const QSize view = viewport()->size();
    const qreal ratio = devicePixelRatioF();
    return {ZoomMath::centringOffset(view.width(), content.width(), ratio) - horizontalScrollBar()->value(),
            ZoomMath::centringOffset(view.height(), content.height(), ratio) - verticalScrollBar()->value()};
}

Point AnnotationCanvasView::imagePoint(QPointF position) const {
    // With a centring offset of 0, a scroll value of 120 and m = 2, the origin is -120 and
    // viewport x 0 is image x 60. The result is clamped, so a drag beyond the image stays on its
    // edge.
    const QPointF origin = imageOrigin();
    const Point p{(position.x() - origin.x()) / m_, (position.y() - origin.y()) / m_};
    return clampedTo(p, image_.isNull() ? Size{1, 1} : Size{double(image_.width()), double(image_.height())});
}

void AnnotationCanvasView::setMagnification(double m, std::optional<QPointF> anchor) {
    // The anchor is the viewport point whose image point should stay put; without one it is the
    // viewport's centre.
    const QPointF at = anchor.value_or(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
    const QPointF origin = imageOrigin();
    // Has to be read with the old magnification and scroll values, before anything below changes
    // them.
    const QPointF imageAt((at.x() - origin.x()) / m_, (at.y() - origin.y()) / m_);
    m_ = ZoomMath::clamped(m);
    // Comes before setValue(), which would otherwise be cut to the range of the old magnification.
    updateScrollBars();
    const QSizeF content = contentSize();
    const qreal ratio = devicePixelRatioF();
    const double offsetX = ZoomMath::centringOffset(viewport()->width(), content.width(), ratio);
    const double offsetY = ZoomMath::centringOffset(viewport()->height(), content.height(), ratio);
    // Solves imageOrigin() for the scroll value. Going from m = 1 to 2 with offsets and scroll at
    // 0 and the anchor at x 100, the value is 0 + 100 * 2 - 100 = 100, and image x 100 is again at
    // viewport x 100. Near the edges the bar's range limits this and the point moves.
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(offsetX + imageAt.x() * m_ - at.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(offsetY + imageAt.y() * m_ - at.y())));
    viewport()->update();
}

void AnnotationCanvasView::centreOn(Point p) {
    // At m = 2 in a viewport 800 wide, image x 500 asks for 1000 - 400 = 600. The bars limit the
    // value, so a point near an edge ends up off centre.
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(p.x * m_ - viewport()->width() / 2.0)));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(p.y * m_ - viewport()->height() / 2.0)));
}

void AnnotationCanvasView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    paintedFromGesture_ = false;
    if (image_.isNull()) {
        painter.fillRect(viewport()->rect(), Theme::color(ThemeColor::canvas));
        return;
    }
    // The outer optional tells whether a drag is on, the inner one which annotation it changes.
    // Without a drag the gesture pictures are freed.
    const std::optional<std::optional<Uuid>> target = gestureTarget();
    if (!target) gesture_.reset();
    const bool large = document_ && document_->annotations->size() > backgroundDrawingThreshold;
    // The list has become short enough to draw directly, so neither a finished background picture
    // nor one in progress is needed.
    if (!large && (picture_ || pictureWanted_)) {
        stopBackgroundPicture();
        picture_.reset();
    }
    if (large) {
        paintBackground(painter, imageOrigin());
        paintImage(painter);
        paintFromBackgroundPicture(painter, target.value_or(std::nullopt));
    } else if (target && document_ && paintFromGesturePictures(painter, *target)) {
        paintedFromGesture_ = true;
    } else {
        paintBackground(painter, imageOrigin());
        paintImage(painter);
        if (document_) AnnotationRenderer::drawAnnotations(*document_->annotations, painter);
    }
    paintOverlays(painter);
    if (layer_) layer_->paint(painter, m_);
}

void AnnotationCanvasView::paintBackground(QPainter& painter, QPointF origin) {
    painter.fillRect(viewport()->rect(), Theme::color(ThemeColor::canvas));
    // Painted before the clip is set, because the clip would cut off whatever lies outside the
    // image.
    CanvasShadow::paint(painter, QRectF(origin, contentSize()));
    // The translation, scale and clip stay on the painter after the return; callers draw in image
    // coordinates from here on.
    painter.translate(origin);
    painter.scale(m_, m_);
    painter.setClipRect(QRectF(0, 0, image_.width(), image_.height()));
}

std::optional<std::optional<Uuid>> AnnotationCanvasView::gestureTarget() const {
    if (!interaction_ || !interaction_->drag()) return std::nullopt;
    using I = CanvasInteraction;
    // Cropping and recognising give an empty inner optional: a drag that changes no annotation.
    // The lambdas name their return type because std::visit needs the same one from each.
    return std::visit(Overloaded{
                          [](const I::Creating& c) -> std::optional<Uuid> { return c.id; },
                          [](const I::Freehand& f) -> std::optional<Uuid> { return f.id; },
                          [](const I::Moving& mv) -> std::optional<Uuid> { return mv.id; },
                          [](const I::Resizing& r) -> std::optional<Uuid> { return r.id; },
                          [](const I::Cropping&) -> std::optional<Uuid> { return std::nullopt; },
                          [](const I::Recognizing&) -> std::optional<Uuid> { return std::nullopt; },
                      },
                      *interaction_->drag());
}

bool AnnotationCanvasView::paintFromGesturePictures(QPainter& painter, const std::optional<Uuid>& target) {
    const std::vector<Annotation>& list = *document_->annotations;
    // Without a target the index is past the end, so all annotations go into the picture below and
    // none above.
    std::size_t index = list.size();
    if (target) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const Annotation& a) { return a.id() == *target; });
        // The painter is still untouched, so paintEvent() can fall back to drawing everything
        // directly.
        if (it == list.end()) return false;
        index = static_cast<std::size_t>(it - list.begin());
    }
    const QPointF origin = imageOrigin();
    const qreal ratio = devicePixelRatioF();
    const QRgb canvas = Theme::color(ThemeColor::canvas).rgba();
    // The dragged annotation is left out of the comparison; its changes are the reason for the
    // pictures and must not cause new ones.
    const auto othersAsDrawn = [&](const GesturePictures& g) {
        return g.target == target && g.index == index && sameExcept(*g.document.annotations, list, index);
    };
    // The origin takes in the scroll position, so scrolling during a drag also redraws the
    // pictures.
    if (!gesture_ || gesture_->imageKey != image_.cacheKey() || gesture_->m != m_ || gesture_->origin != origin ||
        gesture_->size != viewport()->size() || gesture_->ratio != ratio || gesture_->canvas != canvas ||
        !othersAsDrawn(*gesture_)) {
        GesturePictures g;
        g.target = target;
        g.index = index;
        g.document = *document_;
        g.imageKey = image_.cacheKey();
        g.m = m_;
        g.origin = origin;
        g.size = viewport()->size();
        g.ratio = ratio;
        g.canvas = canvas;
        // The size in device pixels, rounded up to cover the edge: 801 wide at ratio 1.5 is
        // 1201.5, so 1202.
        const QSize pixels(static_cast<int>(std::ceil(g.size.width() * ratio)),
                           static_cast<int>(std::ceil(g.size.height() * ratio)));
        g.below = QPixmap(pixels);
        g.below.setDevicePixelRatio(ratio);
        {
            // The inner scope ends this painter before the pixmap is moved into `gesture_`.
            QPainter below(&g.below);
            paintBackground(below, origin);
            paintImage(below);
            for (std::size_t i = 0; i < index; ++i) AnnotationRenderer::draw(list[i], below);
        }
        // With five annotations and the third dragged, `below` holds the first two and `above` the
        // last two, so the stacking order is kept. When the dragged one is last, `above` stays
        // null and is not drawn.
        if (index + 1 < list.size()) {
            g.above = QPixmap(pixels);
            g.above.setDevicePixelRatio(ratio);
            g.above.fill(Qt::transparent);
            QPainter above(&g.above);
            above.translate(origin);
            above.scale(m_, m_);
            above.setClipRect(QRectF(0, 0, image_.width(), image_.height()));
            for (std::size_t i = index + 1; i < list.size(); ++i) AnnotationRenderer::draw(list[i], above);
        }
        gesture_ = std::move(g);
    }
    painter.drawPixmap(QPointF(0, 0), gesture_->below);
    painter.translate(origin);
    painter.scale(m_, m_);
    painter.setClipRect(QRectF(0, 0, image_.width(), image_.height()));
    if (target) AnnotationRenderer::draw(list[index], painter);
    if (!gesture_->above.isNull()) {
        painter.save();
        // The picture above already contains the translation and scale, so it is drawn in plain
        // viewport coordinates.
        painter.resetTransform();
        painter.setClipping(false);
        painter.drawPixmap(QPointF(0, 0), gesture_->above);
        painter.restore();
    }
    return true;
}

AnnotationCanvasView::PictureView AnnotationCanvasView::pictureView() const {
    return {m_, imageOrigin(), viewport()->size(), devicePixelRatioF(), image_.cacheKey()};
}

bool AnnotationCanvasView::backgroundPictureIsCurrent() const {
    // The annotation the picture leaves out is not compared, so a drag that changes only that one
    // keeps the picture current.
    return picture_ && document_ && picture_->view == pictureView() &&
           sameExcept(*picture_->document.annotations, *document_->annotations, picture_->skipped);
}

void AnnotationCanvasView::paintFromBackgroundPicture(QPainter& painter, const std::optional<Uuid>& target) {
    const std::vector<Annotation>& list = *document_->annotations;
    std::optional<std::size_t> skipped;
    if (target) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const Annotation& a) { return a.id() == *target; });
        if (it != list.end()) skipped = static_cast<std::size_t>(it - list.begin());
    }
    const PictureView view = pictureView();
    const auto isWanted = [&](const BackgroundPicture& p) {
        return p.view == view && p.skipped == skipped && sameExcept(*p.document.annotations, list, skipped);
    };
    // The second test keeps a repaint from restarting a drawing that is already under way for the
    // same view and list.
    if (!(picture_ && isWanted(*picture_)) && !(pictureWanted_ && isWanted(*pictureWanted_))) {
        stopBackgroundPicture();
        // Holds no picture yet; it records what the running drawing is for.
        pictureWanted_ = BackgroundPicture{QImage(), view, *document_, skipped};
        pictureStop_ = std::make_shared<std::atomic<bool>>(false);
        (void)drawBackgroundPicture(*document_, skipped, pictureStop_);
    }
    // While a new picture is being drawn the old one still serves, as long as it shows the same
    // image.
    if (picture_ && picture_->view.imageKey == view.imageKey) {
        // Where its annotations belong, scaled when the view changed since it was drawn.
        painter.save();
        // The painter is at the present magnification, so a picture made at m = 1 and shown at m =
        // 2 appears at twice its size. The translation then puts the image corner within the
        // picture onto the image's corner.
        painter.scale(1 / picture_->view.m, 1 / picture_->view.m);
        painter.translate(-picture_->view.origin);
        painter.drawImage(QPointF(0, 0), picture_->picture);
        painter.restore();
    }
    // Drawn over the picture, so during the drag this annotation lies on top of the others,
    // whatever its place in the list.
    if (skipped) AnnotationRenderer::draw(list[*skipped], painter);
}

QCoro::Task<void> AnnotationCanvasView::drawBackgroundPicture(AnnotationDocument document,
                                                              std::optional<std::size_t> skipped,
                                                              std::shared_ptr<std::atomic<bool>> stop) {
    // The view may be destroyed while the coroutine is suspended, so no member may be touched
    // afterwards until this has been checked.
    QPointer<AnnotationCanvasView> self(this);
    const PictureView view = pictureView();
    const QSizeF imageSize(image_.size());
    // Captures values only, not the view: the work runs on another thread and may outlast the
    // widget.
    auto draw = [document, skipped, view, imageSize, stop]() -> QImage {
        try {
            QImage out(static_cast<int>(std::ceil(view.size.width() * view.ratio)),
                       static_cast<int>(std::ceil(view.size.height() * view.ratio)),
                       QImage::Format_ARGB32_Premultiplied);
            // QImage is null when its memory cannot be had; like an exception, this ends in an
            // empty result.
            if (out.isNull()) return {};
            out.setDevicePixelRatio(view.ratio);
            out.fill(Qt::transparent);
            QPainter painter(&out);
            painter.translate(view.origin);
            painter.scale(view.m, view.m);
            painter.setClipRect(QRectF(QPointF(0, 0), imageSize));
            const std::vector<Annotation>& list = *document.annotations;
            for (std::size_t i = 0; i < list.size(); ++i) {
                // A newer view, or the canvas gone: stop between annotations.
                if (stop->load(std::memory_order_relaxed)) return {};
                if (i != skipped) AnnotationRenderer::draw(list[i], painter);
            }
            painter.end();
            return out;
        } catch (...) {
            return {};
        }
    };
    QImage drawn = co_await runInThreadPool(std::move(draw));
    // A set stop flag means that `pictureWanted_` and `pictureStop_` may belong to a newer
    // request, so they are left alone. After a failed drawing `pictureWanted_` stays too, and
    // repaints do not try the same view and list over and over.
    if (!self || stop->load() || drawn.isNull()) co_return;
    picture_ = BackgroundPicture{std::move(drawn), view, std::move(document), skipped};
    pictureWanted_.reset();
    pictureStop_.reset();
    viewport()->update();
}

void AnnotationCanvasView::stopBackgroundPicture() {
    // The worker shares ownership of the flag, so dropping the pointer here leaves its copy valid.
    // `picture_` is kept, to be shown until a newer one is ready.
    if (pictureStop_) *pictureStop_ = true;
    pictureStop_.reset();
    pictureWanted_.reset();
}

void AnnotationCanvasView::releaseCaches() {
    image_ = QImage();
    scaled_ = {};
    gesture_.reset();
    stopBackgroundPicture();
    picture_.reset();
    updateScrollBars();
    viewport()->update();
}

void AnnotationCanvasView::changeEvent(QEvent* event) {
    // Another appearance paints the canvas anew.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) gesture_.reset();
    QAbstractScrollArea::changeEvent(event);
}

void AnnotationCanvasView::paintImage(QPainter& painter) {
    if (m_ >= 1) {
        AnnotationRenderer::drawImage(image_, painter);
        return;
    }
    // Bilinear sampling at a small scale drops thin lines: draw from a copy
    // that averages each area, made once per image, zoom and screen.
    const qreal ratio = devicePixelRatioF();
    if (scaled_.key != image_.cacheKey() || scaled_.m != m_ || scaled_.ratio != ratio) {
        // In device pixels: an image 3000 wide at m = 0.25 and ratio 2 gives a copy 1500 wide,
        // shown over 750 viewport pixels. The lower bound of 1 keeps a thin image from vanishing.
        const int w = std::max(1, static_cast<int>(std::lround(image_.width() * m_ * ratio)));
        const int h = std::max(1, static_cast<int>(std::lround(image_.height() * m_ * ratio)));
        QImage copy = image_.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        copy.setDevicePixelRatio(ratio);
        scaled_ = {image_.cacheKey(), m_, ratio, std::move(copy)};
    }
    painter.save();
    // Undoes the painter's scale, since the copy is already at its final size.
    painter.scale(1 / m_, 1 / m_);
    painter.drawImage(QPointF(0, 0), scaled_.image);
    painter.restore();
}

void AnnotationCanvasView::paintOverlays(QPainter& painter) {
    if (!document_ && !interaction_) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Theme::accent();
    if (document_ && document_->crop) {
        const QRectF visible = toQt(visibleRect(*document_));
        QPainterPath shade;
        // The visible rectangle lies inside the image's and so counts twice, which the odd-even
        // rule leaves unfilled: only the cropped-away part is shaded.
        shade.setFillRule(Qt::OddEvenFill);
        shade.addRect(QRectF(0, 0, image_.width(), image_.height()));
        shade.addRect(visible);
        painter.fillPath(shade, QColor(0, 0, 0, qRound(0.55 * 255)));
        painter.setPen(overlayPen(QColor(255, 255, 255, qRound(0.9 * 255)), 1.5, m_, {6, 4}));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(visible);
    }
    if (interaction_ && interaction_->recognitionRect()) {
        const QRectF region = toQt(*interaction_->recognitionRect());
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        painter.fillRect(region, fill);
        painter.setPen(overlayPen(accent, 1.5, m_, {6, 4}));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(region);
    }
    if (document_ && selectedAnnotationID_) {
        for (const Annotation& a : *document_->annotations) {
            if (a.id() != *selectedAnnotationID_) continue;
            // Negative, to put the outline 4 viewport pixels outside the bounds: 2 image pixels at
            // m = 2.
            const Rect outline = a.bounds().insetBy(-4 / m_);
            if (!outline.isNull()) {
                painter.setPen(overlayPen(accent, 1, m_, {4, 3}));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(toQt(outline));
                painter.setPen(overlayPen(accent, 1, m_, {}));
                painter.setBrush(Qt::white);
                for (const Rect& handle : handleRects(a, m_)) painter.drawRect(toQt(handle));
            }
            break;
        }
    }
    painter.restore();
}

void AnnotationCanvasView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    // Sent after the scroll bars are updated; AnnotationCanvas uses it to retry a pending fit.
    Q_EMIT layoutChanged();
}

void AnnotationCanvasView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    Q_EMIT layoutChanged();
}

void AnnotationCanvasView::hideEvent(QHideEvent* event) {
    // No release comes once the canvas is gone: finish the drag as one would.
    if (interaction_ && interaction_->isDragging()) interaction_->release(m_);
    gesture_.reset();
    QAbstractScrollArea::hideEvent(event);
}

void AnnotationCanvasView::scrollContentsBy(int, int) {
    // A full repaint is enough, because imageOrigin() reads the scroll bars anew each time.
    viewport()->update();
}

void AnnotationCanvasView::pointerPress(QMouseEvent* event, int clickCount) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Another window may have taken the pointer mid-drag, and its release
    // never came: finish that drag as the release would have.
    if (interaction_ && interaction_->isDragging()) interaction_->release(m_);
    setFocus(Qt::MouseFocusReason);
    if (interaction_ && !image_.isNull()) interaction_->press(imagePoint(event->position()), clickCount, m_);
    event->accept();
}

void AnnotationCanvasView::mousePressEvent(QMouseEvent* event) {
    pointerPress(event, 1);
}

void AnnotationCanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers a double click's second press only as this event.
    pointerPress(event, 2);
}

void AnnotationCanvasView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !interaction_ || !interaction_->isDragging()) {
        event->ignore();
        return;
    }
    // The magnification goes along with every call because the interaction gets its points in
    // image pixels.
    interaction_->move(imagePoint(event->position()), m_);
    event->accept();
}

void AnnotationCanvasView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (interaction_) interaction_->release(m_);
    event->accept();
}

void AnnotationCanvasView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    // The keypad modifier is removed so that keypad keys arrive like their counterparts on the
    // main keyboard. Keys the interaction does not take go on to the scroll area.
    if (interaction_ && interaction_->keyPress(event->key(), event->modifiers() & ~Qt::KeypadModifier, event->text())) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool AnnotationCanvasView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            // Accepting the override makes Qt deliver the combination to keyPressEvent() as a key
            // press instead of triggering a matching shortcut elsewhere.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void AnnotationCanvasView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel step has a delta of 0 and is accepted without zooming.
    if (delta != 0 && !image_.isNull()) {
        setMagnification(m_ * ZoomMath::wheelFactor(delta), event->position());
        wheelQuiet_.start();
    }
    event->accept();
}

bool AnnotationCanvasView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && !image_.isNull()) {
            // The value is the change since the last event: 0.1 at m = 2 asks for 2.2. The end of
            // the gesture is known here, so the wheel's timer is not needed.
            setMagnification(m_ * (1 + gesture->value()), gesture->position());
        } else if (gesture->gestureType() == Qt::EndNativeGesture) {
            Q_EMIT liveZoomEnded(m_);
        }
        event->accept();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void AnnotationCanvasView::copy() {
    if (interaction_) interaction_->copy();
}

void AnnotationCanvasView::deleteSelection() {
    if (interaction_) interaction_->deleteSelection();
}

} // namespace tavrelo::app
