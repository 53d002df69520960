#include "Editor/EditorServices.h"

#include "App/System/FileDialogs.h"
#include "Persistence/BookmarkProvider.h"
#include "Persistence/FileReferences.h"
#include "Rendering/ImageLoader.h"

namespace tavrelo::app {

EditorImageSource EditorImageSource::real(std::shared_ptr<const BookmarkProvider> bookmarks) {
    // A refreshed reference the resolution may carry is not kept: the tab's
    // record is the history's, and the history keeps it up to date.
    return {
        [bookmarks](const StoredFileReference& reference) -> std::optional<QImage> {
            const auto found = FileReferences::resolve(reference, *bookmarks);
            if (!found) return std::nullopt;
            auto image = ImageLoader::loadImage(found->url);
            if (!image) return std::nullopt;
            return std::move(*image);
        },
        [bookmarks](const StoredFileReference& reference, int maxPixelSize) -> std::optional<QImage> {
            const auto found = FileReferences::resolve(reference, *bookmarks);
            if (!found) return std::nullopt;
            return ImageLoader::thumbnail(found->url, maxPixelSize);
        },
    };
}

std::shared_ptr<QThreadPool> EditorServices::makeThumbnailPool() {
    auto pool = std::make_shared<QThreadPool>();
    pool->setMaxThreadCount(1);
    pool->setThreadPriority(QThread::LowPriority);
    return pool;
}

EditorServices EditorServices::real(Sleeper& sleeper, std::shared_ptr<const BookmarkProvider> bookmarks) {
    return EditorServices{
        .sleeper = sleeper,
        .images = EditorImageSource::real(bookmarks),
        .thumbnailPool = makeThumbnailPool(),
        .fileDialogs = std::make_shared<QtFileDialogs>(),
        .bookmarks = std::move(bookmarks),
    };
}

} // namespace tavrelo::app
