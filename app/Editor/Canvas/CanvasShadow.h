#pragma once
// The soft shadow under the canvas's image (black at α 0.22, blur 16, 3 px
// down), painted from one pre-blurred nine-slice pixmap made on first use,
// so a repaint costs nine small blits whatever the image's size.

#include <QRectF>

class QPainter;

namespace tavrelo::app::CanvasShadow {

/// How far the shadow reaches beyond the image on each side (before the offset).
inline constexpr int reach = 24;
/// The shadow's downward offset.
inline constexpr int offsetY = 3;

/// Paints the shadow of `imageRect` (viewport pixels); the image is painted over it.
void paint(QPainter& painter, const QRectF& imageRect);

} // namespace tavrelo::app::CanvasShadow
