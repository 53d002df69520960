/*
 * Measures and draws a symbol and a title as one row. The static measure() and paint() share one
 * font, symbol box and spacing, so a button can size itself and draw the label without creating
 * this widget, whose own paint event uses paint() too.
 */
#include "UI/Kit/PillLabel.h"

#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrelo::app {
namespace {

constexpr qreal symbolSize = 11.5;
constexpr int spacing = 5;

QFont titleFont() { return Theme::font(12.5, QFont::DemiBold); }

// Rounds 11.5 up to 12, so the symbol gets a box of whole pixels.
int symbolBox() { return int(std::ceil(symbolSize)); }

} // namespace

PillLabel::PillLabel(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent), title_(title), symbol_(symbol) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillLabel::setTitle(const QString& title) {
    title_ = title;
    // The size hint depends on the title, so the layout has to be told as well as the painting.
    updateGeometry();
    update();
}

QSize PillLabel::measure(const QString& title, const QString& symbol) {
    const QFontMetricsF metrics(titleFont());
    qreal width = title.isEmpty() ? 0 : metrics.horizontalAdvance(title);
    // The spacing counts only between two parts: a symbol with a title 40 wide takes 12 + 5 + 40 =
    // 57, a symbol alone 12.
    if (!symbol.isEmpty()) width += symbolBox() + (title.isEmpty() ? 0 : spacing);
    const qreal height = std::max<qreal>(metrics.height(), symbolBox());
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void PillLabel::paint(QPainter& painter, const QRect& rect, const QString& title, const QString& symbol,
                      const QColor& color, qreal dpr) {
    const QSize size = measure(title, symbol);
    // Centres symbol and title together: a row 57 wide in a rect 100 wide starts 21 pixels in.
    int x = rect.x() + (rect.width() - size.width()) / 2;
    if (!symbol.isEmpty()) {
        const int box = symbolBox();
        const QRect where(x, rect.y() + (rect.height() - box) / 2, box, box);
        painter.drawPixmap(where, Symbols::pixmap(symbol, where.size(), color, dpr));
        x += box + spacing;
    }
    if (!title.isEmpty()) {
        painter.setFont(titleFont());
        painter.setPen(color);
        // QRect::right() is the last column inside the rect, hence the + 1 for the remaining
        // width.
        painter.drawText(QRect(x, rect.y(), rect.right() - x + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         title);
    }
}

void PillLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), title_, symbol_, Theme::primaryText(), devicePixelRatioF());
}

} // namespace tavrelo::app
