#pragma once
// Small images and pixel probes for the renderer's tests.

#include "Models/AnnotationDocument.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

namespace tavrelo::test {

/// An image of one colour.
QImage solidImage(QSize size, const QColor& color, QImage::Format format = QImage::Format_ARGB32);

/// The annotations rendered onto `image`, with an optional crop; fails the
/// calling test (and gives a null image) when rendering fails.
QImage renderOnto(const QImage& image, std::vector<Annotation> annotations, std::optional<Rect> crop = std::nullopt);

/// The smallest rectangle holding every pixel for which `marked` holds (ARGB,
/// premultiplied); empty when there is none.
QRect boundsWhere(const QImage& image, const std::function<bool(QRgb)>& marked);

/// Whether two images hold the same pixels, whatever their formats and colour spaces.
bool samePixels(const QImage& a, const QImage& b);

/// Pixels that are not fully transparent.
inline QRect inkBounds(const QImage& image) {
    return boundsWhere(image, [](QRgb p) { return qAlpha(p) != 0; });
}

} // namespace tavrelo::test
