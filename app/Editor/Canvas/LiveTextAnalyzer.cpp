/*
 * Moves the image, document and stop token into the core recogniser's flatten-and-read call and
 * returns its task unchanged.
 */
#include "Editor/Canvas/LiveTextAnalyzer.h"

#include "Recognition/TextRecognizerAsync.h"

namespace tavrelo::app {

QCoro::Task<Expected<TextLayout, TextRecognitionError>>
CoreLiveTextAnalyzer::analyze(QImage image, AnnotationDocument document, std::stop_token stop) {
    return TextRecognizer::readLayoutFlattened(std::move(image), std::move(document), std::move(stop));
}

} // namespace tavrelo::app
