#include "ImageProcessing/NativeImageEngine.h"

#include "Files/AtomicFileWriter.h"
#include "ImageProcessing/ColorProfile.h"
#include "ImageProcessing/ExifEditing.h"
#include "ImageProcessing/ImageExporter.h"
#include "ImageProcessing/ImageFileType.h"
#include "ImageProcessing/IptcBlocks.h"
#include "ImageProcessing/JpegSegments.h"
#include "ImageProcessing/VipsEncoding.h"
#include "ImageProcessing/VipsFiles.h"
#include "ImageProcessing/VipsRuntime.h"
#include "ImageProcessing/WebPEncoder.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <sys/stat.h>

namespace tavrelo {

using vips::VImage;

namespace {

/// What the engine reads from the source before decoding.
struct SourceHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bands = 4;
    int orientation = 1;
    bool cmyk = false;
    std::string loader; ///< the file loader's nickname
    std::optional<std::string> exif;
    std::optional<std::string> iptc;
};

/// Why the loaders refused a file: its name says an image format they never
/// read (BMP, SVG, ...), or it is no readable image. The name decides only
/// after a refusal, so a readable image under a wrong extension converts.
ConversionError refusal(const std::string& path) {
    const auto type = ImageFileType::ofName(path);
    return type && !ImageFileType::isReadable(*type) ? ConversionError::unsupportedInputFormat()
                                                     : ConversionError::unreadableInput();
}

Expected<SourceHeader, ConversionError> readHeader(const std::string& path) {
    try {
        const VImage image = openImageHeader(path);
        SourceHeader h;
        h.width = image.width();
        h.height = image.height();
        if (h.width <= 0 || h.height <= 0) return unexpected(ConversionError::unreadableInput());
        h.bands = image.bands();
        h.orientation = orientationOf(image);
        h.cmyk = image.interpretation() == VIPS_INTERPRETATION_CMYK;
        if (image.get_typeof("vips-loader") != 0)
            h.loader = std::string(VipsRuntime::fileLoaderOf(image.get_string("vips-loader")));
        h.exif = blobField(image, VIPS_META_EXIF_NAME);
        h.iptc = blobField(image, VIPS_META_IPTC_NAME);
        return h;
    } catch (const vips::VError&) {
        vips_error_clear();
        return unexpected(refusal(path));
    }
}

/// Upright at the target size, and lazy: the pixels are decoded while the
/// encoder reads them, strip by strip, so a conversion never holds the whole
/// decoded image beside the encoder's own copy (eight conversions side by
/// side held eight full-size decodes). Throws vips::VError when the file
/// cannot be opened for decoding.
VImage decoding(const std::string& path, Size displayed, Size target) {
    const auto largest =
        static_cast<int>(std::min(std::max(target.width, target.height), std::max(displayed.width, displayed.height)));
    VImage image = thumbnailOfFile(path, largest);
    const int tw = static_cast<int>(target.width), th = static_cast<int>(target.height);
    if (image.width() != tw || image.height() != th)
        image = image.thumbnail_image(tw, VImage::option()->set("height", th)->set("size", VIPS_SIZE_FORCE));
    return image;
}

/// After an encoder failed on a lazy decode: whether the source's pixels
/// decode at all, so that a damaged source is told apart from a failing
/// encoder. Decodes once more, into nothing (only ever on that failure path).
bool decodesFully(const std::string& path, Size displayed, Size target) {
    try {
        (void)decoding(path, displayed, target).avg();
        return true;
    } catch (const vips::VError&) {
        vips_error_clear();
        return false;
    }
}

/// The WebP path's colour warning, and the image the WebP encoder gets: a
/// profile that is sRGB already (or unreadable) is dropped, so the encoder
/// does not transform for nothing; any other profile stays and is converted.
bool prepareColourForWebP(VImage& image, bool sourceWasCmyk) {
    const auto icc = blobField(image, VIPS_META_ICC_NAME);
    if (!icc) return sourceWasCmyk;
    const ColorProfileKind kind = classifyColorProfile(*icc);
    if (kind == ColorProfileKind::other) return true;
    if (kind != ColorProfileKind::grayGamma22) {
        image = image.copy();
        image.remove(VIPS_META_ICC_NAME);
    }
    return sourceWasCmyk;
}

void setBlob(VImage& image, const char* field, const std::string& bytes) {
    vips_image_set_blob_copy(image.get_image(), field, bytes.data(), bytes.size());
}

/// libvips' savers with the metadata the options ask for: none with strip;
/// with preserve the source's EXIF (edited to describe the output), and its
/// IPTC where the output can carry it.
Expected<std::string, ConversionError> encodeWithVipsAndMetadata(const VImage& image, const ConversionOptions& options,
                                                                 const SourceHeader& source) {
    const ImageFormat format = options.outputFormat;
    const std::optional<int> quality =
        supportsQuality(format) ? std::optional<int>(vipsQuality(options.quality)) : std::nullopt;
    if (options.metadata == MetadataPolicy::strip) return encodeWithVips(image, format, quality);

    const std::optional<std::string> exif = source.exif ? exifForConvertedImage(*source.exif) : std::nullopt;
    if (format == ImageFormat::jpeg) {
        // The JPEG saver writes an EXIF block of its own, pixel dimensions
        // included, so the chosen segments replace whatever it wrote. The
        // source's IPTC records (bare in a TIFF, in a Photoshop block in a
        // JPEG) go into the Photoshop block a JPEG keeps them in.
        auto bytes = encodeWithVips(image, format, quality);
        if (!bytes) return bytes;
        const std::optional<std::string> iptcRecords = source.iptc ? iptc::records(*source.iptc) : std::nullopt;
        const std::optional<std::string> app13 =
            iptcRecords ? std::optional<std::string>(iptc::photoshopBlock(*iptcRecords)) : std::nullopt;
        auto withMetadata = jpeg::withMetadataSegments(*bytes, {exif, app13});
        if (!withMetadata) return unexpected(ConversionError::encodingFailed());
        return std::move(*withMetadata);
    }
    try {
        VImage tagged = withoutSourceMetadata(image);
        if (exif) setBlob(tagged, VIPS_META_EXIF_NAME, *exif);
        // No IPTC here: libvips' PNG and HEIF savers have no place for it,
        // and its TIFF saver stores only a quarter of the tag's bytes with
        // this libtiff (it counts the tag in 4-byte units, libtiff in bytes),
        // which would leave a damaged block in the file.
        return vipsSaveToBuffer(tagged, format, quality);
    } catch (const vips::VError&) {
        vips_error_clear();
        return unexpected(ConversionError::encodingFailed());
    }
}

std::int64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

Expected<EncodedImage, ConversionError> encodeImpl(const NativeImageEngine& engine, MemoryBudget& budget,
                                                   const std::string& source, const ConversionOptions& options,
                                                   std::stop_token stop) {
    if (stop.stop_requested()) return unexpected(ConversionError::cancelled());
    const ImageFormat format = options.outputFormat;
    if (!engine.supportedOutputFormats().contains(format))
        return unexpected(ConversionError::unsupportedOutputFormat(format));

    const auto header = readHeader(source);
    if (!header) return unexpected(header.error());
    if (pixelCount(header->width, header->height) > NativeImageEngine::maximumPixelCount)
        return unexpected(ConversionError::imageTooLarge());

    Size displayed{static_cast<double>(header->width), static_cast<double>(header->height)};
    if (header->orientation >= 5) std::swap(displayed.width, displayed.height);
    const Size target = NativeImageEngine::targetSize(displayed, options.resize, options.allowUpscaling);
    // The target is checked like the source: an enlargement to a huge typed
    // size must fail here, not while allocating it.
    if (target.width * target.height > static_cast<double>(NativeImageEngine::maximumPixelCount))
        return unexpected(ConversionError::imageTooLarge());
    if (format == ImageFormat::webp &&
        !WebPEncoder::fitsFormat(static_cast<std::int64_t>(target.width), static_cast<std::int64_t>(target.height)))
        return unexpected(ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp));

