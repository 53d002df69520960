#pragma once
// What the editor model needs from outside, as replaceable seams: time, the
// decoding of images and thumbnails, the pool thumbnails decode on, the open
// dialog and the bookmarks of opened files. The application builds the real
// ones with real(); tests hand in their own.

#include "Models/StoredFileReference.h"

#include <QImage>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace tavrelo {
class BookmarkProvider;
class Sleeper;
} // namespace tavrelo

namespace tavrelo::app {

class FileDialogs;

/// Both functions run on pool threads; nothing means the file was not found
/// or could not be decoded.
struct EditorImageSource {
    /// The full image, as the core's loader gives it: found through the
    /// reference (path, then bookmark), decoded upright.
    std::function<std::optional<QImage>(const StoredFileReference&)> image;
    /// At most `maxPixelSize` pixels on the longer side.
    std::function<std::optional<QImage>(const StoredFileReference&, int maxPixelSize)> thumbnail;

    static EditorImageSource real(std::shared_ptr<const BookmarkProvider> bookmarks);
};

struct EditorServices {
    /// Times the draft save and the colour restyle.
    Sleeper& sleeper;
    EditorImageSource images;
    /// Thumbnails decode here, one at a time at low priority, so a reload of
    /// twenty tabs never delays the selected tab's image (the global pool's).
    std::shared_ptr<QThreadPool> thumbnailPool;
    std::shared_ptr<FileDialogs> fileDialogs;
    /// Makes the references of opened images.
    std::shared_ptr<const BookmarkProvider> bookmarks;

    /// The application's services over the given sleeper and bookmarks.
    static EditorServices real(Sleeper& sleeper, std::shared_ptr<const BookmarkProvider> bookmarks);
    /// A pool of one low-priority thread.
    static std::shared_ptr<QThreadPool> makeThumbnailPool();
};

} // namespace tavrelo::app
