#pragma once
// How the capture front end makes the small pictures of a new screenshot: an
// upright image whose longer side is at most `maxPixelSize` pixels (never
// enlarged), or nothing for a file that cannot be decoded. It runs on a pool
// thread, so it must be safe to call from any thread.

#include <QImage>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace tavrelo::app {

using ThumbnailFunction = std::function<std::optional<QImage>(const std::string& path, int maxPixelSize)>;

/// The core's bounded libvips loader (ImageLoader::thumbnail); `stop` ends a
/// thumbnail being made (the program quits).
ThumbnailFunction libvipsThumbnails(std::stop_token stop = {});

} // namespace tavrelo::app
