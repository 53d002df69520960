#pragma once
// The geometry of selecting recognised text on the image: which text position
// a point hits, the word under a point, the text of a range and the rectangles
// that highlight it. Pure functions of the recognised lines, in image pixels.
//
// A position is a line (in the recogniser's reading order) and a UTF-16 offset
// into its text; a range runs from one position to another, ordered by line
// then offset. A line whose characters could not be placed is one block: it is
// selected as a whole.

#include "Models/Geometry.h"
#include "Recognition/RecognizedText.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <compare>
#include <optional>
#include <vector>

namespace tavrelo::app {

struct TextPosition {
    std::size_t line = 0;
    qsizetype offset = 0;

    friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

struct TextRange {
    TextPosition start, end; ///< start <= end

    bool isEmpty() const { return start == end; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class LiveTextLayout {
public:
    /// One character (or a whole line that could not be split) with its box.
    struct Glyph {
        qsizetype start = 0, end = 0; ///< UTF-16 offsets [start, end) of the line's text
        QRectF box;
    };
    struct Line {
        QString text;
        QRectF bounds;
        std::vector<Glyph> glyphs; ///< in text order; never empty
    };

    LiveTextLayout() = default;
    /// The recognised lines of a render whose top-left corner lies at `origin`
    /// in the image, moved into image pixels.
    static LiveTextLayout fromRecognised(const TextLayout& layout, QPointF origin);

    bool isEmpty() const { return lines_.empty(); }
    const std::vector<Line>& lines() const { return lines_; }

    /// Where a press at `p` lands: on the line whose box contains p, else on
    /// the nearest line when p is within that line's height of it; none when no
    /// line is that near. Within the line, before or after the character
    /// nearest in x, by the half of it p lies in.
    std::optional<TextPosition> positionAt(Point p) const;
    /// The same on the nearest line however far p is: where a drag reaches.
    std::optional<TextPosition> nearestPosition(Point p) const;
    /// The word (the run of non-blank characters) under `p`; a line that is
    /// one block is one word.
    std::optional<TextRange> wordAt(Point p) const;
    /// The range from `anchor` (a position, or a word after a double click)
    /// to `p`, never smaller than the anchor.
    static TextRange extended(const TextRange& anchor, TextPosition p);

    /// Each line's part of the range, lines joined by "\n".
    QString text(const TextRange& range) const;
    /// One rectangle per line of the range: the union of the boxes of its
    /// selected characters.
    std::vector<QRectF> highlight(const TextRange& range) const;

private:
    std::optional<TextPosition> hit(Point p, bool anyDistance) const;
    /// The glyph nearest to `x` in the line.
    const Glyph& nearestGlyph(const Line& line, double x) const;

    std::vector<Line> lines_;
};

} // namespace tavrelo::app
