#pragma once
// Images of known text drawn at test time in DejaVu Sans Bold, so recognition
// tests need no binary fixtures.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

namespace tavrelo::test {

struct DrawnLine {
    QString text;
    QPoint baselineStart; ///< where the text's baseline begins
};

struct TextImage {
    QImage image;
    QFont font;
    std::vector<DrawnLine> lines;
    bool dark = false; ///< light text on a dark ground

    /// The bounding rectangle of the dark pixels of line `index`, or of its
    /// characters [from, to) when given.
    QRect ink(std::size_t index, qsizetype from = 0, qsizetype to = -1) const;
};

/// Black text at `pixelSize` on white, or when `dark` light grey text on a dark
/// grey ground (a dark theme).
TextImage drawTextImage(QSize size, const std::vector<DrawnLine>& lines, int pixelSize = 32, bool dark = false);

} // namespace tavrelo::test
