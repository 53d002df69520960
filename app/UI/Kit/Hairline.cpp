/*
 * Fills a single row at half the widget's height, in a palette role if one was given and otherwise
 * in the theme's border colour.
 */
#include "UI/Kit/Hairline.h"

#include "UI/Theme.h"

#include <QPainter>

namespace tavrelo::app {

Hairline::Hairline(QWidget* parent) : QWidget(parent), height_(1) {
    setFixedHeight(height_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

Hairline::Hairline(QPalette::ColorRole role, int height, QWidget* parent)
    : QWidget(parent), role_(role), height_(height) {
    setFixedHeight(height_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

Hairline* Hairline::settingsRule(QWidget* parent) {
    return new Hairline(QPalette::Mid, 3, parent);
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = role_ ? palette().color(*role_) : Theme::color(ThemeColor::border);
    // Integer division picks the row: a height of 3 gives row 1, a height of 1 gives row 0.
    painter.fillRect(QRect(0, height() / 2, width(), 1), color);
}

} // namespace tavrelo::app
