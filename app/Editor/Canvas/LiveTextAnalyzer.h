#pragma once
// What the live-text layer asks to read a capture: the lines of the image as
// the document shows it (flattened: cropped, annotations drawn), with each
// character's box in pixels of that rendered image. The real one runs the
// core's recogniser on its pool; tests answer with fixed layouts.

#include "Foundation/Expected.h"
#include "Models/AnnotationDocument.h"
#include "Recognition/RecognizedText.h"

#include <QCoroTask>
#include <QImage>

#include <stop_token>

namespace tavrelo::app {

class LiveTextAnalyzer {
public:
    virtual ~LiveTextAnalyzer() = default;
    /// Ends with `cancelled` once `stop` is requested. Resumes the caller on
    /// its own thread.
    virtual QCoro::Task<Expected<TextLayout, TextRecognitionError>> analyze(QImage image, AnnotationDocument document,
                                                                            std::stop_token stop) = 0;
};

/// The core's recogniser: flattening and reading both on the recognition pool,
/// in the user's languages with language correction.
class CoreLiveTextAnalyzer final : public LiveTextAnalyzer {
public:
    QCoro::Task<Expected<TextLayout, TextRecognitionError>> analyze(QImage image, AnnotationDocument document,
                                                                    std::stop_token stop) override;
};

} // namespace tavrelo::app
