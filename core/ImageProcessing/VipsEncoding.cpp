#include "ImageProcessing/VipsEncoding.h"

#include "ImageProcessing/ConversionOptions.h"
#include "ImageProcessing/JpegSegments.h"
#include "ImageProcessing/VipsRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavrelo {

using vips::VImage;

int vipsQuality(double quality) {
    return std::clamp(static_cast<int>(std::round(clampedQuality(quality) * 100)), 1, 100);
}

namespace {

/// What a saver writes, kept in memory as a file would keep it: savers write
/// in order, and the TIFF saver also seeks back and reads what it wrote.
/// libvips' own memory target grows a GLib array, and GLib ends the process
/// when that cannot grow; here memory that cannot be had fails the write, and
/// with it the save. Grown with realloc, which moves large blocks by
/// remapping them instead of copying.
struct MemoryFile {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::size_t position = 0;

    MemoryFile() = default;
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() { std::free(data); }

    bool reserve(std::size_t needed) {
        if (needed <= capacity) return true;
        const std::size_t grown = std::max({needed, capacity * 2, std::size_t{64} << 10});
        void* moved = std::realloc(data, grown);
        if (!moved) return false;
        data = static_cast<char*>(moved);
        capacity = grown;
        return true;
    }
};

gint64 writeToMemoryFile(VipsTargetCustom*, const void* bytes, gint64 length, MemoryFile* file) {
    if (length < 0) return -1;
    const auto count = static_cast<std::size_t>(length);
    if (!file->reserve(file->position + count)) return -1;
    if (file->position > file->size) std::memset(file->data + file->size, 0, file->position - file->size);
    std::memcpy(file->data + file->position, bytes, count);
    file->position += count;
    file->size = std::max(file->size, file->position);
    return length;
}

gint64 readFromMemoryFile(VipsTargetCustom*, void* buffer, gint64 length, MemoryFile* file) {
    if (length < 0) return -1;
    const std::size_t count =
        std::min(static_cast<std::size_t>(length), file->size - std::min(file->position, file->size));
    if (count > 0) std::memcpy(buffer, file->data + file->position, count);
    file->position += count;
    return static_cast<gint64>(count);
}

gint64 seekInMemoryFile(VipsTargetCustom*, gint64 offset, int whence, MemoryFile* file) {
    gint64 base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<gint64>(file->position); break;
    case SEEK_END: base = static_cast<gint64>(file->size); break;
    default: return -1;
    }
    if (offset < -base) return -1;
    file->position = static_cast<std::size_t>(base + offset);
    return static_cast<gint64>(file->position);
}

} // namespace

std::string vipsSaveToBuffer(const VImage& image, ImageFormat format, std::optional<int> quality) {
    if (!VipsRuntime::ensureInitialized()) throw vips::VError("libvips is not available");
    auto options = VImage::option();
    if (quality && supportsQuality(format)) options->set("Q", *quality);
    MemoryFile file;
    const vips::VTarget target(VIPS_TARGET(vips_target_custom_new()));
    if (target.get_target() == nullptr) throw vips::VError();
    g_signal_connect(target.get_target(), "write", G_CALLBACK(writeToMemoryFile), &file);
    g_signal_connect(target.get_target(), "read", G_CALLBACK(readFromMemoryFile), &file);
    g_signal_connect(target.get_target(), "seek", G_CALLBACK(seekInMemoryFile), &file);
    switch (format) {
    case ImageFormat::png: image.pngsave_target(target, options); break;
    case ImageFormat::jpeg:
        // Huffman tables made for the image: the same pixels in fewer bytes
        // (about a third fewer for screenshots of flat colours and text).
        image.jpegsave_target(target, options->set("optimize_coding", true));
        break;
    case ImageFormat::webp: image.webpsave_target(target, options); break;
    case ImageFormat::heic:
        image.heifsave_target(target, options->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_HEVC));
        break;
    case ImageFormat::tiff: image.tiffsave_target(target, options); break;
    }
    if (file.size == 0) throw vips::VError("saver gave no bytes");
    return std::string(file.data, file.size);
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
