/*
 * Paints a rounded panel in three layers, shadow, fill and border, inside a widget that reserves
 * room for the shadow. The paint event hands panelRect() and the stored radius to the static
 * paintPanel(), which needs no frame and works on any painter.
 */
#include "UI/Kit/FloatingPanelFrame.h"

#include "UI/Kit/ShadowCache.h"
#include "UI/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrelo::app {

FloatingPanelFrame::FloatingPanelFrame(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(shadowMargins());
}

void FloatingPanelFrame::setRadius(qreal radius) {
    radius_ = radius;
    update();
}

QRect FloatingPanelFrame::panelRect() const { return rect().marginsRemoved(shadowMargins()); }

void FloatingPanelFrame::paintPanel(QPainter& painter, const QRectF& panel, qreal radius) {
    // The painter may belong to a caller, so its pen, brush and render hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The alpha has to be an integer: 0.12 * 255 is 30.6, which rounds to 31.
    paintShadow(painter, panel, ShadowStyle{radius, 12, {0, 4}, QColor(0, 0, 0, qRound(0.12 * 255))});
    QPainterPath shape;
    shape.addRoundedRect(panel, radius, radius);
    painter.fillPath(shape, Theme::color(ThemeColor::panel));
    // The border lies inside the shape: its path is inset by half the pen.
    painter.setPen(QPen(Theme::color(ThemeColor::border), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.restore();
}

void FloatingPanelFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPanel(painter, panelRect(), radius_);
}

} // namespace tavrelo::app
