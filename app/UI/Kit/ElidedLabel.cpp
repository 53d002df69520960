/*
 * Paints text that gives up its middle when space runs out, on one line or on several. linesAt()
 * does the fitting for a given width; height, painting and the elision test all draw on it or on
 * the same single-line elision, so they agree. Nothing is cached: the lines are worked out again
 * on each call, and changes to text, limit, width or font refresh the tooltip.
 */
#include "UI/Kit/ElidedLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrelo::app {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refreshToolTip();
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    refreshToolTip();
    update();
}

QString ElidedLabel::shownText() const {
    if (maximumLines_ <= 1) return fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
    // Joined without a separator, so the result equals the full text exactly when nothing was
    // lost; isElided() relies on that.
    return shownLines().join(QString());
}

bool ElidedLabel::isElided() const { return shownText() != text_; }

void ElidedLabel::setMaximumLines(int lines) {
    maximumLines_ = std::max(1, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(maximumLines_ > 1);
    // A fixed height would hold the label to the single line of sizeHint().
    policy.setVerticalPolicy(maximumLines_ > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
    refreshToolTip();
    update();
}

namespace {

// The text broken anywhere into lines of at most `width`.
QStringList wrapAnywhere(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        // A character wider than the line still gets a line of its own, so the loop always moves
        // on.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            lines.append(line);
            line.clear();
        }
        line += c;
    }
    // Empty text yields one empty line, so the label keeps a line's height.
    if (!line.isEmpty() || lines.isEmpty()) lines.append(line);
    return lines;
}

} // namespace

QStringList ElidedLabel::linesAt(int width) const {
    if (maximumLines_ <= 1) return {fontMetrics().elidedText(text_, Qt::ElideMiddle, width)};
    const QFontMetrics metrics = fontMetrics();
    // Breaking between characters leaves gaps at line ends, so text elided to the full budget may
    // still need a line too many. At width 100, two lines and an average character of 7, the
    // budgets tried are 200, 193, 186 and so on, each eliding the original text anew.
    QStringList lines = wrapAnywhere(text_, metrics, std::max(1, width));
    // Too long: lose the middle until the rest fits the lines.
    for (int budget = width * maximumLines_; lines.size() > maximumLines_ && budget > 0; budget -= metrics.averageCharWidth())
        lines = wrapAnywhere(metrics.elidedText(text_, Qt::ElideMiddle, budget), metrics, std::max(1, width));
    return lines;
}

QStringList ElidedLabel::shownLines() const { return linesAt(width()); }

int ElidedLabel::heightForWidth(int width) const {
    // The budget can run out with too many lines left, hence the cap.
    return int(std::min<qsizetype>(linesAt(width).size(), maximumLines_)) * fontMetrics().height();
}

QSize ElidedLabel::sizeHint() const {
    // Rounded up from the exact advance, so the full text fits at its own size.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + 1, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    if (maximumLines_ <= 1) {
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
        return;
    }
    int top = 0;
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(0, top, width(), fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += fontMetrics().height();
    }
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can change the number of lines; the layout is asked again only when the height
    // no longer fits.
    if (maximumLines_ > 1 && height() != heightForWidth(width())) updateGeometry();
    refreshToolTip();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new font changes what fits without any resize.
    if (event->type() == QEvent::FontChange) refreshToolTip();
}

void ElidedLabel::refreshToolTip() { setToolTip(isElided() ? text_ : QString()); }

} // namespace tavrelo::app
