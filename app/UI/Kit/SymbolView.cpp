/*
 * Paints a tinted symbol taken from Symbols, asking for size, colour and screen density at each
 * paint, so setSymbol() only has to store the name and schedule a repaint.
 */
#include "UI/Kit/SymbolView.h"

#include "UI/Symbols/Symbols.h"

#include <QPainter>

namespace tavrelo::app {

SymbolView::SymbolView(const QString& symbol, int size, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), color_(std::move(color)) {
    setFixedSize(sizeHint());
}

void SymbolView::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), Symbols::pixmap(symbol_, size(), color_(), devicePixelRatioF()));
}

} // namespace tavrelo::app
