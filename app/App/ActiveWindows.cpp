/*
 * Focus changes feed a list of top-level widgets with the most recent at the back; the lookup
 * walks it backwards and then falls back to scanning Qt's own windows.
 */
#include "App/ActiveWindows.h"

#include <QApplication>
#include <QWindow>

#include <algorithm>

namespace tavrelo::app {

ActiveWindows::ActiveWindows(QObject* parent) : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ActiveWindows::activated);
    // The signal reports only later changes, so a window that already has the focus is recorded by
    // hand.
    activated(QGuiApplication::focusWindow());
}

bool ActiveWindows::isOrdinaryWindow(const QWidget* window) {
    return window && window->isWindow() && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Popup &&
           !window->testAttribute(Qt::WA_ShowWithoutActivating);
}

void ActiveWindows::activated(QWindow* window) {
    if (!window) return;
    QWidget* widget = nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate->windowHandle() == window) {
            widget = candidate;
            break;
        }
    if (!isOrdinaryWindow(widget)) return;
    // Removing the old entry first keeps a window listed once: with A, B, C, focusing A gives B,
    // C, A. Entries of destroyed windows go too.
    std::erase_if(order_, [widget](const QPointer<QWidget>& w) { return !w || w == widget; });
    order_.emplace_back(widget);
}

QWidget* ActiveWindows::lastActiveVisible() const {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if (*it && (*it)->isVisible() && isOrdinaryWindow(*it)) return *it;
    QWidget* any = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && isOrdinaryWindow(window)) {
            if (window == QApplication::activeWindow()) return window;
            if (!any) any = window;
        }
    return any;
}

} // namespace tavrelo::app
