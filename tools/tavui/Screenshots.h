#pragma once
// Generated screenshot-like images for tavui's pictures: a window with a
// title bar, rows of small text, 1-px rules and a coloured block.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace tavui {

inline QImage screenshotLike(int w, int h) {
    QImage image(w, h, QImage::Format_RGBX8888);
    image.fill(QColor(246, 246, 248));
    QPainter p(&image);
    const double k = w / 1100.0;
    p.fillRect(QRectF(0, 0, w, 36 * k), QColor(222, 224, 230));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(9, int(12 * k)));
    p.setFont(font);
    p.setPen(QColor(40, 40, 48));
    const int step = std::max(14, int(22 * k));
    for (int y = int(60 * k), row = 0; y < h - step; y += step, ++row)
        p.drawText(QPointF(30 * k, y), QStringLiteral("Row %1 — the quick brown fox jumps over the lazy dog").arg(row));
    p.setPen(QPen(QColor(60, 60, 70), 1));
    for (int x = 0; x < w; x += 50) p.drawLine(QPointF(x + 0.5, 36 * k), QPointF(x + 0.5, h));
    p.fillRect(QRectF(w * 0.55, h * 0.3, w * 0.35, h * 0.4), QColor(70, 110, 190));
    return image;
}

} // namespace tavui
