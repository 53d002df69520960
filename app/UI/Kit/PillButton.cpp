/*
 * Sizes a button around its measured label and paints shadow, fill, border and label in that
 * order. paintPill() does the drawing for both routes of paintEvent(): straight onto the widget at
 * full opacity, or into an off-screen pixmap that is then blended as a whole. sizeHint() adds the
 * same shadow margins that pillRect() removes.
 */
#include "UI/Kit/PillButton.h"

#include "UI/Kit/PillLabel.h"
#include "UI/Kit/ShadowCache.h"
#include "UI/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrelo::app {
namespace {
constexpr int pillHeight = 28;
constexpr int padding = 11;
constexpr qreal radius = 7;
} // namespace

PillButton::PillButton(const QString& title, const QString& symbol, bool prominent, QWidget* parent)
    : HoverButton(parent), symbol_(symbol), prominent_(prominent) {
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
}

void PillButton::setProminent(bool prominent) {
    prominent_ = prominent;
    update();
}

QSize PillButton::sizeHint() const {
    const QSize label = PillLabel::measure(text(), symbol_);
    // A label 60 wide gives a pill of 82 by 28 and, with the margins, a widget of 86 by 32.
    return QSize(label.width() + 2 * padding, pillHeight).grownBy(shadowMargins());
}

void PillButton::paintPill(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillRect();
    paintShadow(painter, pill,
                ShadowStyle{radius, 2, {0, 1}, QColor(0, 0, 0, qRound((prominent_ ? 0.15 : 0.05) * 255))});
    QPainterPath shape;
    shape.addRoundedRect(pill, radius, radius);
    if (prominent_) {
        painter.fillPath(shape, Theme::accent());
    } else {
        painter.fillPath(shape, Theme::color(isHovered() ? ThemeColor::raised : ThemeColor::panel));
        painter.setPen(QPen(Theme::color(ThemeColor::border), 1.0));
        // Both callers pass a fresh painter, which has no brush, so this strokes the outline
        // without filling it again.
        painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    PillLabel::paint(painter, pillRect(), text(), symbol_, prominent_ ? QColor(Qt::white) : Theme::primaryText(),
                     devicePixelRatioF());
}

void PillButton::paintEvent(QPaintEvent*) {
    // The opacity applies to the button as one picture, not to each layer.
    const qreal opacity = !isEnabled() ? 0.45 : isDown() ? 0.8 : 1.0;
    QPainter painter(this);
    if (opacity == 1.0) {
        paintPill(painter);
        return;
    }
    // Allocated in device pixels, while the ratio set next lets paintPill() keep using widget
    // coordinates: at ratio 2, 86 by 32 becomes 172 by 64.
    QPixmap layer(size() * devicePixelRatioF());
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the pixmap is drawn.
        QPainter layerPainter(&layer);
        paintPill(layerPainter);
    }
    painter.setOpacity(opacity);
    painter.drawPixmap(0, 0, layer);
}

} // namespace tavrelo::app
