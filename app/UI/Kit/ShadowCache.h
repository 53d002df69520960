#pragma once
// Soft shadows of rounded rectangles, blurred once and drawn as nine slices.
// QGraphicsDropShadowEffect would render the widget and all its children
// again on every paint; a cached slice image costs a few blits.

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace tavrelo::app {

struct ShadowStyle {
    qreal radius = 12;  ///< corner radius of the shape that casts it
    qreal blur = 12;    ///< blur radius; the Gaussian's sigma is half of it
    QPointF offset{0, 4};
    QColor color{0, 0, 0, 31}; ///< black at 0.12
};

/// Draws the shadow that a rounded rectangle `shape` casts.
void paintShadow(QPainter& painter, const QRectF& shape, const ShadowStyle& style);

} // namespace tavrelo::app
