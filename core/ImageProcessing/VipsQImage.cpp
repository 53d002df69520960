#include "ImageProcessing/VipsQImage.h"

#include "ImageProcessing/VipsFiles.h"
#include "ImageProcessing/VipsRuntime.h"

#include <QColorSpace>

#include <cstring>

namespace tavrelo {

using vips::VImage;

namespace {

bool isRGB(const VImage& image) {
    const auto i = image.interpretation();
    return (i == VIPS_INTERPRETATION_sRGB || i == VIPS_INTERPRETATION_RGB16) && image.bands() >= 3;
}

} // namespace

QImage toQImage(const VImage& source) {
    if (!VipsRuntime::ensureInitialized()) throw vips::VError("libvips is not available");
    VImage image = source;
    QColorSpace space = QColorSpace::SRgb;
    const auto icc = blobField(image, VIPS_META_ICC_NAME);
    if (icc && isRGB(image)) {
        const QColorSpace own = QColorSpace::fromIccProfile(QByteArray(icc->data(), static_cast<int>(icc->size())));
        if (own.isValid()) {
            space = own;
        } else {
            image = image.icc_transform("srgb", VImage::option()->set("embedded", true));
        }
    } else if (icc) {
        image = image.icc_transform("srgb", VImage::option()->set("embedded", true));
    }
    if (image.format() == VIPS_FORMAT_USHORT && isRGB(image)) image = (image >> 8).cast(VIPS_FORMAT_UCHAR);
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    const bool alpha = image.has_alpha();
    if (image.bands() == 3) image = image.bandjoin_const({255});
    if (image.bands() > 4) image = image.extract_band(0, VImage::option()->set("n", 4));

    size_t size = 0;
    void* pixels = image.write_to_memory(&size);
    const int w = image.width(), h = image.height();
    QImage out(w, h, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (out.isNull()) {
        g_free(pixels);
        throw vips::VError("no memory for the image");
    }
    const auto* src = static_cast<const unsigned char*>(pixels);
    for (int y = 0; y < h; ++y) std::memcpy(out.scanLine(y), src + static_cast<size_t>(y) * w * 4, size_t(w) * 4);
    g_free(pixels);
    out.setColorSpace(space);
    return out;
}

VImage fromQImage(const QImage& source) {
    if (!VipsRuntime::ensureInitialized()) throw vips::VError("libvips is not available");
    if (source.isNull()) return VImage();
    const bool alpha = source.hasAlphaChannel();
    // Qt's conversion un-premultiplies with correct rounding.
    const QImage rgba = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int w = rgba.width(), h = rgba.height(), bands = alpha ? 4 : 3;
    const size_t row = static_cast<size_t>(w) * bands;
    std::string buffer(row * h, '\0');
    for (int y = 0; y < h; ++y) std::memcpy(buffer.data() + row * y, rgba.constScanLine(y), row);
    VipsImage* raw = vips_image_new_from_memory_copy(buffer.data(), buffer.size(), w, h, bands, VIPS_FORMAT_UCHAR);
    if (!raw) throw vips::VError();
    VImage image(raw);
    image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const QColorSpace space = source.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        const QByteArray icc = space.iccProfile();
        if (!icc.isEmpty())
            vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, icc.constData(), icc.size());
    }
    return image;
}

} // namespace tavrelo
