/*
 * Compares recognised lines field by field and joins their texts. Both line comparisons go through
 * sameRect(), which tests the four numbers of a rectangle exactly.
 */
#include "Recognition/RecognizedText.h"

#include <algorithm>

namespace tavrelo {

namespace {

bool sameRect(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// Two missing boxes are equal, a missing and a present one are not; the boxes are dereferenced
// only when both exist.
bool sameRect(const std::optional<QRectF>& a, const std::optional<QRectF>& b) {
    return a.has_value() == b.has_value() && (!a || sameRect(*a, *b));
}

} // namespace

bool operator==(const RecognizedLine& a, const RecognizedLine& b) {
    return a.text == b.text && sameRect(a.bounds, b.bounds) && a.confidence == b.confidence;
}

bool operator==(const TextLayoutLine& a, const TextLayoutLine& b) {
    // Passing both end iterators makes box lists of different lengths unequal instead of reading
    // past the shorter one.
    return a.text == b.text && sameRect(a.bounds, b.bounds) &&
           std::equal(a.characterBoxes.begin(), a.characterBoxes.end(), b.characterBoxes.begin(),
                      b.characterBoxes.end(), [](const auto& x, const auto& y) { return sameRect(x, y); });
}

Text RecognizedText::string() const {
    std::string joined;
    for (const RecognizedLine& line : lines) {
        // The address identifies the first line, since a later line may hold the same text.
        if (&line != &lines.front()) joined += '\n';
        joined += line.text.str();
    }
    return Text(std::move(joined));
}

} // namespace tavrelo
