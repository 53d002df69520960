#pragma once
// The zoom pill over the canvas: the image's pixel size, then zoom out, the
// percentage (an actual-size button), zoom in and zoom to fit. It never zooms
// by itself: every button posts a zoom request to the model, and the
// percentage shows what the canvas reported back.
//
// The panel is a fixed 236 × 36; sizeHint() grows it by
// FloatingPanelFrame::shadowMargins(), where its shadow is drawn.

#include "UI/Kit/FloatingPanelFrame.h"

class QAbstractButton;
class QLabel;

namespace tavrelo::app {

class EditorModel;
class IconButton;

class ZoomControl : public FloatingPanelFrame {
    Q_OBJECT
public:
    static constexpr QSize panelSize{236, 36};
    /// The room between the pixel size's text and the minus button's edge:
    /// with the minus glyph's own inset it matches the gaps between the
    /// buttons. Only sizes of five digits each way, which would not fit the
    /// panel beside it, get less (never less than the buttons' spacing).
    static constexpr int pixelSizeRoom = 8;

    explicit ZoomControl(EditorModel& model, QWidget* parent = nullptr);

    QLabel* pixelSize() const { return pixelSize_; }
    IconButton* zoomOutButton() const { return zoomOut_; }
    QAbstractButton* percentButton() const { return percent_; }
    IconButton* zoomInButton() const { return zoomIn_; }
    IconButton* fitButton() const { return fit_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

public Q_SLOTS:
    void refresh();

private:
    EditorModel& model_;
    QLabel* pixelSize_;
    IconButton* zoomOut_;
    QAbstractButton* percent_;
    IconButton* zoomIn_;
    IconButton* fit_;
};

} // namespace tavrelo::app
