#pragma once
// What the canvas's pointer and keys do: drawing, placing counters,
// selecting, moving and resizing, cropping, dragging out a region to
// recognise, and the Escape, Delete, Return and tool-letter keys. Every
// change goes to the editor model through edit(), and each gesture is at
// most one undo step. Knows no widget: the view hands it points in image
// pixels and the magnification they were taken at.
//
// A drag belongs to the tab it started on: when the tab or its image
// changes under it, the drag is dropped and makes no further edit.
//
// Main thread only.

#include "Editor/EditorTool.h"
#include "Editor/EditorTypes.h"

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Models/Annotation.h"
#include "Models/AnnotationDocument.h"
#include "Models/Geometry.h"
#endif

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <variant>

namespace tavrelo::app {

class EditorModel;
class LiveTextLayer;

/// The editor operations the canvas triggers beyond editing: recognising
/// text, copying the flattened result and reporting the zoom. The window's
/// assembly connects them to the model.
struct CanvasActions {
    /// Recognises the text of a region, or of the whole image.
    std::function<void(std::optional<Rect>)> recognizeText = [](std::optional<Rect>) {};
    /// Copies the annotated image; true when it is on the clipboard.
    std::function<QCoro::Task<bool>()> copyResult = []() -> QCoro::Task<bool> { co_return false; };
    /// The canvas's magnification after a zoom.
    std::function<void(double)> reportZoom = [](double) {};
};

class CanvasInteraction : public QObject {
    Q_OBJECT

public:
    struct Creating {
        Uuid id;
    };
    struct Freehand {
        Uuid id;
    };
    struct Moving {
        Uuid id;
        Point last;
    };
    struct Resizing {
        Uuid id;
        int handle = 0;
        Annotation original;
    };
    struct Cropping {
        Point start;
    };
    struct Recognizing {
        Point start;
    };
    using Drag = std::variant<Creating, Freehand, Moving, Resizing, Cropping, Recognizing>;

    CanvasInteraction(EditorModel& model, CanvasActions actions, QObject* parent = nullptr);

    void setLayer(LiveTextLayer* layer) { layer_ = layer; }
    LiveTextLayer* layer() const { return layer_; }
    const CanvasActions& actions() const { return actions_; }

    /// `p` is already clamped to the image; `clickCount` is 2 for a double click.
    void press(Point p, int clickCount, double m);
    void move(Point p, double m);
    void release(double m);
    /// True when a drag (or a press the layer took) is waiting for its release.
    bool isDragging() const { return drag_.has_value() || layerHasPointer_; }
    const std::optional<Drag>& drag() const { return drag_; }
    /// Forgets the drag without another edit: its tab is no longer shown.
    void abandonDrag();

    /// A key press; false when the key is not the canvas's and goes on.
    bool keyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text);
    void copy();
    void deleteSelection();

    /// The region of a recognition drag, drawn by the view.
    const std::optional<Rect>& recognitionRect() const { return recognitionRect_; }
    /// Sets the overlay of the view to repaint.
    void setOverlayChanged(std::function<void()> changed) { overlayChanged_ = std::move(changed); }

private:
    const AnnotationDocument* document() const;
    bool dragLeftItsTab() const;
    void beginDrag(Drag drag);
    void pressSelect(const AnnotationDocument& document, Point p, int clickCount, double m);
    void pressCounter(const AnnotationDocument& document, Point p);
    void finishCreation(const Uuid& id, double m);
    void escape();
    QCoro::Task<void> copyAndHide();

    QPointer<EditorModel> model_;
    CanvasActions actions_;
    LiveTextLayer* layer_ = nullptr;
    std::optional<Drag> drag_;
    std::optional<Uuid> dragTab_;
    bool layerHasPointer_ = false;
    std::optional<Rect> recognitionRect_;
    bool copyRunning_ = false;
    std::function<void()> overlayChanged_ = [] {};
};

} // namespace tavrelo::app
