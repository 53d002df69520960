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
// While a gesture moves, resizes or draws one annotation, the viewport is
// painted from a picture of everything under it (background, image and the
// annotations before it) and one of the annotations over it, made at the
// press, with only that annotation drawn between them at each move: a drag
// over hundreds of annotations costs one annotation a frame. The pictures
// belong to one image, magnification, scroll position, viewport size and
// appearance, and to the document's other annotations as they were drawn; any
// change of those makes them anew. At rest everything is drawn directly.
//
// A document of more annotations than `backgroundDrawingThreshold` is drawn
// on a pool thread into a transparent picture of the viewport, so that a
// first show, a zoom or a scroll never holds the main thread for seconds;
// until the picture for the current view is ready, the last one is shown
// where its annotations belong, and during a gesture the changed annotation
// is drawn over the picture of the others.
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

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace tavrelo::app {

class CanvasInteraction;
class LiveTextLayer;

class AnnotationCanvasView : public QAbstractScrollArea, public LiveTextHost {
    Q_OBJECT

public:
    /// A live zoom is reported this long after its last wheel step.
    static constexpr std::chrono::milliseconds defaultWheelQuietTime{150};
    /// Documents of more annotations are drawn off the main thread. Two
    /// hundred mixed annotations take about 20 ms to draw; ten times as many
    /// would hold a frame for a fifth of a second.
    static constexpr std::size_t backgroundDrawingThreshold = 2000;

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

    /// Lets go of the image and every picture made from it.
    void releaseCaches();
    /// Whether the last paint drew from the pictures kept for a gesture.
    bool paintedFromGesturePictures() const { return paintedFromGesture_; }
    /// Whether the picture drawn off the main thread is the one of the current view.
    bool backgroundPictureIsCurrent() const;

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
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QSizeF contentSize() const;
    void updateScrollBars();
    void updateCursor();
    void pointerPress(QMouseEvent* event, int clickCount);
    /// The canvas colour, the shadow and, in image pixels from here on, the
    /// clip to the image.
    void paintBackground(QPainter& painter, QPointF origin);
    void paintImage(QPainter& painter);
    void paintOverlays(QPainter& painter);
    /// During a gesture: the annotation it changes (none for a crop or a
    /// recognition region); nothing at rest.
    std::optional<std::optional<Uuid>> gestureTarget() const;
    /// Paints from the gesture's pictures, making them first when they are
    /// missing or stale; false when they cannot be used.
    bool paintFromGesturePictures(QPainter& painter, const std::optional<Uuid>& target);
    /// Paints the annotations of a large document (but `target`) from the
    /// background picture, asking for a new one when it is not the view's.
    void paintFromBackgroundPicture(QPainter& painter, const std::optional<Uuid>& target);
    QCoro::Task<void> drawBackgroundPicture(AnnotationDocument document, std::optional<std::size_t> skipped,
                                            std::shared_ptr<std::atomic<bool>> stop);
    void stopBackgroundPicture();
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

    /// The pictures of a gesture, in device pixels of the viewport.
    struct GesturePictures {
        QPixmap below;
        /// Transparent where no later annotation draws; null when none follows.
        QPixmap above;
        std::optional<Uuid> target;
        /// The target's place in the list; the list's size without a target.
        std::size_t index = 0;
        /// The document as drawn into the pictures (the target aside).
        AnnotationDocument document;
        qint64 imageKey = 0;
        double m = 0;
        QPointF origin;
        QSize size;
        qreal ratio = 0;
        QRgb canvas = 0;
    };
    std::optional<GesturePictures> gesture_;
    bool paintedFromGesture_ = false;

    /// Where a picture of annotations belongs: the view it was drawn for.
    struct PictureView {
        double m = 0;
        QPointF origin;
        QSize size;
        qreal ratio = 0;
        qint64 imageKey = 0;
        friend bool operator==(const PictureView&, const PictureView&) = default;
    };
    PictureView pictureView() const;
    /// The annotations of a large document, drawn off the main thread.
    struct BackgroundPicture {
        QImage picture;
        PictureView view;
        AnnotationDocument document;
        std::optional<std::size_t> skipped;
    };
    std::optional<BackgroundPicture> picture_;
    /// What the running draw draws, and its stop flag.
    std::optional<BackgroundPicture> pictureWanted_;
    std::shared_ptr<std::atomic<bool>> pictureStop_;
};

} // namespace tavrelo::app
