#include "ImageProcessing/VipsQImage.h"

#include "ImageProcessing/VipsFiles.h"
#include "ImageProcessing/VipsRuntime.h"
#include "ImageProcessing/VipsStop.h"

#include <QColorSpace>

#include <new>

namespace tavrelo {

using vips::VImage;

namespace {

bool isRGB(const VImage& image) {
    const auto i = image.interpretation();
    return (i == VIPS_INTERPRETATION_sRGB || i == VIPS_INTERPRETATION_RGB16) && image.bands() >= 3;
}

/// The pixels of a 32-bit QImage seen as a libvips image of four 8-bit bands,
/// in place: rows of a 32-bit image follow each other without padding.
VipsImage* fourBandsOver(const QImage& image) {
    return vips_image_new_from_memory(image.constBits(), static_cast<size_t>(image.sizeInBytes()), image.width(),
                                      image.height(), 4, VIPS_FORMAT_UCHAR);
}

void releaseQImage(VipsImage*, QImage* image) {
    delete image;
}

} // namespace

QImage toQImage(const VImage& source, std::stop_token stop) {
    VipsRuntime::require();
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

    // The pipeline above is lazy: the file is decoded and converted strip by
    // strip straight into the QImage's own pixels, with no full-size buffer
    // in between.
    QImage out(image.width(), image.height(), alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (out.isNull()) throw std::bad_alloc();
    const VImage target(fourBandsOver(out));
    if (target.get_image() == nullptr) throw vips::VError();
    const EvaluationStop watch(target, std::move(stop));
    if (vips_image_write(image.get_image(), target.get_image()) != 0) throw vips::VError();
    out.setColorSpace(space);
    return out;
}

VImage fromQImage(QImage source) {
    VipsRuntime::require();
    if (source.isNull()) return VImage();
    const bool alpha = source.hasAlphaChannel();
    // Four bands either way, so the rows have no padding and libvips can read
    // the QImage's own pixels. When the caller handed its only reference over,
    // the conversion (Qt's, which un-premultiplies with correct rounding)
    // happens in place.
    const QImage::Format format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888;
    source.convertTo(format);
    if (source.bytesPerLine() != static_cast<qsizetype>(source.width()) * 4) source = source.copy();
    if (source.isNull() || source.format() != format) throw std::bad_alloc();
    // The libvips image keeps a reference to the pixels until it is closed.
    auto* pixels = new QImage(std::move(source));
    VipsImage* raw = fourBandsOver(*pixels);
    if (!raw) {
        delete pixels;
        throw vips::VError();
    }
    g_signal_connect(raw, "postclose", G_CALLBACK(releaseQImage), pixels);
    raw->Type = VIPS_INTERPRETATION_sRGB;
    VImage image(raw);
    if (!alpha) image = image.extract_band(0, VImage::option()->set("n", 3));
    const QColorSpace space = pixels->colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        const QByteArray icc = space.iccProfile();
        if (!icc.isEmpty())
            vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, icc.constData(), icc.size());
    }
    return image;
}

} // namespace tavrelo
