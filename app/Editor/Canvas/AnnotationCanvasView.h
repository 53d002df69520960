#pragma once
// The canvas the user works on: a scroll area that shows the tab's image at
// its magnification, the annotations through the export's renderer, then the
// crop shade, the region of a recognition drag, the selection with its
// handles and the live-text layer. Content smaller than the viewport is
// centred on whole device pixels.
//
// Below 100 % the image is drawn from one area-averaged copy at the
// magnification (bilinear sampling would drop thin lines); at 100 % and
// above it is drawn as loaded.
//
// Pointer and keys are turned into image pixels and handed to the
// CanvasInteraction. Only the left button draws; Ctrl + wheel and a pinch
// zoom about the pointer, and report once when they come to rest.
//
// Main thread only.

#include "Editor/Canvas/LiveTextHost.h"
#include "Editor/EditorTool.h"
#include "Editor/UuidMetaType.h"

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Models/AnnotationDocument.h"
#include "Models/Geometry.h"
#endif

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <chrono>
#include <optional>

namespace tavrelo::app {

class CanvasInteraction;
class LiveTextLayer;

class AnnotationCanvasView : public QAbstractScrollArea, public LiveTextHost {
    Q_OBJECT

public:
    /// A live zoom is reported this long after its last wheel step.
    static constexpr std::chrono::milliseconds defaultWheelQuietTime{150};

    explicit AnnotationCanvasView(QWidget* parent = nullptr);
    ~AnnotationCanvasView() override;

    /// Always resizes and repaints; schedules the layer when the image is another object.
    void setImage(const QImage& image);
    const QImage& image() const override { return image_; }
    /// Always repaints; schedules the layer when the document differs.
    void setDocument(std::optional<AnnotationDocument> document);
    const std::optional<AnnotationDocument>& document() const override { return document_; }
    void setSelectedAnnotationID(std::optional<Uuid> id);
    void setTool(EditorTool tool);
    EditorTool tool() const override { return tool_; }

    void setInteraction(CanvasInteraction* interaction);
    void setLayer(LiveTextLayer* layer);
    LiveTextLayer* layer() const { return layer_; }
    void setWheelQuietTime(std::chrono::milliseconds quiet) { wheelQuiet_.setInterval(quiet); }

    double magnification() const { return m_; }
    /// Sets m (clamped to the limits) keeping the image point under
    /// `anchor` (viewport pixels; the viewport's centre without one) in place.
    void setMagnification(double m, std::optional<QPointF> anchor = std::nullopt);
    /// The viewport's size without scroll bars: what a fit measures.
    QSize fitArea() const { return maximumViewportSize(); }
    /// Where image pixel (0, 0) is in the viewport.
    QPointF imageOrigin() const;
    /// The image point under a viewport position, clamped to the image.
    Point imagePoint(QPointF viewportPosition) const;
    /// Scrolls so that image point `p` is at the viewport's centre.
    void centreOn(Point p);

    /// Fills the viewport's cursor from the tool and the layer.
    Qt::CursorShape cursorShape() const;

public Q_SLOTS:
    void copy();
    void deleteSelection();

Q_SIGNALS:
    /// A Ctrl + wheel or pinch zoom came to rest at this magnification.
    void liveZoomEnded(double magnification);
    /// The viewport's size changed or the view was shown: a waiting fit may run now.
    void layoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QSizeF contentSize() const;
    void updateScrollBars();
    void updateCursor();
    void pointerPress(QMouseEvent* event, int clickCount);
    void paintImage(QPainter& painter);
    void paintOverlays(QPainter& painter);
    void paintShadow(QPainter& painter, const QRectF& imageRect);

    QImage image_;
    std::optional<AnnotationDocument> document_;
    std::optional<Uuid> selectedAnnotationID_;
    EditorTool tool_ = EditorTool::arrow;
    double m_ = 1;
    CanvasInteraction* interaction_ = nullptr;
    LiveTextLayer* layer_ = nullptr;
    QTimer wheelQuiet_;

    /// The area-averaged copy for magnifications below 1.
    struct ScaledCopy {
        qint64 key = 0;
        double m = 0;
        qreal ratio = 0;
        QImage image;
    };
    ScaledCopy scaled_;
};

} // namespace tavrelo::app
