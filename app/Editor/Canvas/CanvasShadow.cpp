#include "Editor/Canvas/CanvasShadow.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <qdrawutil.h>

#include <cmath>

namespace tavrelo::app::CanvasShadow {

namespace {

constexpr double alpha = 0.22;
/// A blur radius of 16 is a Gaussian of about half that deviation.
constexpr double sigma = 8;

/// The share of a unit-wide Gaussian-blurred edge [a, b] at t.
double coverage(double t, double a, double b) {
    const double k = 1 / (sigma * std::sqrt(2.0));
    return 0.5 * (std::erf((t - a) * k) - std::erf((t - b) * k));
}

/// A square of side 4·reach + 1 holding the blurred shadow of a square whose
/// edges lie `reach` inside it: its corners and edges are the nine slices.
const QPixmap& slices() {
    static const QPixmap pixmap = [] {
        const int side = 4 * reach + 1;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        const double lo = reach;
        const double hi = side - reach;
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            const double cy = coverage(y + 0.5, lo, hi);
            for (int x = 0; x < side; ++x) {
                const int a = static_cast<int>(std::lround(255 * alpha * cy * coverage(x + 0.5, lo, hi)));
                row[x] = qRgba(0, 0, 0, a);
            }
        }
        return QPixmap::fromImage(image);
    }();
    return pixmap;
}

} // namespace

void paint(QPainter& painter, const QRectF& imageRect) {
    const QRect target = imageRect.toAlignedRect().adjusted(-reach, -reach + offsetY, reach, reach + offsetY);
    const int slice = 2 * reach;
    const QMargins margins(slice, slice, slice, slice);
    qDrawBorderPixmap(&painter, target, margins, slices());
}

} // namespace tavrelo::app::CanvasShadow
