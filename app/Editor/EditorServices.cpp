/*
 * Binds the editor's replaceable services to the core's image loader, recogniser and codec probe.
 * An image request goes from a stored reference through the resolved file to a decode, and a
 * failure at either step ends as an empty optional without its reason. The recognition methods
 * forward to `TextRecognizer`, moving the image and document along, and hold no state of their
 * own.
 */
#include "Editor/EditorServices.h"

#include "ImageProcessing/ImageCodecCapabilities.h"
#include "Persistence/BookmarkProvider.h"
#include "Persistence/FileReferences.h"
#include "Recognition/TextRecognizerAsync.h"
#include "Rendering/ImageLoader.h"

namespace tavrelo::app {

// Both functions hold the provider by shared pointer and their own copy of the token, so they can
// be called long after this function has returned.
EditorImageSource EditorImageSource::real(std::shared_ptr<const BookmarkProvider> bookmarks, std::stop_token stop) {
    // A refreshed reference the resolution may carry is not kept: the tab's
    // record is the history's, and the history keeps it up to date.
    return {
        [bookmarks, stop](const StoredFileReference& reference) -> std::optional<QImage> {
            const auto found = FileReferences::resolve(reference, *bookmarks);
            if (!found) return std::nullopt;
            auto image = ImageLoader::loadImage(found->url, stop);
            if (!image) return std::nullopt;
            return std::move(*image);
        },
        [bookmarks, stop](const StoredFileReference& reference, int maxPixelSize) -> std::optional<QImage> {
            const auto found = FileReferences::resolve(reference, *bookmarks);
            if (!found) return std::nullopt;
            return ImageLoader::thumbnail(found->url, maxPixelSize, stop);
        },
    };
}

void CoreEditorRecognition::warmUp() { TextRecognizer::warmUp(); }

void CoreEditorRecognition::release() { TextRecognizer::releaseEngines(); }

QCoro::Task<Expected<RecognizedText, TextRecognitionError>>
CoreEditorRecognition::recognizeFlattened(QImage image, AnnotationDocument document, std::optional<QRectF> region,
                                          std::stop_token stop) {
    return TextRecognizer::recognizeFlattened(std::move(image), std::move(document), region, std::move(stop));
}

QCoro::Task<Expected<std::vector<SensitiveRegion>, TextRecognitionError>>
CoreEditorRecognition::findSensitiveData(QImage image, AnnotationDocument document, std::vector<std::string> languages,
                                         std::stop_token stop) {
    return TextRecognizer::findSensitiveData(std::move(image), std::move(document), std::move(languages),
                                             std::move(stop));
}

// The static set is built on the first call, once even when several threads arrive together, and
// the reference stays good until the process exits.
const std::set<ImageFormat>& encodableImageFormats() {
    // Each probe runs trial encodes of every format: once is enough.
    static const std::set<ImageFormat> formats = ImageCodecCapabilities::current().encodable;
    return formats;
}

std::shared_ptr<QThreadPool> EditorServices::makeThumbnailPool() {
    auto pool = std::make_shared<QThreadPool>();
    pool->setMaxThreadCount(1);
    // The priority goes to worker threads started from now on, so it is set before the pool takes
    // its first decode.
    pool->setThreadPriority(QThread::LowPriority);
    return pool;
}

} // namespace tavrelo::app
