/*
 * Draws the hairline in a fixed 9 × 18 box (4 + 1 + 4 pixels), reading the border colour at each
 * paint.
 */
#include "UI/Kit/ToolbarSeparator.h"

#include "UI/Theme.h"

#include <QPainter>

namespace tavrelo::app {

ToolbarSeparator::ToolbarSeparator(QWidget* parent) : QWidget(parent) { setFixedSize(sizeHint()); }

void ToolbarSeparator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(4, 0, 1, 18), Theme::color(ThemeColor::border));
}

} // namespace tavrelo::app
