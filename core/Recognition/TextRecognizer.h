#pragma once
// Recognises the text of a screenshot (or of a rectangle of it) and finds the
// sensitive data in it, as pixel rectangles to cover.
//
// Everything here is synchronous and runs on the calling thread, one
// recognition engine per thread; call it from a worker thread, never the GUI
// thread. Each call can be cancelled through its stop token, also while the
// engine is reading. Recognised text and what is found in it are never logged.

#include "Foundation/Expected.h"
#include "Recognition/RecognizedText.h"

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSize>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrelo::TextRecognizer {

/// The recognition library's version ("5.3.0"), without starting an engine.
std::string libraryVersion();

/// The lines of `image`, or of `region` (pixels of the image, top-left origin) when
/// given. Line bounds are in pixels of the whole image. The region is standardised
/// and clipped to the image; less than 2 x 2 pixels left gives `emptyRegion`
/// before any reading (so does an image smaller than that).
/// `languages` are identifiers as returned by `recognitionLanguages`.
Expected<RecognizedText, TextRecognitionError> recognize(const QImage& image, const std::optional<QRectF>& region,
                                                         const std::vector<std::string>& languages,
                                                         std::stop_token stop = {});

/// The lines of `image` with the box of each character, read as `recognize`
/// reads them (language correction on, the given languages). Boxes are in
/// pixels of the image. An image without a usable area (under 2 x 2 pixels)
/// has no lines.
Expected<TextLayout, TextRecognitionError> readLayout(const QImage& image, const std::vector<std::string>& languages,
                                                      std::stop_token stop = {});

/// The sensitive data in an image that was rendered from a source image whose
/// visible area begins at `cropOrigin`: every line is read as written (no
/// language correction), each match found by the sensitive-data detector is
/// located, padded, clipped to the rendered image and shifted into source-image
/// pixels. In reading order, then match order within a line.
Expected<std::vector<SensitiveRegion>, TextRecognitionError>
findSensitiveDataInRendered(const QImage& rendered, QPoint cropOrigin, const std::vector<std::string>& languages,
                            std::stop_token stop = {});

/// The area to cover for a match box (pixels of the rendered image): grown on every
/// side by 15 % of its height, at least 2 pixels; clipped to the rendered image;
/// shifted by the crop origin; none when 1 pixel wide or high or less; whole pixels.
std::optional<QRect> coveringRect(const QRectF& matchBox, QSize renderedSize, QPoint cropOrigin);

/// The recognition languages for the user's preferred language identifiers: each
/// resolved against the installed ones, then Spanish and English.
std::vector<std::string> recognitionLanguages(const std::vector<std::string>& preferred);

} // namespace tavrelo::TextRecognizer
