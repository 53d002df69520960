/*
 * Draws a soft shadow by blurring a small rounded rectangle once and stretching the result to fit.
 * paintShadow() gets a pixmap from slicesFor(), which builds it on first use for each radius,
 * blur, colour and device pixel ratio, then draws it as nine slices. The shape's size and the
 * offset are left out of the cache key because they only stretch and place the slices. The cache
 * is an unlocked static, so calls must stay on the GUI thread.
 */
#include "UI/Kit/ShadowCache.h"

#include <qdrawutil.h>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <vector>

namespace tavrelo::app {
namespace {

// Separable Gaussian blur of the alpha channel (the image holds one colour).
void blurAlpha(QImage& image, qreal sigma) {
    if (sigma <= 0) return;
    // Three sigmas cover nearly all of the curve's weight; a sigma of 6 gives a reach of 18 and a
    // kernel of 37 entries.
    const int reach = int(std::ceil(sigma * 3));
    std::vector<float> kernel(std::size_t(2 * reach + 1));
    float sum = 0;
    for (int i = -reach; i <= reach; ++i) sum += kernel[std::size_t(i + reach)] = std::exp(-float(i * i) / float(2 * sigma * sigma));
    // With weights that sum to 1, an area of even alpha wider than the kernel keeps its alpha.
    for (float& k : kernel) k /= sum;
    const int w = image.width();
    const int h = image.height();
    std::vector<float> alpha(std::size_t(w * h));
    std::vector<float> temp(std::size_t(w * h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[std::size_t(y * w + x)] = float(qAlpha(line[x]));
    }
    // Rows are blurred into temp, then columns from temp back into the image, so the work per
    // pixel grows with the kernel's length and not its square. Samples outside the image count as
    // transparent.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -reach; i <= reach; ++i) {
                const int xx = x + i;
                if (xx >= 0 && xx < w) acc += alpha[std::size_t(y * w + xx)] * kernel[std::size_t(i + reach)];
            }
            temp[std::size_t(y * w + x)] = acc;
        }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -reach; i <= reach; ++i) {
                const int yy = y + i;
                if (yy >= 0 && yy < h) acc += temp[std::size_t(yy * w + x)] * kernel[std::size_t(i + reach)];
            }
            // Only alpha is kept, as slicesFor() adds the colour afterwards; black is valid at any
            // alpha in a premultiplied image.
            line[x] = qRgba(0, 0, 0, qBound(0, int(std::lround(acc)), 255));
        }
    }
}

struct Slices {
    QPixmap pixmap;
    int margin = 0;  ///< how far the shadow reaches outside the shape
    int corner = 0;  ///< size of each corner slice
};

Slices slicesFor(const ShadowStyle& style, qreal dpr) {
    const qreal sigma = style.blur / 2;
    const int margin = int(std::ceil(sigma * 3));
    const int radius = int(std::ceil(style.radius));
    // A shape with one stretchable pixel between its rounded corners.
    const int shape = 2 * radius + 3;
    // Radius 12 and blur 12 give sigma 6, margin 18, shape 27 and side 63.
    const int side = shape + 2 * margin;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(style.radius).arg(style.blur).arg(style.color.rgba()).arg(dpr);
    static QHash<QString, Slices> cache;
    if (const auto hit = cache.constFind(key); hit != cache.constEnd()) return *hit;

    QImage image(QSize(side, side) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // This painter has to end before blurAlpha() works on the image's scan lines.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(margin, margin, shape, shape), style.radius, style.radius);
    }
    // The image is in device pixels, so sigma scales too: 6 becomes 12 at ratio 2.
    blurAlpha(image, sigma * dpr);
    {
        QPainter painter(&image);
        // SourceIn takes the colour from the fill and multiplies its alpha by the blurred one: 31
        // stays 31 under full alpha and becomes about 16 under 128.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), style.color);
    }
    // In the example above each corner is 31, and 63 - 2 * 31 leaves the one pixel that stretches.
    Slices slices{QPixmap::fromImage(image), margin, margin + radius + 1};
    slices.pixmap.setDevicePixelRatio(dpr);
    cache.insert(key, slices);
    return slices;
}

} // namespace

void paintShadow(QPainter& painter, const QRectF& shape, const ShadowStyle& style) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Slices slices = slicesFor(style, dpr);
    // The pixmap includes the blur's reach, so the target grows by the same margin after the
    // offset.
    const QRect target =
        shape.translated(style.offset).adjusted(-slices.margin, -slices.margin, slices.margin, slices.margin).toRect();
    const QMargins corners(slices.corner, slices.corner, slices.corner, slices.corner);
    qDrawBorderPixmap(&painter, target, corners, slices.pixmap);
}

} // namespace tavrelo::app
