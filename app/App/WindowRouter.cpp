#include "App/WindowRouter.h"

#include "Logging/Log.h"

namespace tavrelo::app {

WindowRouter::~WindowRouter() {
    for (auto& [id, window] : windows_) delete window.data();
}

void WindowRouter::registerWindow(const QString& id, Factory factory) { factories_[id] = std::move(factory); }

QWidget* WindowRouter::open(const QString& id) {
    auto& window = windows_[id];
    if (!window) {
        const auto factory = factories_.find(id);
        if (factory == factories_.end()) {
            qCInfo(Log::app(), "The %s window is not available yet", qPrintable(id));
            return nullptr;
        }
        window = factory->second();
        if (!window) return nullptr;
        // Closing hides the window; it is made once.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    bringForward(window);
    return window;
}

QWidget* WindowRouter::window(const QString& id) const {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.data();
}

void WindowRouter::bringForward(QWidget* window) {
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tavrelo::app
