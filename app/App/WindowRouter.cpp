/*
 * Makes windows on demand and keeps them for reuse. open() finds the entry by the kind's number,
 * calls its factory if no window is held, and brings the result forward. The entries hold
 * QPointers, so a window destroyed elsewhere reads as null and the next open() makes a new one.
 */
#include "App/WindowRouter.h"

namespace tavrelo::app {

// The entries are listed in the order of the kinds.
static_assert(std::size_t(AppWindow::converter) == 0 && std::size_t(AppWindow::settings) == 1 &&
              std::size_t(AppWindow::onboarding) == 2);

WindowRouter::WindowRouter(Factories factories, QObject* parent)
    : QObject(parent), entries_{Entry{std::move(factories.converter), {}}, Entry{std::move(factories.settings), {}},
                                Entry{std::move(factories.onboarding), {}}} {}

WindowRouter::~WindowRouter() {
    for (Entry& made : entries_) delete made.window.data();
}

QWidget* WindowRouter::open(AppWindow kind) {
    Entry& made = entry(kind);
    if (!made.window) {
        made.window = made.make();
        if (!made.window) return nullptr;
        // Closing hides the window; it is made once.
        made.window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    bringForward(made.window);
    return made.window;
}

QWidget* WindowRouter::window(AppWindow kind) const { return entry(kind).window.data(); }

void WindowRouter::bringForward(QWidget* window) {
    // show() alone leaves a minimized window minimized.
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tavrelo::app
