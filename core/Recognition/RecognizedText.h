#pragma once
// What text recognition returns: the recognised lines of an image, the
// regions of sensitive data to cover, and why a recognition failed.

#include "Foundation/Text.h"
#include "Recognition/SensitiveDataKind.h"

#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tavrelo {

/// One line of recognised text.
struct RecognizedLine {
    Text text;            ///< spaces and tabs trimmed from both ends; never empty
    QRectF bounds;        ///< pixels of the recognised image, origin top-left, y downwards
    float confidence = 0; ///< 0 to 1

    /// Exact field equality (QRectF's own comparison is approximate).
    friend bool operator==(const RecognizedLine& a, const RecognizedLine& b);
};

struct RecognizedText {
    std::vector<RecognizedLine> lines; ///< in the order the recogniser reported them

    /// The lines' texts joined with "\n", no trailing newline.
    Text string() const;
    bool isEmpty() const { return lines.empty(); }

    friend bool operator==(const RecognizedText&, const RecognizedText&) = default;
};

/// One recognised line with where each of its characters lies, for selecting
/// text on the image.
struct TextLayoutLine {
    QString text;  ///< spaces and tabs trimmed from both ends; never empty
    QRectF bounds; ///< pixels of the recognised image, origin top-left, y downwards
    /// The box of the character covering each UTF-16 offset of `text` (one entry
    /// per offset; a character of two units has its box at both), none between
    /// words. Empty when the characters could not be lined up with the text: the
    /// line is then known only as a whole.
    std::vector<std::optional<QRectF>> characterBoxes;

    /// Exact field equality (QRectF's own comparison is approximate).
    friend bool operator==(const TextLayoutLine& a, const TextLayoutLine& b);
};

struct TextLayout {
    std::vector<TextLayoutLine> lines; ///< in the order the recogniser reported them

    friend bool operator==(const TextLayout&, const TextLayout&) = default;
};

class TextRecognitionError {
public:
    enum class Kind {
        failed,      ///< recognition or rendering failed; `reason` says why
        emptyRegion, ///< the requested region holds no usable area
        cancelled,   ///< the caller cancelled; partial results are discarded
    };

    static TextRecognitionError failed(std::string reason) { return {Kind::failed, std::move(reason)}; }
    static TextRecognitionError emptyRegion() { return {Kind::emptyRegion, {}}; }
    static TextRecognitionError cancelled() { return {Kind::cancelled, {}}; }

    TextRecognitionError() = default;
    Kind kind() const { return kind_; }
    const std::string& reason() const { return reason_; }

    friend bool operator==(const TextRecognitionError&, const TextRecognitionError&) = default;

private:
    TextRecognitionError(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
    Kind kind_ = Kind::failed;
    std::string reason_;
};

/// An area of the source image to cover, on whole pixels.
struct SensitiveRegion {
    SensitiveDataKind kind = SensitiveDataKind::email;
    QRect bounds; ///< pixels of the source image (before rendering), origin top-left

    friend bool operator==(const SensitiveRegion&, const SensitiveRegion&) = default;
};

} // namespace tavrelo
