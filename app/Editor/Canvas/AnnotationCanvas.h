#pragma once
// The host of the canvas in the editor window: binds the editor model to the
// view and the interaction, refreshing the view on every change the model
// signals, and applies each zoom request once. A new image always fits; a
// fit that cannot be judged yet (the area still too small) waits for the
// next layout, unless another request replaces it. Every zoom it applies is
// reported to the editor.
//
// Main thread only.

#include "Editor/Canvas/CanvasInteraction.h"
#include "Editor/EditorModel.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace tavrelo::app {

class AnnotationCanvasView;
class LiveTextLayer;

class AnnotationCanvas : public QWidget {
    Q_OBJECT

public:
    AnnotationCanvas(EditorModel& model, CanvasActions actions, QWidget* parent = nullptr);
    ~AnnotationCanvas() override;

    AnnotationCanvasView& view() const { return *view_; }
    CanvasInteraction& interaction() const { return *interaction_; }
    /// Installs the live-text layer (owned by the caller; null removes it).
    void setLayer(LiveTextLayer* layer);
    /// Whether a fit waits for the area to grow.
    bool fitPending() const { return fitPending_; }

public Q_SLOTS:
    /// Copies the model's state into the view and applies a new zoom request.
    void refresh();
    /// Forgets the applied zoom, drops any drag and tears the layer down: the
    /// canvas shown again fits its first image.
    void reset();

private:
    void applyZoom(EditorModel::ZoomKind kind);
    bool fitNow();
    void retryFit();

    QPointer<EditorModel> model_;
    AnnotationCanvasView* view_ = nullptr;
    CanvasInteraction* interaction_ = nullptr;
    std::int64_t lastZoomSerial_ = -1;
    std::optional<qint64> lastImage_;
    std::optional<Uuid> shownTab_;
    bool fitPending_ = false;
};

} // namespace tavrelo::app
