#include "Rendering/ImageLoader.h"

#include "ImageProcessing/NativeImageEngine.h"
#include "ImageProcessing/VipsFiles.h"
#include "ImageProcessing/VipsQImage.h"
#include "ImageProcessing/VipsRuntime.h"
#include "ImageProcessing/VipsStop.h"

#include <algorithm>
#include <new>

namespace tavrelo {

using vips::VImage;

namespace {

bool withinPixelLimit(const VImage& image) {
    return image.width() > 0 && image.height() > 0 &&
           pixelCount(image.width(), image.height()) <= NativeImageEngine::maximumPixelCount;
}

/// The header, when the file opens with an accepted loader and its pixel count is within the limit.
std::optional<VImage> boundedHeader(const std::string& path) {
    const VImage header = openImageHeader(path);
    if (!withinPixelLimit(header)) return std::nullopt;
    return header;
}

/// The first page, upright, not decoded yet: read once from top to bottom,
/// its pixels go straight to where the caller computes them.
std::optional<VImage> uprightImage(const std::string& path) {
    const auto header = boundedHeader(path);
    if (!header) return std::nullopt;
    if (orientationOf(*header) != 1)
        return thumbnailOfFile(path, std::max(std::max(header->width(), header->height()), 1));
    return openImageFile(path, VIPS_ACCESS_SEQUENTIAL);
}

/// `decode`'s image, or the error it ends with: nothing that libvips, Qt or
/// the standard library throws gets further. Memory that cannot be had is
/// told apart from a file that cannot be read, and a decode `stop` ended
/// from both.
template <class T, class Decode>
Expected<T, ImageLoadError> decodedOrError(const std::stop_token& stop, Decode decode) {
    try {
        std::optional<T> image = decode();
        if (!image) return unexpected(ImageLoadError::unreadable);
        return std::move(*image);
    } catch (const std::bad_alloc&) {
        vips_error_clear();
        return unexpected(ImageLoadError::outOfMemory);
    } catch (const std::exception&) {
        vips_error_clear();
        return unexpected(stop.stop_requested() ? ImageLoadError::stopped : ImageLoadError::unreadable);
    }
}

} // namespace

Expected<VImage, ImageLoadError> ImageLoader::loadVipsImage(const std::string& path, std::stop_token stop) {
    return decodedOrError<VImage>(stop, [&]() -> std::optional<VImage> {
        auto image = uprightImage(path);
        if (!image) return std::nullopt;
        return copyMemoryUnlessStopped(*image, stop);
    });
}

Expected<QImage, ImageLoadError> ImageLoader::loadImage(const std::string& path, std::stop_token stop) {
    return decodedOrError<QImage>(stop, [&]() -> std::optional<QImage> {
        auto image = uprightImage(path);
        if (!image) return std::nullopt;
        return toQImage(*image, stop);
    });
}

std::optional<QImage> ImageLoader::thumbnail(const std::string& path, int maxPixelSize, std::stop_token stop) {
    auto image = decodedOrError<QImage>(stop, [&]() -> std::optional<QImage> {
        if (!boundedHeader(path)) return std::nullopt;
        return toQImage(thumbnailOfFile(path, std::max(maxPixelSize, 1)), stop);
    });
    if (!image) return std::nullopt;
    return std::move(*image);
}

std::optional<QImage> ImageLoader::thumbnailOfData(const std::string& bytes, int maxPixelSize) {
    if (bytes.empty() || !VipsRuntime::ensureInitialized()) return std::nullopt;
    try {
        // The source reads the caller's bytes in place; they outlive every use here.
        const vips::VSource source = vips::VSource::new_from_memory(bytes.data(), bytes.size());
        std::optional<std::string> loader;
        for (const std::string& candidate : VipsRuntime::allowedLoaders()) {
            if (vips_foreign_is_a_source((candidate + "_source").c_str(), source.get_source())) {
                loader = candidate;
                break;
            }
        }
        if (!loader) {
            vips_error_clear();
            return std::nullopt;
        }
        VImage image;
        VImage::call((*loader + "_source").c_str(), VImage::option()
                                                       ->set("source", source)
                                                       ->set("out", &image)
                                                       ->set("access", VIPS_ACCESS_SEQUENTIAL));
        if (!withinPixelLimit(image)) return std::nullopt;
        const int side = std::max(maxPixelSize, 1);
        const VImage small = image.thumbnail_image(
            side, VImage::option()->set("height", side)->set("size", VIPS_SIZE_DOWN)->set("no_rotate", true));
        return toQImage(small.copy_memory());
    } catch (const vips::VError&) {
        vips_error_clear();
        return std::nullopt;
    }
}

} // namespace tavrelo
