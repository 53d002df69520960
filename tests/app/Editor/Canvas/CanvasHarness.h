#pragma once
// A shown canvas host over an editor model with test doubles, and pointer
// and key events sent to it as the platform would.

#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/Canvas/AnnotationCanvasView.h"

#include "app/Editor/EditorModelHarness.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tavrelo::test {

/// What the canvas asked of the editor beyond edits.
struct RecordedActions {
    std::vector<std::optional<Rect>> regions;
    int copies = 0;
    bool copySucceeds = false;
    std::vector<double> zooms;

    app::CanvasActions actions() {
        return {
            [this](std::optional<Rect> region) { regions.push_back(region); },
            [this]() -> QCoro::Task<bool> {
                ++copies;
                co_return copySucceeds;
            },
            [this](double m) { zooms.push_back(m); },
        };
    }
};

struct CanvasHarness {
    EditorHarness editor;
    RecordedActions recorded;
    int hides = 0;
    std::unique_ptr<app::AnnotationCanvas> canvas;

    /// Tabs of the given image sizes; the first is selected and loaded. The
    /// host is `host` pixels, without scroll bars.
    explicit CanvasHarness(std::vector<QSize> images = {QSize(400, 300)}, QSize host = QSize(600, 500)) {
        for (std::size_t i = 0; i < images.size(); ++i)
            editor.addCapture(1000.0 - double(i), images[i].width(), images[i].height());
        show(host);
    }
    /// One tab showing `image`.
    CanvasHarness(const QImage& image, QSize host) {
        editor.addCapture(1000.0, image);
        show(host);
    }
    void show(QSize host) {
        editor.reload();
        editor.selectLoaded(editor.tabIDs().front());
        editor.model->setHideWindow([this] { ++hides; });
        canvas = std::make_unique<app::AnnotationCanvas>(*editor.model, recorded.actions());
        view().setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view().setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        canvas->resize(host);
        canvas->show();
        settle();
    }
    ~CanvasHarness() { canvas.reset(); }

    app::AnnotationCanvasView& view() const { return canvas->view(); }
    app::EditorModel& model() const { return *editor.model; }
    const AnnotationDocument& document() const { return model().currentSession()->document(); }
    const std::vector<Annotation>& annotations() const { return *document().annotations; }
    bool canUndo() const { return model().currentSession()->canUndo(); }

    /// The viewport position of an image point.
    QPointF at(Point p) const {
        const double m = view().magnification();
        return view().imageOrigin() + QPointF(p.x * m, p.y * m);
    }

    void mouse(QEvent::Type type, QPointF position, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons buttons = Qt::LeftButton) {
        QWidget* target = view().viewport();
        QMouseEvent event(type, position, target->mapToGlobal(position), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
    void press(Point p) { mouse(QEvent::MouseButtonPress, at(p)); }
    void moveTo(Point p) { mouse(QEvent::MouseMove, at(p), Qt::NoButton); }
    void release(Point p) { mouse(QEvent::MouseButtonRelease, at(p), Qt::LeftButton, Qt::NoButton); }
    void drag(Point from, Point to, int steps = 4) {
        press(from);
        for (int i = 1; i <= steps; ++i)
            moveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        release(to);
    }
    /// What the platform sends for a double click.
    void doubleClick(Point p) {
        press(p);
        release(p);
        mouse(QEvent::MouseButtonDblClick, at(p));
        release(p);
    }

    /// Whether the canvas took the key.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&view(), &event);
        return event.isAccepted();
    }

    /// One undo reverts the gesture, and nothing before it remains to undo.
    bool exactlyOneStep() {
        if (!canUndo()) return false;
        model().undo();
        return !canUndo();
    }
};

} // namespace tavrelo::test
