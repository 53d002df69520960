#include "Capture/ThumbnailFunction.h"

#include "Rendering/ImageLoader.h"

namespace tavrelo::app {

ThumbnailFunction libvipsThumbnails() {
    return [](const std::string& path, int maxPixelSize) { return ImageLoader::thumbnail(path, maxPixelSize); };
}

} // namespace tavrelo::app
