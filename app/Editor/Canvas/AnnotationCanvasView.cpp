#include "Editor/Canvas/AnnotationCanvasView.h"

#include "Editing/AnnotationGeometry.h"
#include "Editor/Canvas/CanvasGeometry.h"
#include "Editor/Canvas/CanvasInteraction.h"
#include "Editor/Canvas/CanvasShadow.h"
#include "Editor/Canvas/LiveTextLayer.h"
#include "Editor/Canvas/ZoomMath.h"
#include "Rendering/AnnotationRenderer.h"
#include "UI/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace tavrelo::app {

namespace {

QRectF toQt(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

/// A pen of `screenWidth` viewport pixels at magnification m; dashes are
/// given in viewport pixels too (Qt counts them in pen widths).
QPen overlayPen(const QColor& color, double screenWidth, double m, std::initializer_list<double> screenDashes) {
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

} // namespace

AnnotationCanvasView::AnnotationCanvasView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAccessibleName(tr("Screenshot canvas"));
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    wheelQuiet_.setSingleShot(true);
    wheelQuiet_.setInterval(defaultWheelQuietTime);
    connect(&wheelQuiet_, &QTimer::timeout, this, [this] { Q_EMIT liveZoomEnded(m_); });
    updateCursor();
}

AnnotationCanvasView::~AnnotationCanvasView() = default;

void AnnotationCanvasView::setImage(const QImage& image) {
    const bool another = image.cacheKey() != image_.cacheKey() && !(image.isNull() && image_.isNull());
    image_ = image;
    if (scaled_.key != image_.cacheKey()) scaled_ = {};
    updateScrollBars();
    viewport()->update();
    if (another && layer_) layer_->schedule(false);
}

void AnnotationCanvasView::setDocument(std::optional<AnnotationDocument> document) {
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
    const QSize pixels = image_.isNull() ? QSize(1, 1) : image_.size();
    return {pixels.width() * m_, pixels.height() * m_};
}

void AnnotationCanvasView::updateScrollBars() {
    const QSizeF content = contentSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content.width() - view.width()))));
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content.height() - view.height()))));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

QPointF AnnotationCanvasView::imageOrigin() const {
    const QSizeF content = contentSize();
    const QSize view = viewport()->size();
    const qreal ratio = devicePixelRatioF();
    return {ZoomMath::centringOffset(view.width(), content.width(), ratio) - horizontalScrollBar()->value(),
            ZoomMath::centringOffset(view.height(), content.height(), ratio) - verticalScrollBar()->value()};
}

Point AnnotationCanvasView::imagePoint(QPointF position) const {
    const QPointF origin = imageOrigin();
    const Point p{(position.x() - origin.x()) / m_, (position.y() - origin.y()) / m_};
    return clampedTo(p, image_.isNull() ? Size{1, 1} : Size{double(image_.width()), double(image_.height())});
}

void AnnotationCanvasView::setMagnification(double m, std::optional<QPointF> anchor) {
    const QPointF at = anchor.value_or(QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0));
    const QPointF origin = imageOrigin();
    const QPointF imageAt((at.x() - origin.x()) / m_, (at.y() - origin.y()) / m_);
    m_ = ZoomMath::clamped(m);
    updateScrollBars();
    const QSizeF content = contentSize();
    const qreal ratio = devicePixelRatioF();
    const double offsetX = ZoomMath::centringOffset(viewport()->width(), content.width(), ratio);
    const double offsetY = ZoomMath::centringOffset(viewport()->height(), content.height(), ratio);
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(offsetX + imageAt.x() * m_ - at.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(offsetY + imageAt.y() * m_ - at.y())));
    viewport()->update();
}

void AnnotationCanvasView::centreOn(Point p) {
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(p.x * m_ - viewport()->width() / 2.0)));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(p.y * m_ - viewport()->height() / 2.0)));
}

void AnnotationCanvasView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Theme::color(ThemeColor::canvas));
    if (image_.isNull()) return;
    const QPointF origin = imageOrigin();
    CanvasShadow::paint(painter, QRectF(origin, contentSize()));
    painter.translate(origin);
    painter.scale(m_, m_);
    painter.setClipRect(QRectF(0, 0, image_.width(), image_.height()));
    paintImage(painter);
    if (document_) AnnotationRenderer::drawAnnotations(*document_->annotations, painter);
    paintOverlays(painter);
    if (layer_) layer_->paint(painter, m_);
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
        const int w = std::max(1, static_cast<int>(std::lround(image_.width() * m_ * ratio)));
        const int h = std::max(1, static_cast<int>(std::lround(image_.height() * m_ * ratio)));
        QImage copy = image_.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        copy.setDevicePixelRatio(ratio);
        scaled_ = {image_.cacheKey(), m_, ratio, std::move(copy)};
    }
    painter.save();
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
    Q_EMIT layoutChanged();
}

void AnnotationCanvasView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    Q_EMIT layoutChanged();
}

void AnnotationCanvasView::hideEvent(QHideEvent* event) {
    // No release comes once the canvas is gone: finish the drag as one would.
    if (interaction_ && interaction_->isDragging()) interaction_->release(m_);
    QAbstractScrollArea::hideEvent(event);
}

void AnnotationCanvasView::scrollContentsBy(int, int) {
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
    if (interaction_ && interaction_->keyPress(event->key(), event->modifiers() & ~Qt::KeypadModifier, event->text())) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool AnnotationCanvasView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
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
