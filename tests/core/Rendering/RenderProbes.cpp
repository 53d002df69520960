/*
 * Makes plain images, renders annotations onto them and reduces the result to a comparison or a
 * bounding rectangle. Both probes convert to premultiplied ARGB first, so tests can ignore the
 * format a render returns.
 */
#include "RenderProbes.h"

#include "Rendering/AnnotationRenderer.h"

#include <QColorSpace>

#include <gtest/gtest.h>

namespace tavrelo::test {

QImage solidImage(QSize size, const QColor& color, QImage::Format format) {
    QImage image(size, format);
    image.fill(color);
    return image;
}

QImage renderOnto(const QImage& image, std::vector<Annotation> annotations, std::optional<Rect> crop) {
    // The recorded size need not match `image`, since the renderer goes by the pixels it is given.
    const AnnotationDocument document(Size{800, 600}, crop, std::move(annotations));
    auto rendered = AnnotationRenderer::render(image, document);
    if (!rendered) {
        // A non-fatal failure, because GoogleTest's fatal assertions can't be used in a function
        // that returns a value.
        ADD_FAILURE() << "render failed: " << renderErrorName(rendered.error());
        return {};
    }
    return *rendered;
}

bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Clearing the tags after conversion leaves the stored values alone to decide.
    pa.setColorSpace(QColorSpace());
    pb.setColorSpace(QColorSpace());
    return pa == pb;
}

QRect boundsWhere(const QImage& image, const std::function<bool(QRgb)>& marked) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRect found;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Uniting with a null rectangle gives the other one, so the first marked pixel needs
            // no special case.
            if (marked(row[x])) found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

} // namespace tavrelo::test
