#include "Rendering/ImageLoader.h"

#include "ImageProcessing/NativeImageEngine.h"
#include "ImageProcessing/VipsFiles.h"
#include "ImageProcessing/VipsQImage.h"

#include <algorithm>

namespace tavrelo {

using vips::VImage;

namespace {

/// The header, when the file opens with an accepted loader and its pixel count is within the limit.
std::optional<VImage> boundedHeader(const std::string& path) {
    const VImage header = openImageHeader(path);
    if (header.width() <= 0 || header.height() <= 0 ||
        pixelCount(header.width(), header.height()) > NativeImageEngine::maximumPixelCount)
        return std::nullopt;
    return header;
}

} // namespace

Expected<VImage, ImageLoadError> ImageLoader::loadVipsImage(const std::string& path) {
    try {
        const auto header = boundedHeader(path);
        if (!header) return unexpected(ImageLoadError::unreadable);
        if (orientationOf(*header) != 1)
            return thumbnailOfFile(path, std::max(std::max(header->width(), header->height()), 1)).copy_memory();
        return openImageFile(path, VIPS_ACCESS_RANDOM).copy_memory();
    } catch (const vips::VError&) {
        vips_error_clear();
        return unexpected(ImageLoadError::unreadable);
    }
}

Expected<QImage, ImageLoadError> ImageLoader::loadImage(const std::string& path) {
    auto image = loadVipsImage(path);
    if (!image) return unexpected(image.error());
    try {
        return toQImage(*image);
    } catch (const vips::VError&) {
        vips_error_clear();
        return unexpected(ImageLoadError::unreadable);
    }
}

std::optional<QImage> ImageLoader::thumbnail(const std::string& path, int maxPixelSize) {
    try {
        if (!boundedHeader(path)) return std::nullopt;
        return toQImage(thumbnailOfFile(path, std::max(maxPixelSize, 1)).copy_memory());
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace tavrelo
