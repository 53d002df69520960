#pragma once
// The floating bar of stroke colour, line width or text size, outline or fill
// and delete. It edits the style for new annotations and, when one is
// selected, the selected annotation's style, only through the model.
//
// The size slider: moving the knob writes `style` live and leaves the
// annotation alone; letting go restyles the annotation once (one undo step).
// Wheel, keys and page clicks have no press or release: their changes are
// written live too, and restyle the annotation once they pause, so a burst
// is one step. The model's style part keeps that waiting restyle, the same
// one the colour panel's live colours use: it goes to the annotation
// selected when the changes began, and lands at once when the selection or
// the tab changes. The bar keeps no time of its own.
//
// Sizes: the panel is 653 × 44 (colours 254, size 148, picker 112, delete 28,
// three separators, six gaps of 10, padding 12 on each side). sizeHint() is
// that panel grown by FloatingPanelFrame::shadowMargins(), where its shadow
// is drawn.

#include "UI/Kit/FloatingPanelFrame.h"

#include "Editor/UuidMetaType.h"
#include "Models/RGBAColor.h"

#include <QAbstractButton>

#include <optional>
#include <vector>

class QLabel;
class QSlider;

namespace tavrelo::app {

class ColorPanelBridge;
class EditorModel;
class IconButton;
class SegmentedControl;

/// A 16-pixel colour circle padded to 22 × 22, ringed 2 pixels in the accent
/// colour when selected; without a colour it shows the colour wheel of the
/// "Other color…" dot. Checked (for accessibility) exactly when selected.
class ColorDot : public QAbstractButton {
    Q_OBJECT
public:
    ColorDot(std::optional<RGBAColor> color, const QString& name, QWidget* parent = nullptr);

    std::optional<RGBAColor> color() const { return color_; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    /// The model decides what is selected, never the click.
    void nextCheckState() override {}

private:
    std::optional<RGBAColor> color_;
};

/// The circle showing the current size: 4 to 14 pixels across in a 14 × 14
/// frame, in the stroke colour.
class SizePreview : public QWidget {
    Q_OBJECT
public:
    explicit SizePreview(QWidget* parent = nullptr);
    qreal diameter() const { return diameter_; }
    void setCircle(qreal diameter, const QColor& color);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal diameter_ = 4;
    QColor color_;
};

class StyleBar : public FloatingPanelFrame {
    Q_OBJECT
public:
    /// "Other color…" opens `colorPanel`.
    StyleBar(EditorModel& model, ColorPanelBridge& colorPanel, QWidget* parent = nullptr);

    /// With an annotation selected: its shape is a text or a counter;
    /// otherwise the tool is one of those.
    bool editsFontSize() const;
    /// With an annotation selected: its shape is a rectangle or an ellipse;
    /// otherwise the tool is one of those.
    bool fillApplies() const;

    /// The preview's diameter for value `v` on a slider from `low` to `high`.
    static qreal previewDiameter(double v, double low, double high);

    const std::vector<ColorDot*>& paletteDots() const { return paletteDots_; }
    ColorDot* customDot() const { return customDot_; }
    SizePreview* preview() const { return preview_; }
    QSlider* slider() const { return slider_; }
    QLabel* valueLabel() const { return valueLabel_; }
    SegmentedControl* shapeStyle() const { return shapeStyle_; }
    IconButton* deleteButton() const { return delete_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

public Q_SLOTS:
    void refresh();

private:
    void build();
    void sliderMoved(int value);

    EditorModel& model_;
    ColorPanelBridge& colorPanel_;
    std::vector<ColorDot*> paletteDots_;
    ColorDot* customDot_ = nullptr;
    SizePreview* preview_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    SegmentedControl* shapeStyle_ = nullptr;
    IconButton* delete_ = nullptr;
};

} // namespace tavrelo::app
