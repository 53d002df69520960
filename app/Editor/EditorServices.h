#pragma once
// What the editor model needs from outside, as replaceable seams: time, the
// decoding of images and thumbnails, the pool thumbnails decode on, the open
// and save dialogs, the bookmarks of opened files, text recognition, the file
// manager, the clipboard, the private folder of dragged files, the flattening
// of a document and the formats this machine encodes. The composition root
// hands in the application's own pieces; tests hand in fakes.

#include "Platform/PrivateTemporaryFiles.h"
#include "Foundation/Expected.h"
#include "ImageProcessing/ImageFormat.h"
#include "Models/AnnotationDocument.h"
#include "Models/StoredFileReference.h"
#include "Recognition/RecognizedText.h"
#include "Rendering/AnnotationRenderer.h"

#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrelo {
class BookmarkProvider;
class Sleeper;
} // namespace tavrelo

namespace tavrelo::app {

class Clipboard;
class FileDialogs;

/// Both functions run on pool threads; nothing means the file was not found
/// or could not be decoded.
struct EditorImageSource {
    /// The full image, as the core's loader gives it: found through the
    /// reference (path, then bookmark), decoded upright.
    std::function<std::optional<QImage>(const StoredFileReference&)> image;
    /// At most `maxPixelSize` pixels on the longer side.
    std::function<std::optional<QImage>(const StoredFileReference&, int maxPixelSize)> thumbnail;

    /// `stop` ends a decode that runs (the program quits): it then gives nothing.
    static EditorImageSource real(std::shared_ptr<const BookmarkProvider> bookmarks, std::stop_token stop = {});
};

/// The recogniser the editor's text commands await: both flatten `document`
/// onto `image` themselves, off the calling thread, and end with `cancelled`
/// once `stop` is requested.
class EditorRecognition {
public:
    virtual ~EditorRecognition() = default;
    /// `region` in pixels of the source image; none for the whole image.
    virtual QCoro::Task<Expected<RecognizedText, TextRecognitionError>> recognizeFlattened(QImage image,
                                                                                           AnnotationDocument document,
                                                                                           std::optional<QRectF> region,
                                                                                           std::stop_token stop) = 0;
    /// Regions in pixels of the source image.
    virtual QCoro::Task<Expected<std::vector<SensitiveRegion>, TextRecognitionError>>
    findSensitiveData(QImage image, AnnotationDocument document, std::vector<std::string> languages,
                      std::stop_token stop) = 0;
    /// Loads the recognition model in the background, so the first
    /// recognition does not wait for it; returns at once.
    virtual void warmUp() = 0;
    /// Lets the loaded model go (tens of megabytes) once the work asked for
    /// before has run; the next recognition or warm-up loads it again.
    /// Returns at once.
    virtual void release() = 0;
};

/// The core's recogniser on its recognition pool.
class CoreEditorRecognition final : public EditorRecognition {
public:
    QCoro::Task<Expected<RecognizedText, TextRecognitionError>> recognizeFlattened(QImage image,
                                                                                   AnnotationDocument document,
                                                                                   std::optional<QRectF> region,
                                                                                   std::stop_token stop) override;
    QCoro::Task<Expected<std::vector<SensitiveRegion>, TextRecognitionError>>
    findSensitiveData(QImage image, AnnotationDocument document, std::vector<std::string> languages,
                      std::stop_token stop) override;
    void warmUp() override;
    void release() override;
};

/// Flattens a document onto its image; runs on pool threads.
using EditorRenderFunction = std::function<Expected<QImage, RenderError>(const QImage&, const AnnotationDocument&)>;

/// The formats libvips can write here, probed on the first call of the process.
const std::set<ImageFormat>& encodableImageFormats();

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
    EditorRecognition& recognition;
    /// Where copied text and exports go.
    Clipboard& clipboard;
    /// Shows a file selected in the file manager; does nothing unless set.
    std::function<void(const QString& path)> reveal = [](const QString&) {};
    /// Where dragged-out files are written: the user's private folder.
    PrivateTemporaryFiles temporaryFiles;
    EditorRenderFunction render = &AnnotationRenderer::render;
    /// Offered by the save dialog and written by exports; asked at the first
    /// export, so that building the editor starts no image library.
    std::function<std::set<ImageFormat>()> encodableFormats = [] { return encodableImageFormats(); };

    /// A pool of one low-priority thread.
    static std::shared_ptr<QThreadPool> makeThumbnailPool();
};

} // namespace tavrelo::app
