/*
 * Turns recognised lines into glyph spans with boxes in image pixels, and answers pointer and
 * range questions from them. A point goes through hit(), which picks a line by distance and then a
 * side of the glyph nearest in x; wordAt() starts from the same hit. Ranges come back out as text
 * or rectangles. Positions are indexes into lines_, so they mean something only for the layout
 * that produced them.
 */
#include "Editor/Canvas/LiveTextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrelo::app {

namespace {

bool isBlank(QChar c) {
    return c.isSpace();
}

/// Distance from `p` to the rectangle, 0 inside or on its edge.
double distanceTo(const QRectF& r, Point p) {
    // The maximum is the gap outside the edges and 0 between them: for edges 10 and 20, x = 25
    // gives max(-15, 0, 5) = 5.
    const double dx = std::max({r.left() - p.x, 0.0, p.x - r.right()});
    const double dy = std::max({r.top() - p.y, 0.0, p.y - r.bottom()});
    return std::hypot(dx, dy);
}

double distanceInX(const QRectF& r, double x) {
    return std::max({r.left() - x, 0.0, x - r.right()});
}

} // namespace

LiveTextLayout LiveTextLayout::fromRecognised(const TextLayout& layout, QPointF origin) {
    LiveTextLayout out;
    for (const TextLayoutLine& recognised : layout.lines) {
        // Skipped lines leave no gap, so a position's line number counts the kept lines, not the
        // recogniser's.
        if (recognised.text.isEmpty()) continue;
        Line line{recognised.text, recognised.bounds.translated(origin), {}};
        const auto& boxes = recognised.characterBoxes;
        // Boxes can be matched to offsets only with one entry per UTF-16 unit; otherwise the line
        // becomes a block below.
        if (boxes.size() == std::size_t(recognised.text.size())) {
            // Consecutive offsets with one box are one character (two UTF-16 units).
            for (qsizetype i = 0; i < recognised.text.size(); ++i) {
                const std::optional<QRectF>& box = boxes[std::size_t(i)];
                // A character without a box gets no glyph but stays in the text, so a range across
                // it still copies it.
                if (!box) continue;
                const QRectF moved = box->translated(origin);
                if (!line.glyphs.empty() && line.glyphs.back().end == i && line.glyphs.back().box == moved)
                    line.glyphs.back().end = i + 1;
                else
                    line.glyphs.push_back({i, i + 1, moved});
            }
        }
        // Keeps glyphs non-empty, which nearestGlyph() relies on when it takes front().
        if (line.glyphs.empty()) line.glyphs.push_back({0, recognised.text.size(), line.bounds});
        out.lines_.push_back(std::move(line));
    }
    return out;
}

const LiveTextLayout::Glyph& LiveTextLayout::nearestGlyph(const Line& line, double x) const {
    const Glyph* best = &line.glyphs.front();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const Glyph& glyph : line.glyphs) {
        const double d = distanceInX(glyph.box, x);
        if (d < bestDistance) {
            best = &glyph;
            bestDistance = d;
        }
    }
    return *best;
}

std::optional<TextPosition> LiveTextLayout::hit(Point p, bool anyDistance) const {
    std::optional<std::size_t> found;
    double foundDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const QRectF& bounds = lines_[i].bounds;
        const double d = distanceTo(bounds, p);
        // Two columns can share a height: the nearest box counts, not the nearest y.
        if (!anyDistance && d > bounds.height()) continue;
        if (d < foundDistance) {
            found = i;
            foundDistance = d;
        }
    }
    if (!found) return std::nullopt;
    const Line& line = lines_[*found];
    const Glyph& glyph = nearestGlyph(line, p.x);
    // For a glyph [3, 4) whose box spans x 10 to 20, x = 14 gives offset 3 and x = 15 gives 4.
    const qsizetype offset = p.x < glyph.box.center().x() ? glyph.start : glyph.end;
    return TextPosition{*found, std::clamp<qsizetype>(offset, 0, line.text.size())};
}

std::optional<TextPosition> LiveTextLayout::positionAt(Point p) const {
    return hit(p, false);
}

std::optional<TextPosition> LiveTextLayout::nearestPosition(Point p) const {
    return hit(p, true);
}

std::optional<TextRange> LiveTextLayout::wordAt(Point p) const {
    const std::optional<TextPosition> at = positionAt(p);
    if (!at) return std::nullopt;
    const Line& line = lines_[at->line];
    // A single glyph over the whole text cannot tell which word p is on, so the line is taken
    // entire, spaces included.
    if (line.glyphs.size() == 1 && line.glyphs.front().start == 0 && line.glyphs.front().end == line.text.size())
        return TextRange{{at->line, 0}, {at->line, line.text.size()}};
    // Both ends start at the glyph's first offset and walk outwards to a blank or the line's end:
    // in "ab cd", a click on "d" starts at 4 and gives [3, 5).
    qsizetype start = nearestGlyph(line, p.x).start;
    qsizetype end = start;
    while (start > 0 && !isBlank(line.text[start - 1])) --start;
    while (end < line.text.size() && !isBlank(line.text[end])) ++end;
    return TextRange{{at->line, start}, {at->line, end}};
}

// With the word [3, 6) as anchor, a drag to 1 gives [1, 6), one to 9 gives [3, 9), and one to 4
// leaves the word.
TextRange LiveTextLayout::extended(const TextRange& anchor, TextPosition p) {
    if (p < anchor.start) return {p, anchor.end};
    if (anchor.end < p) return {anchor.start, p};
    return anchor;
}

QString LiveTextLayout::text(const TextRange& range) const {
    QString out;
    for (std::size_t i = range.start.line; i <= range.end.line && i < lines_.size(); ++i) {
        const QString& text = lines_[i].text;
        const qsizetype from = i == range.start.line ? range.start.offset : 0;
        const qsizetype to = i == range.end.line ? range.end.offset : text.size();
        if (i != range.start.line) out += u'\n';
        // QString::mid takes a length of -1 as the rest of the string, so the length is floored at
        // 0.
        out += text.mid(from, std::max<qsizetype>(0, to - from));
    }
    return out;
}

std::vector<QRectF> LiveTextLayout::highlight(const TextRange& range) const {
    std::vector<QRectF> out;
    if (range.isEmpty()) return out;
    for (std::size_t i = range.start.line; i <= range.end.line && i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        const qsizetype from = i == range.start.line ? range.start.offset : 0;
        const qsizetype to = i == range.end.line ? range.end.offset : line.text.size();
        std::optional<QRectF> merged;
        for (const Glyph& glyph : line.glyphs) {
            // Half-open overlap: the range [2, 4) takes in the whole glyph [3, 5) but not a glyph
            // [4, 5).
            if (glyph.start < to && from < glyph.end) merged = merged ? merged->united(glyph.box) : glyph.box;
        }
        // A line where no glyph is touched adds no rectangle, such as the last line of a range
        // ending at its offset 0.
        if (merged) out.push_back(*merged);
    }
    return out;
}

} // namespace tavrelo::app
