/*
 * Draws known lines of text into an image and later finds their ink again by scanning pixels,
 * which gives tests a measured position to compare recognised boxes with.
 */
#include "TextImage.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavrelo::test {

TextImage drawTextImage(QSize size, const std::vector<DrawnLine>& lines, int pixelSize, bool dark) {
    TextImage out{QImage(size, QImage::Format_ARGB32_Premultiplied), QFont("DejaVu Sans"), lines, dark};
    out.image.fill(dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white));
    out.font.setPixelSize(pixelSize);
    out.font.setBold(true);
    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(out.font);
    painter.setPen(dark ? QColor(0xf0, 0xf0, 0xf0) : QColor(Qt::black));
    for (const DrawnLine& line : lines) painter.drawText(line.baselineStart, line.text);
    return out;
}

QRect TextImage::ink(std::size_t index, qsizetype from, qsizetype to) const {
    const DrawnLine& line = lines.at(index);
    const QFontMetrics metrics(font);
    if (to < 0) to = line.text.size();
    // The advance of the text before the range gives its left edge, so `from` and `to` count
    // UTF-16 units.
    const int left = line.baselineStart.x() + metrics.horizontalAdvance(line.text.left(from));
    const int right = line.baselineStart.x() + metrics.horizontalAdvance(line.text.left(to));
    const int top = line.baselineStart.y() - metrics.ascent();
    const int bottom = line.baselineStart.y() + metrics.descent();
    QRect found;
    // Clamped to the image, because reading a pixel outside it is invalid.
    for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y) {
        for (int x = std::max(left - 1, 0); x <= std::min(right, image.width() - 1); ++x) {
            // On a dark ground the test flips: text of grey 240 counts as ink, the ground of grey
            // 30 does not. With no ink the result stays a null rectangle.
            if ((qGray(image.pixel(x, y)) < 128) != dark) found = found.united(QRect(x, y, 1, 1));
        }
    }
    return found;
}

} // namespace tavrelo::test
