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

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Editor/Canvas/LiveTextLayer.h"
#endif

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavrelo {
class Sleeper;
} // namespace tavrelo

namespace tavrelo::app {

class AnnotationCanvasView;
class LiveTextAnalyzer;
class LiveTextLayer;
class LiveTextOverlay;

class AnnotationCanvas : public QWidget {
    Q_OBJECT

public:
    AnnotationCanvas(EditorModel& model, CanvasActions actions, QWidget* parent = nullptr);
    ~AnnotationCanvas() override;

    AnnotationCanvasView& view() const { return *view_; }
    CanvasInteraction& interaction() const { return *interaction_; }
    /// Installs the live-text layer (owned by the caller; null removes it).
    void setLayer(LiveTextLayer* layer);
    /// Makes and installs the canvas's own live-text layer over `analyzer`,
    /// timed by `sleeper` (which must outlive the canvas), when text can be
    /// recognised here; without support no layer is made and the recognise-text
    /// tool drags out a region. Returns the layer, or null. While the layer is
    /// shown, the canvas's description also says it holds text.
    LiveTextOverlay* enableLiveText(std::shared_ptr<LiveTextAnalyzer> analyzer, Sleeper& sleeper,
                                    bool supported = LiveTextLayer::isSupported());
    /// Whether a fit waits for the area to grow.
    bool fitPending() const { return fitPending_; }

    /// What assistive technologies are told the canvas shows: the capture's
    /// name, its size and the number of annotations, then "Text in the image"
    /// while the live-text layer is shown. Empty without a capture.
    static QString description(const QString& name, Size size, std::size_t annotations, bool liveText);

public Q_SLOTS:
    /// Copies the model's state into the view and applies a new zoom request.
    void refresh();
    /// Forgets the applied zoom, drops any drag and tears the layer down: the
    /// canvas shown again fits its first image.
    void reset();
    /// Resets, and lets go of every cache kept for the shown image: the
    /// scaled copy, the picture of the annotations, the live-text analysis.
    void releaseCaches();

private:
    void applyZoom(EditorModel::ZoomKind kind);
    bool fitNow();
    void retryFit();
    void describe();

    QPointer<EditorModel> model_;
    AnnotationCanvasView* view_ = nullptr;
    CanvasInteraction* interaction_ = nullptr;
    QPointer<LiveTextOverlay> overlay_;
    std::int64_t lastZoomSerial_ = -1;
    std::optional<qint64> lastImage_;
    std::optional<Uuid> shownTab_;
    bool fitPending_ = false;
    /// After a reset the next refresh shows the layer as a new canvas would.
    bool layerNeedsSchedule_ = false;
};

} // namespace tavrelo::app
