/*
 * Turns an image into recognised lines, a selectable layout, or rectangles that cover sensitive
 * data. Each of these three paths reduces its input to a whole-pixel area, takes the calling
 * thread's engine and has it read that area, then trims the lines, maps them to characters or
 * searches them for matches. Lines and layout are read with word correction, the sensitive-data
 * search without it. Engine failures and cancellation pass through to the caller, while an area
 * too small to read is an error for plain recognition and an empty result for the other two.
 */
#include "Recognition/TextRecognizer.h"

#include "Recognition/RecognitionLanguages.h"
#include "Recognition/SensitiveDataDetector.h"
#include "Recognition/TesseractEngine.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>

namespace tavrelo::TextRecognizer {

namespace {

using detail::LanguageCorrection;
using detail::TesseractEngine;

/// The smallest whole-pixel rectangle containing `r`.
QRect integral(const QRectF& r) {
    // Edges are rounded outwards and the size is taken from the rounded edges: x from 1.2 to 3.5
    // gives left 1 and width 3, so pixels 1 to 3 are covered.
    const double left = std::floor(r.left()), top = std::floor(r.top());
    const double right = std::ceil(r.right()), bottom = std::ceil(r.bottom());
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

bool isFinite(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

/// The whole-pixel area to read, or none when under 2 x 2 pixels remain.
std::optional<QRect> readableArea(const QImage& image, const std::optional<QRectF>& region) {
    const QRectF bounds(0, 0, image.width(), image.height());
    QRectF area = bounds;
    if (region) {
        // A NaN size would pass the "less than 2" tests below, and converting it to int is
        // undefined, so such a region is refused first.
        if (!isFinite(*region)) return std::nullopt;
        // A region with negative extents is flipped before clipping: x 10 with width -4 becomes x
        // 6 with width 4.
        area = region->normalized().intersected(bounds);
    }
    // The size is tested before rounding, so a region from 0.4 to 1.9 is refused although it
    // touches two pixels.
    if (image.isNull() || area.width() < 2 || area.height() < 2) return std::nullopt;
    return integral(area).intersected(image.rect());
}

// The engine stays owned by the calling thread: use the pointer on this thread only, and not after
// the thread releases its engines.
Expected<TesseractEngine*, TextRecognitionError> engineFor(const std::vector<std::string>& languages,
                                                           LanguageCorrection correction) {
    const std::string data = RecognitionLanguages::dataLanguages(languages, RecognitionLanguages::dataDirectory());
    return TesseractEngine::forThisThread(data, correction);
}

/// The lines of `area` read with correction on, as the engine reports them.
Expected<std::vector<detail::OcrLine>, TextRecognitionError> readLines(const QImage& image, const QRect& area,
                                                                       const std::vector<std::string>& languages,
                                                                       std::stop_token stop,
                                                                       const detail::OcrOptions& options = {}) {
    // Checked before the engine is fetched, so a cancelled request does not pay for loading
    // language data.
    if (stop.stop_requested()) return unexpected(TextRecognitionError::cancelled());
    auto engine = engineFor(languages, LanguageCorrection::on);
    if (!engine) return unexpected(std::move(engine).error());
    return (*engine)->recognize(image, area, stop, options);
}

} // namespace

Expected<RecognizedText, TextRecognitionError> recognize(const QImage& image, const std::optional<QRectF>& region,
                                                         const std::vector<std::string>& languages,
                                                         std::stop_token stop) {
    const std::optional<QRect> area = readableArea(image, region);
    if (!area) return unexpected(TextRecognitionError::emptyRegion());
    auto lines = readLines(image, *area, languages, stop);
    if (!lines) return unexpected(std::move(lines).error());
    RecognizedText text;
    for (const detail::OcrLine& line : *lines) {
        const QString trimmed = trimmedSpacesAndTabs(line.text);
        if (trimmed.isEmpty()) continue;
        // The box and confidence still describe the line as read, including any blanks trimmed
        // from its text.
        text.lines.push_back({Text::fromQString(trimmed), QRectF(line.box), line.confidence});
    }
    return text;
}

Expected<TextLayout, TextRecognitionError> readLayout(const QImage& image, const std::vector<std::string>& languages,
                                                      std::stop_token stop) {
    const std::optional<QRect> area = readableArea(image, std::nullopt);
    if (!area) return TextLayout{};
    detail::OcrOptions options;
    options.withSymbols = true;
    auto lines = readLines(image, *area, languages, stop, options);
    if (!lines) return unexpected(std::move(lines).error());
    TextLayout layout;
    for (const detail::OcrLine& line : *lines) {
        // Blank lines yield nothing here; a line whose characters cannot be lined up with its text
        // is kept, without character boxes.
        if (auto kept = detail::layoutLine(line)) layout.lines.push_back(std::move(*kept));
    }
    return layout;
}

Expected<std::vector<SensitiveRegion>, TextRecognitionError>
findSensitiveDataInRendered(const QImage& rendered, QPoint cropOrigin, const std::vector<std::string>& languages,
                            std::stop_token stop) {
    const std::optional<QRect> area = readableArea(rendered, std::nullopt);
    if (!area) return std::vector<SensitiveRegion>{};
    if (stop.stop_requested()) return unexpected(TextRecognitionError::cancelled());
    // Dictionaries could bend a key or number towards a word, and the patterns and check digits
    // need the characters as written.
    auto engine = engineFor(languages, LanguageCorrection::off);
    if (!engine) return unexpected(std::move(engine).error());
    detail::OcrOptions options;
    options.withSymbols = true;
    auto lines = (*engine)->recognize(rendered, *area, stop, options);
    if (!lines) return unexpected(std::move(lines).error());

    std::vector<SensitiveRegion> regions;
    for (const detail::OcrLine& line : *lines) {
        // The untrimmed text is searched because the character offsets are counted in it; trimming
        // first would shift the boxes.
        for (const SensitiveMatch& match : SensitiveDataDetector::matches(line.text)) {
            // When the match cannot be placed on characters, the whole line is covered, which
            // hides too much rather than too little.
            const QRect box =
                detail::characterBox(line, match.range.lowerBound, match.range.upperBound).value_or(line.box);
            if (auto cover = coveringRect(QRectF(box), rendered.size(), cropOrigin))
                regions.push_back({match.kind, *cover});
        }
    }
    return regions;
}

// The padding is 15% of the height but at least 2 pixels. A 50 x 10 box at (10, 10) grows to 54 x
// 14 at (8, 8), and a crop origin of (100, 200) moves it to (108, 208). Clipping comes before the
// move because the rendered size is measured from the crop's own corner.
std::optional<QRect> coveringRect(const QRectF& matchBox, QSize renderedSize, QPoint cropOrigin) {
    const double pad = std::max(0.15 * matchBox.height(), 2.0);
    const QRectF grown = matchBox.adjusted(-pad, -pad, pad, pad);
    const QRectF clipped = grown.intersected(QRectF(0, 0, renderedSize.width(), renderedSize.height()));
    const QRectF shifted = clipped.translated(cropOrigin);
    // A box outside the rendered image clips to nothing and is dropped here; the negated test also
    // rejects a NaN size.
    if (!(shifted.width() > 1 && shifted.height() > 1)) return std::nullopt;
    return integral(shifted);
}

// Preferences are resolved against the same data directory the engines load from.
std::vector<std::string> recognitionLanguages(const std::vector<std::string>& preferred) {
    return RecognitionLanguages::resolve(preferred,
                                         RecognitionLanguages::supported(RecognitionLanguages::dataDirectory()));
}

std::string libraryVersion() { return tesseract::TessBaseAPI::Version(); }

} // namespace tavrelo::TextRecognizer
