#pragma once
// Decodes image files for display and editing: upright (EXIF orientation
// applied), first page only, and bounded thumbnails.
//
// Every file here comes from outside (the watched folder, a drop), so the
// same limits as conversion apply before any pixel is decoded: only the
// accepted loaders, and at most NativeImageEngine::maximumPixelCount pixels
// by the header, so a small file declaring 50,000 × 50,000 pixels is
// unreadable rather than a memory bomb.

#include "Foundation/Expected.h"

#include <QImage>

#include <vips/vips8>

#include <optional>
#include <stop_token>
#include <string>

namespace tavrelo {

enum class ImageLoadError {
    unreadable,  ///< not an accepted image, beyond the pixel limit, damaged
    outOfMemory, ///< readable, but its pixels cannot be had in memory
    stopped,     ///< the caller's stop token ended the decode
};

/// A decode of a large image takes seconds: `stop` ends it between strips of
/// pixels (a program that quits does not wait for it).
struct ImageLoader {
    /// Decoded straight into the QImage's pixels (no other full-size copy).
    static Expected<QImage, ImageLoadError> loadImage(const std::string& path, std::stop_token stop = {});
    /// The same, as a libvips image with its pixels in memory.
    static Expected<vips::VImage, ImageLoadError> loadVipsImage(const std::string& path, std::stop_token stop = {});

    /// Upright, longer side at most `maxPixelSize` (never enlarged); nothing
    /// for a file that cannot be decoded or exceeds the pixel limit, or when stopped.
    static std::optional<QImage> thumbnail(const std::string& path, int maxPixelSize, std::stop_token stop = {});
    /// The same for an image encoded in memory, through the accepted loaders
    /// and within the pixel limit, first page only, as stored (no EXIF
    /// orientation applied); nothing for bytes that do not decode.
    static std::optional<QImage> thumbnailOfData(const std::string& bytes, int maxPixelSize);
};

} // namespace tavrelo
