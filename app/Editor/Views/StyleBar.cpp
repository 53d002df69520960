/*
 * Mirrors the model's drawing style in a row of controls and hands the user's changes back to the
 * model. Control runs in a circle: a click or a slider move calls a model setter, the model's
 * signals call refresh(), and refresh() writes the resulting state into the controls. One slider
 * serves two sizes, and editsFontSize() picks between them both when refresh() reads the model and
 * when sliderMoved() writes to it. The selected annotation, if there is one, outranks the current
 * tool in that choice and in whether the fill picker is enabled. build() has to come before the
 * first refresh(), which uses the controls without testing them.
 */
#include "Editor/Views/StyleBar.h"

#include "Editor/EditorModel.h"
#include "Editor/EditorPalette.h"
#include "Editor/EditorShortcuts.h"
#include "UI/ColorPanelBridge.h"
#include "UI/StableDigits.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/SegmentedControl.h"
#include "UI/Kit/ToolbarSeparator.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QConicalGradient>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace tavrelo::app {
namespace {

constexpr int panelHeight = 44;
constexpr int padding = 12;
constexpr int sliderWidth = 96;

struct SliderRange {
    int low;
    int high;
};
constexpr SliderRange fontSizeRange{12, 96};
constexpr SliderRange lineWidthRange{1, 24};

// fromRgbF() takes fractions from 0 to 1, so the components are passed on without scaling to 255.
QColor qColor(const RGBAColor& c) {
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// The shapes whose size on the slider is the style's fontSize; with others selected the slider
// edits lineWidth.
bool isTextLike(const AnnotationShape& shape) {
    return shape.is<AnnotationShape::Text>() || shape.is<AnnotationShape::Counter>();
}

bool isFillable(const AnnotationShape& shape) {
    return shape.is<AnnotationShape::Rectangle>() || shape.is<AnnotationShape::Ellipse>();
}

// The layout is returned without a parent; addLayout() on the bar's own layout takes ownership of
// it.
QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

ColorDot::ColorDot(std::optional<RGBAColor> color, const QString& name, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    // Checkable so that selection can be reported as the checked state. A click emits clicked but
    // leaves the check alone until refresh() sets it.
    setCheckable(true);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    setToolTip(name);
    setAccessibleName(name);
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Three pixels stay free on each side of the circle, which is where the selection ring goes.
    const QRectF circle(3, 3, 16, 16);
    if (color_) {
        painter.setBrush(qColor(*color_));
    } else {
        // Red stands at both ends so the wheel closes without a seam. With eight stops last is 7,
        // so green, at index 3, sits at 3/7 of the turn.
        QConicalGradient wheel(circle.center(), 0);
        const QColor stops[] = {Qt::red,  QColor(255, 149, 0),  Qt::yellow, Qt::green, Qt::cyan,
                                Qt::blue, QColor(175, 82, 222), Qt::red};
        const int last = int(std::size(stops)) - 1;
        for (int i = 0; i <= last; ++i) wheel.setColorAt(qreal(i) / last, stops[i]);
        painter.setBrush(wheel);
    }
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(circle);
    // Hairlines drawn inside their shapes: the path is inset by half the pen.
    QColor edge = Theme::primaryText();
    edge.setAlphaF(0.15f);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(edge, 1.0));
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    if (isSelected()) {
        painter.setPen(QPen(Theme::accent(), 2.0));
        // A 2-pixel pen on a path inset by 1 covers the outermost two pixels, leaving a one-pixel
        // gap before the circle.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

SizePreview::SizePreview(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

void SizePreview::setCircle(qreal diameter, const QColor& color) {
    // refresh() calls this on many model signals; an unchanged circle costs no repaint.
    if (diameter_ == diameter && color_ == color) return;
    diameter_ = diameter;
    color_ = color;
    update();
}

void SizePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    // The centre is taken from a QRectF because QRect::center() works in whole pixels: for 14 × 14
    // it would give (6, 6) instead of (7, 7), and the largest circle would be cut.
    const QPointF centre = QRectF(rect()).center();
    painter.drawEllipse(centre, diameter_ / 2, diameter_ / 2);
}

StyleBar::StyleBar(EditorModel& model, ColorPanelBridge& colorPanel, QWidget* parent)
    : FloatingPanelFrame(12, parent), model_(model), colorPanel_(colorPanel) {
    build();

    for (auto signal : {&EditorModel::styleChanged, &EditorModel::toolChanged, &EditorModel::fillShapesChanged})
        connect(&model_, signal, this, &StyleBar::refresh);
    // The selected annotation's shape comes from the current session.
    connect(&model_, &EditorModel::sessionChanged, this, &StyleBar::refresh);
    connect(&model_, &EditorModel::loadStateChanged, this, &StyleBar::refresh);
    // The model lands a restyle still waiting before the selection moves on.
    for (auto signal : {&EditorModel::selectedAnnotationIDChanged, &EditorModel::selectedIDChanged})
        connect(&model_, signal, this, &StyleBar::refresh);
    refresh();
}

void StyleBar::build() {
    auto* layout = new QHBoxLayout(this);
    // Inside the frame's own margins, where its shadow is drawn.
    layout->setContentsMargins(padding, 0, padding, 0);
    layout->setSpacing(10);

    auto* colours = row(7);
    for (std::size_t i = 0; i < EditorPalette::colors.size(); ++i) {
        const RGBAColor color = EditorPalette::colors[i];
        auto* dot = new ColorDot(color, EditorPalette::colorName(i), this);
        // The colour is captured by value, since the loop variable is gone by the time of a click.
        connect(dot, &QAbstractButton::clicked, this, [this, color] { model_.setStrokeColor(color); });
        paletteDots_.push_back(dot);
        colours->addWidget(dot);
    }
    customDot_ = new ColorDot(std::nullopt, tr("Other color…"), this);
    connect(customDot_, &QAbstractButton::clicked, this, [this] {
        // The callback holds a guarded pointer instead of this, so a colour reported after the
        // model is destroyed is dropped.
        QPointer<EditorModel> model(&model_);
        colorPanel_.show(
            model_.style().strokeColor,
            [model](RGBAColor color) {
                if (model) model->setStrokeColorLive(color);
            },
            this);
    });
    colours->addWidget(customDot_);
    layout->addLayout(colours);
    layout->addWidget(new ToolbarSeparator(this));

    auto* size = row(8);
    preview_ = new SizePreview(this);
    size->addWidget(preview_);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setFixedWidth(sliderWidth);
    slider_->setFocusPolicy(Qt::TabFocus);
    slider_->setAttribute(Qt::WA_MacSmallSize);
    // Changes by knob, wheel or key all arrive through valueChanged; press and release just mark
    // where a drag begins and ends.
    connect(slider_, &QSlider::valueChanged, this, &StyleBar::sliderMoved);
    connect(slider_, &QSlider::sliderPressed, this, [this] { model_.beginSizeDrag(); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { model_.endSizeDrag(); });
    size->addWidget(slider_);
    valueLabel_ = new QLabel(this);
    valueLabel_->setFont(Theme::font(12, QFont::Medium));
    Theme::useSecondaryText(valueLabel_);
    valueLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Wide enough for two digits and never under 22 pixels, so going from 9 to 10 does not shift
    // the controls to the right of it.
    valueLabel_->setFixedWidth(std::max(22, stableDigitWidth(valueLabel_->fontMetrics(), QStringLiteral("96"))));
    size->addWidget(valueLabel_);
    layout->addLayout(size);
    layout->addWidget(new ToolbarSeparator(this));

    shapeStyle_ = new SegmentedControl({tr("Outline"), tr("Fill")}, this);
    shapeStyle_->setFixedWidth(112);
    shapeStyle_->setAccessibleName(tr("Shape style"));
    for (int i = 0; i < shapeStyle_->count(); ++i) shapeStyle_->segment(i)->setFocusPolicy(Qt::TabFocus);
    // Index 1 is Fill, the second of the labels above; refresh() uses the same mapping in the
    // other direction.
    connect(shapeStyle_, &SegmentedControl::selectionChanged, this,
            [this](int index) { model_.setShapeFill(index == 1); });
    layout->addWidget(shapeStyle_);
    layout->addWidget(new ToolbarSeparator(this));

    delete_ = new IconButton(QStringLiteral("trash"), 28, this);
    delete_->setToolTip(Wording::text("Delete selected annotation (⌫)", {},
                                      EditorShortcuts::keys(EditorShortcuts::Command::deleteSelection)));
    delete_->setAccessibleName(tr("Delete selected annotation"));
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        if (!model_.selectedAnnotationID()) return;
        // The deletion works on the model's current selection, so the selection is cleared after
        // it, not before.
        model_.deleteSelectedAnnotation();
        model_.setSelectedAnnotationID(std::nullopt);
    });
    layout->addWidget(delete_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StyleBar::sizeHint() const {
    // The width comes from the contents, while the height is fixed at 44 plus the shadow's room
    // above and below.
    const QMargins shadow = shadowMargins();
    return {FloatingPanelFrame::sizeHint().width(), panelHeight + shadow.top() + shadow.bottom()};
}

// With the text tool active but a rectangle selected this is false, and the slider edits that
// rectangle's line width.
bool StyleBar::editsFontSize() const {
    if (const auto selected = model_.selectedAnnotation()) return isTextLike(selected->shape);
    return model_.tool() == EditorTool::text || model_.tool() == EditorTool::counter;
}

bool StyleBar::fillApplies() const {
    if (const auto selected = model_.selectedAnnotation()) return isFillable(selected->shape);
    return model_.tool() == EditorTool::rectangle || model_.tool() == EditorTool::ellipse;
}

// Maps low to 4 and high to 14, clamping values outside. A font size of 54 on 12 to 96 gives 42 /
// 84 * 10 + 4 = 9. high must be greater than low, or the division has no meaning.
qreal StyleBar::previewDiameter(double v, double low, double high) {
    return (std::clamp(v, low, high) - low) / (high - low) * 10 + 4;
}

void StyleBar::refresh() {
    const AnnotationStyle& style = model_.style();
    const RGBAColor stroke = style.strokeColor;
    bool paletteMatch = false;
    for (ColorDot* dot : paletteDots_) {
        const bool selected = dot->color() == stroke;
        dot->setSelected(selected);
        paletteMatch = paletteMatch || selected;
    }
    // The custom dot is lit whenever no palette colour equals the stroke exactly; a palette colour
    // picked in the colour panel lights its palette dot instead.
    customDot_->setSelected(!paletteMatch);

    const bool fontSize = editsFontSize();
    const SliderRange range = fontSize ? fontSizeRange : lineWidthRange;
    const double value = fontSize ? style.fontSize : style.lineWidth;
    {
        // Following the model is never a change by the user.
        const QSignalBlocker quiet(slider_);
        // The range goes first: on a switch from line width to a font size of 48, setting the
        // value first would clamp it to 24. Changing the range can move the knob by itself, which
        // the blocker keeps quiet as well.
        slider_->setRange(range.low, range.high);
        slider_->setValue(int(std::lround(value)));
    }
    slider_->setAccessibleName(fontSize ? tr("Text and number size") : tr("Line width"));
    // The label takes the model's value, not the slider's: a line width of 30 reads 30 while the
    // knob rests at 24.
    valueLabel_->setText(QString::number(static_cast<long long>(std::trunc(value))));
    preview_->setCircle(previewDiameter(value, range.low, range.high), qColor(stroke));

    shapeStyle_->setSelectedIndex(model_.fillShapes() ? 1 : 0);
    // When fill does not apply the picker is disabled but still shows the model's setting.
    shapeStyle_->setEnabled(fillApplies());
    delete_->setEnabled(model_.selectedAnnotationID().has_value());
}

// refresh() blocks the slider's signals, so its own writes do not come back through here.
// isSliderDown() tells the model whether the change belongs to a drag or to a wheel, key or page
// click.
void StyleBar::sliderMoved(int value) {
    // The slider moves in whole steps: its value is already the rounded one.
    model_.setSizeLive(editsFontSize() ? StyleEditor::Size::fontSize : StyleEditor::Size::lineWidth, value,
                       slider_->isSliderDown());
}

} // namespace tavrelo::app
