/*
 * Turns an image into encoded bytes and stores bytes on disk, reporting failures as values. The
 * encode overloads lead into one another: a QImage becomes a VImage, the process's capabilities
 * are added, and the last overload checks the format, flattens for JPEG and picks the encoder.
 * Writing is a separate step that takes finished bytes, so a failed encode never touches the
 * destination.
 */
#include "ImageProcessing/ImageExporter.h"

#include "Files/AtomicFileWriter.h"
#include "Files/AtomicReplace.h"
#include "ImageProcessing/ConversionOptions.h"
#include "ImageProcessing/ImageCodecCapabilities.h"
#include "ImageProcessing/VipsEncoding.h"
#include "ImageProcessing/VipsQImage.h"
#include "ImageProcessing/WebPEncoder.h"

namespace tavrelo {

using vips::VImage;

std::optional<double> ImageExporter::encoderQuality(ImageFormat format, double quality) {
    if (!supportsQuality(format)) return std::nullopt;
    return clampedQuality(quality);
}

Expected<std::string, ImageExportError> ImageExporter::encode(QImage image, ImageFormat format, double quality) {
    try {
        // The conversion stays inside the try because it can throw before the next overload, with
        // its own handlers, is reached.
        return encode(fromQImage(std::move(image)), format, quality);
    } catch (const std::exception&) {
        // libvips' errors and memory that cannot be had alike.
        vips_error_clear();
        return unexpected(ImageExportError::encodingFailed());
    }
}

Expected<std::string, ImageExportError> ImageExporter::encode(const VImage& source, ImageFormat format,
                                                              double quality) {
    return encode(source, format, quality, ImageCodecCapabilities::current());
}

Expected<std::string, ImageExportError> ImageExporter::encode(const VImage& source, ImageFormat format, double quality,
                                                              const ImageCodecCapabilities& capabilities) {
    // This check comes first, so an unsupported format is reported as such even when the image is
    // empty too.
    if (!capabilities.encodable.contains(format)) return unexpected(ImageExportError::unsupportedFormat(format));
    // A default-constructed VImage holds a null pointer, which has_alpha below must not be given.
    if (source.get_image() == nullptr) return unexpected(ImageExportError::encodingFailed());
    VImage image = source;
    // JPEG has no alpha channel. Other formats keep theirs.
    if (format == ImageFormat::jpeg && image.has_alpha()) {
        auto flat = flattenAlpha(image, RGBAColor{1, 1, 1, 1});
        if (!flat) return unexpected(ImageExportError::encodingFailed());
        image = std::move(*flat);
    }
    const std::optional<double> q = encoderQuality(format, quality);
    try {
        // WebP always gets a quality from encoderQuality, so the 1 is only a fallback. For PNG and
        // TIFF the empty optional is passed on. A JPEG quality of 1.7 is clamped to 1 before
        // vipsQuality converts it.
        Expected<std::string, ConversionError> bytes =
            format == ImageFormat::webp
                ? WebPEncoder::encode(image, q.value_or(1), false)
                : encodeWithVips(image, format, q ? std::optional<int>(vipsQuality(*q)) : std::nullopt);
        if (!bytes) return unexpected(ImageExportError::encodingFailed());
        return std::move(*bytes);
    } catch (const std::exception&) {
        // The encoded bytes (as large as the pixels, at worst) could not be had.
        vips_error_clear();
        return unexpected(ImageExportError::encodingFailed());
    }
}

Expected<std::string, ImageExportError> ImageExporter::write(std::string_view bytes, const std::string& destination,
                                                             bool overwrite) {
    if (overwrite) {
        // A new file gets the mode any file the user saves gets (0666 less the umask).
        if (!atomicReplace(destination, bytes, ReplaceOptions{.newFileMode = 0666, .keepExistingMode = true}))
            return unexpected(ImageExportError::writeFailed());
        return destination;
    }
    auto written = AtomicFileWriter::writeNew(bytes, destination);
    if (!written) return unexpected(ImageExportError::writeFailed());
    // The path can differ from the requested destination when that name was taken, so callers must
    // use the returned one.
    return std::move(*written);
}

std::optional<VImage> ImageExporter::flattenAlpha(const VImage& source, const RGBAColor& background) {
    try {
        VImage image = source;
        // 8-bit sRGB and 16-bit RGB stay as they are, which keeps 16-bit depth; everything else is
        // converted, so that the three background values match three colour bands.
        const auto interpretation = image.interpretation();
        if (interpretation != VIPS_INTERPRETATION_sRGB && interpretation != VIPS_INTERPRETATION_RGB16)
            image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        // An opaque image returns here, possibly converted to sRGB, and the background plays no
        // part.
        if (!image.has_alpha()) return image;
        // The full-scale value serves both as opaque alpha and as the scale of the 0 to 1
        // background. Red 0.5 with alpha 0.5 gives 63.75 in 8 bits; a pixel of 200 with alpha 128
        // over it becomes (200·128 + 63.75·127) / 255, about 132.14, stored as 132.
        const double maxAlpha = image.format() == VIPS_FORMAT_USHORT ? 65535 : 255;
        const double a = background.alpha;
        const std::vector<double> colour{background.red * a * maxAlpha, background.green * a * maxAlpha,
                                         background.blue * a * maxAlpha};
        // In floating point, rounded back to the nearest level (libvips' own
        // flatten truncates).
        return image.cast(VIPS_FORMAT_FLOAT)
            .flatten(VImage::option()->set("background", colour)->set("max_alpha", maxAlpha))
            .rint()
            .cast(image.format());
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace tavrelo
