#include "ImageProcessing/VipsEncoding.h"

#include "ImageProcessing/ConversionOptions.h"
#include "ImageProcessing/JpegSegments.h"
#include "ImageProcessing/VipsRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace tavrelo {

using vips::VImage;

int vipsQuality(double quality) {
    return std::clamp(static_cast<int>(std::round(clampedQuality(quality) * 100)), 1, 100);
}

std::string vipsSaveToBuffer(const VImage& image, ImageFormat format, std::optional<int> quality) {
    auto options = VImage::option();
    if (quality && supportsQuality(format)) options->set("Q", *quality);
    VipsBlob* blob = nullptr;
    switch (format) {
    case ImageFormat::png: blob = image.pngsave_buffer(options); break;
    case ImageFormat::jpeg:
        // Huffman tables made for the image: the same pixels in fewer bytes
        // (about a third fewer for screenshots of flat colours and text).
        blob = image.jpegsave_buffer(options->set("optimize_coding", true));
        break;
    case ImageFormat::webp: blob = image.webpsave_buffer(options); break;
    case ImageFormat::heic:
        blob = image.heifsave_buffer(options->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC));
        break;
    case ImageFormat::tiff: blob = image.tiffsave_buffer(options); break;
    }
    std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> owner(blob, [](VipsBlob* b) { vips_area_unref(VIPS_AREA(b)); });
    size_t size = 0;
    const void* data = vips_blob_get(blob, &size);
    if (!data || size == 0) throw vips::VError("saver gave no bytes");
    return std::string(static_cast<const char*>(data), size);
}

VImage withoutSourceMetadata(const VImage& image) {
    VImage copy = image.copy();
    // Every field but the profile: a list of known names would let through
    // whatever a loader adds (PNG text chunks hold window titles and file
    // paths), and the EXIF tags libvips keeps one by one would be written
    // back by a saver into a fresh EXIF block. The header (size, bands,
    // resolution, interpretation) is no field of the list and stays.
    std::unique_ptr<gchar*, void (*)(gchar**)> fields(vips_image_get_fields(copy.get_image()), g_strfreev);
    for (gchar** field = fields.get(); field && *field; ++field)
        if (std::strcmp(*field, VIPS_META_ICC_NAME) != 0) vips_image_remove(copy.get_image(), *field);
    return copy;
}

Expected<std::string, ConversionError> encodeWithVips(const VImage& image, ImageFormat format,
                                                      std::optional<int> quality) {
    try {
        std::string bytes = vipsSaveToBuffer(withoutSourceMetadata(image), format, quality);
        if (format == ImageFormat::jpeg) {
            auto cleaned = jpeg::withMetadataSegments(bytes, {});
            if (!cleaned) return unexpected(ConversionError::encodingFailed());
            bytes = std::move(*cleaned);
        }
        return bytes;
    } catch (const vips::VError&) {
        vips_error_clear();
        return unexpected(ConversionError::encodingFailed());
    }
}

} // namespace tavrelo
