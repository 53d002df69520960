/*
 * Paints a button afresh from its state: first a background chosen by the active, hover and
 * pressed flags, then the symbol or, without one, the button's text. The setters store a value and
 * ask for a repaint.
 */
#include "UI/Kit/IconButton.h"

#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrelo::app {

IconButton::IconButton(const QString& symbol, int size, QWidget* parent)
    : HoverButton(parent), symbol_(symbol), size_(size) {
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
}

void IconButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void IconButton::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    std::optional<QColor> fill;
    // Active is tested first, so an active button keeps its selection fill even when hovered or
    // disabled.
    if (active_)
        fill = Theme::color(ThemeColor::selection);
    else if (isEnabled() && (isHovered() || isDown()))
        fill = Theme::color(ThemeColor::hover);
    if (fill) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, *fill);
    }
    QColor ink = Theme::primaryText();
    // Multiplies the alpha the theme colour already has instead of replacing it.
    if (!active_) ink.setAlphaF(ink.alphaF() * (isEnabled() ? 0.72f : 0.28f));
    constexpr int glyph = 14;
    if (!symbol_.isEmpty()) {
        // At the default size of 30 the button is 30 by 28, so the glyph starts at (8, 7).
        const QRect box(QPoint((width() - glyph) / 2, (height() - glyph) / 2), QSize(glyph, glyph));
        painter.drawPixmap(box, Symbols::pixmap(symbol_, box.size(), ink, devicePixelRatioF()));
    } else {
        painter.setFont(Theme::font(glyph, QFont::Medium));
        painter.setPen(ink);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
}

} // namespace tavrelo::app
