/*
 * Keeps a hover flag from enter and leave events and asks for a repaint each time.
 */
#include "UI/Kit/HoverButton.h"

namespace tavrelo::app {

void HoverButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tavrelo::app
