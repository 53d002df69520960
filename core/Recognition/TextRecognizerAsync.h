#pragma once
// The editor's recognition commands, run off the calling thread on the
// recognition pool: recognise the text of a screenshot as annotated, read it
// with each character's box, find the sensitive data to cover, and load the
// recogniser ahead of the first request.
//
// Each awaits its work without blocking the caller, resumes it on its own
// thread, and ends with `cancelled` once `stop` is requested, also when the
// work finished meanwhile.

#include "Foundation/Expected.h"
#include "Models/AnnotationDocument.h"
#include "Recognition/RecognizedText.h"

#include <QCoroTask>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QThreadPool>

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrelo::TextRecognizer {

/// Draws a document's annotations and crop onto its image (the annotation
/// renderer); on failure, the renderer error's case name.
using Flattener = std::function<Expected<QImage, std::string>(const QImage&, const AnnotationDocument&)>;

/// The recognition pool: a few threads, each keeping its recogniser loaded once
/// it has read an image.
QThreadPool& recognitionPool();

/// Where the rendered image begins in the source image: the origin of the
/// document's crop, standardised, limited to the image and widened to whole
/// pixels; (0, 0) without a crop or when nothing of it remains.
QPoint cropOrigin(const AnnotationDocument& document, QSize imageSize);

/// The annotation renderer as a flattener.
Flattener annotationRendererFlattener();

/// The text of `image` as `document` shows it, in the user's languages. `region`
/// is in pixels of the source image; line bounds are in pixels of the rendered
/// (cropped) image.
QCoro::Task<Expected<RecognizedText, TextRecognitionError>> recognizeFlattened(Flattener flatten, QImage image,
                                                                               AnnotationDocument document,
                                                                               std::optional<QRectF> region,
                                                                               std::stop_token stop = {});

/// The lines of `image` as `document` shows it, with the box of each character,
/// in the user's languages; boxes in pixels of the rendered (cropped) image.
QCoro::Task<Expected<TextLayout, TextRecognitionError>>
readLayoutFlattened(Flattener flatten, QImage image, AnnotationDocument document, std::stop_token stop = {});

/// The areas of `image` (source pixels) that show sensitive data once `document`
/// is drawn on it.
QCoro::Task<Expected<std::vector<SensitiveRegion>, TextRecognitionError>>
findSensitiveData(Flattener flatten, QImage image, AnnotationDocument document, std::vector<std::string> languages,
                  std::stop_token stop = {});

/// The same, flattened by the annotation renderer.
QCoro::Task<Expected<RecognizedText, TextRecognitionError>>
recognizeFlattened(QImage image, AnnotationDocument document, std::optional<QRectF> region, std::stop_token stop = {});
QCoro::Task<Expected<TextLayout, TextRecognitionError>> readLayoutFlattened(QImage image, AnnotationDocument document,
                                                                            std::stop_token stop = {});
QCoro::Task<Expected<std::vector<SensitiveRegion>, TextRecognitionError>>
findSensitiveData(QImage image, AnnotationDocument document, std::vector<std::string> languages,
                  std::stop_token stop = {});

/// Loads the recogniser in the background, once until the engines are
/// released, by reading a tiny blank image; returns at once. Failures are silent.
void warmUp();

/// Lets every recognition thread end its loaded recognisers (tens of
/// megabytes), after the work queued before; the next recognition or warm-up
/// loads them again. Returns at once.
void releaseEngines();

namespace detail {
/// Lets exactly one caller through, however many threads ask, until reset.
class StartOnce {
public:
    bool begin();
    void reset();

private:
    std::mutex lock_;
    bool started_ = false;
};
} // namespace detail

} // namespace tavrelo::TextRecognizer
