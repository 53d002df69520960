/*
 * Wraps ImageLoader's thumbnail call in a callable that carries its own copy of the stop token.
 */
#include "Capture/ThumbnailFunction.h"

#include "Rendering/ImageLoader.h"

namespace tavrelo::app {

ThumbnailFunction libvipsThumbnails(std::stop_token stop) {
    return [stop = std::move(stop)](const std::string& path, int maxPixelSize) {
        return ImageLoader::thumbnail(path, maxPixelSize, stop);
    };
}

} // namespace tavrelo::app