    // Waits while the conversions beside this one hold too much to add its own.
    const NativeImageEngine::WorkingSet work{header->loader,
                                             fileSize(source),
                                             header->bands,
                                             displayed,
                                             target,
                                             header->orientation >= 5,
                                             format,
                                             vipsQuality(options.quality)};
    const std::optional<MemoryBudget::Reservation> reservation =
        budget.reserve(NativeImageEngine::workingBytes(work), stop);
    if (!reservation) return unexpected(ConversionError::cancelled());

    VImage image;
    try {
        image = decoding(source, displayed, target);
    } catch (const vips::VError&) {
        vips_error_clear();
        return unexpected(ConversionError::unreadableInput());
    }
    if (stop.stop_requested()) return unexpected(ConversionError::cancelled());

    EncodedImage out;
    out.format = format;
    Expected<std::string, ConversionError> bytes = std::string();
    switch (format) {
    case ImageFormat::webp: {
        if (prepareColourForWebP(image, header->cmyk))
            out.warnings.push_back(ConversionWarning::colorProfileConvertedToSRGB);
        if (options.metadata == MetadataPolicy::preserve)
            out.warnings.push_back(ConversionWarning::metadataNotPreserved);
        bytes = WebPEncoder::encode(image, options.quality, options.lossless, stop);
        break;
    }
    case ImageFormat::jpeg:
        if (image.has_alpha()) {
            auto flat = ImageExporter::flattenAlpha(image, options.opaqueBackground);
            if (!flat) return unexpected(ConversionError::encodingFailed());
            image = std::move(*flat);
        }
        bytes = encodeWithVipsAndMetadata(image, options, *header);
        break;
    case ImageFormat::png:
    case ImageFormat::heic:
    case ImageFormat::tiff: bytes = encodeWithVipsAndMetadata(image, options, *header); break;
    }
    if (!bytes) {
        if (bytes.error() == ConversionError::encodingFailed() && !decodesFully(source, displayed, target))
            return unexpected(ConversionError::unreadableInput());
        return unexpected(bytes.error());
    }
    out.data = std::move(*bytes);
    out.pixelSize = {static_cast<double>(image.width()), static_cast<double>(image.height())};
    return out;
}

} // namespace

std::set<ImageFormat> NativeImageEngine::supportedInputFormats() const {
    return capabilities_.decodable;
}

std::set<ImageFormat> NativeImageEngine::supportedOutputFormats() const {
    std::set<ImageFormat> out{ImageFormat::webp};
    for (ImageFormat f : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::heic, ImageFormat::tiff})
        if (capabilities_.encodable.contains(f)) out.insert(f);
    return out;
}

Size NativeImageEngine::targetSize(Size source, const ResizeMode& resize, bool allowUpscaling) {
    const auto limit = [](std::int64_t n) { return static_cast<double>(std::max<std::int64_t>(n, 1)); };
    double scale = 1;
    switch (resize.kind) {
    case ResizeMode::Kind::none: scale = 1; break;
    case ResizeMode::Kind::maxWidth: scale = limit(resize.width) / source.width; break;
    case ResizeMode::Kind::maxHeight: scale = limit(resize.height) / source.height; break;
    case ResizeMode::Kind::fit:
        scale = std::min(limit(resize.width) / source.width, limit(resize.height) / source.height);
        break;
    }
    if (!allowUpscaling) scale = std::min(scale, 1.0);
    return {std::max(std::round(source.width * scale), 1.0), std::max(std::round(source.height * scale), 1.0)};
}

std::int64_t NativeImageEngine::workingBytes(const WorkingSet& work) {
    const auto pixels = [](Size s) { return static_cast<std::int64_t>(s.width) * static_cast<std::int64_t>(s.height); };
    constexpr std::int64_t strips = std::int64_t{4} << 20;
    std::int64_t bytes = strips;
    // Decoded whole, a byte a band: a still WebP is shrunk on load to about
    // the target (never above the source), read from its bytes in memory;
    // HEIF is decoded at full size.
    const std::int64_t bands = std::clamp(work.bands, 1, 4);
    if (work.loader == "webpload")
        bytes += bands * std::min(pixels(work.target), pixels(work.source)) + work.sourceBytes;
    else if (work.loader == "heifload") bytes += bands * pixels(work.source);
    if (work.sideways) bytes += bands * pixels(work.target);
    switch (work.output) {
    // Two-byte coefficients for every sample: chroma halved both ways below
    // quality 90 (1.5 samples a pixel), full above (3).
    case ImageFormat::jpeg: bytes += (work.quality >= 90 ? 6 : 3) * pixels(work.target); break;
    // WebP and HEIF: the RGBA pixels, the encoder's YUV or ARGB picture and
    // its work; TIFF: the uncompressed output while it grows, then its copy.
    case ImageFormat::webp:
    case ImageFormat::heic:
    case ImageFormat::tiff: bytes += 8 * pixels(work.target); break;
    case ImageFormat::png: break;
    }
    return bytes;
}

Expected<EncodedImage, ConversionError>
NativeImageEngine::encode(const std::string& source, const ConversionOptions& options, std::stop_token stop) const {
    try {
        return encodeImpl(*this, *budget_, source, options, stop);
    } catch (const vips::VError&) {
        vips_error_clear();
        return unexpected(ConversionError::encodingFailed());
    } catch (const std::bad_alloc&) {
        return unexpected(ConversionError::encodingFailed());
    }
}

Expected<ConversionResult, ConversionError> NativeImageEngine::convert(const std::string& source,
                                                                       const ConversionOptions& options,
                                                                       const std::string& destination,
                                                                       std::stop_token stop) const {
    auto encoded = encode(source, options, stop);
    if (!encoded) return unexpected(encoded.error());
    auto written = AtomicFileWriter::writeNew(encoded->data, destination, stop);
    if (!written)
        return unexpected(written.error() == AtomicWriteError::cancelled ? ConversionError::cancelled()
                                                                         : ConversionError::destinationNotWritable());
    return ConversionResult{source,
                            *written,
                            fileSize(source),
                            static_cast<std::int64_t>(encoded->data.size()),
                            encoded->pixelSize,
                            encoded->warnings};
}

} // namespace tavrelo
