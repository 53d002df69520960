/*
 * Asks a rule once about its parent window and, on a yes, hides the window at once and closes it
 * later.
 */
#include "Onboarding/LaunchWindowCloser.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tavrelo::app {

LaunchWindowCloser::LaunchWindowCloser(QWidget* window, std::function<bool()> shouldClose)
    : QObject(window), window_(window), shouldClose_(std::move(shouldClose)) {
    window->installEventFilter(this);
}

bool LaunchWindowCloser::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::Show || event->spontaneous() || asked_)
        return QObject::eventFilter(watched, event);
    // Set before the rule runs, so a show made inside the rule cannot ask again.
    asked_ = true;
    if (!shouldClose_ || !shouldClose_()) return false;
    window_->setAttribute(Qt::WA_DontShowOnScreen);
    window_->hide();
    // The window is the timer's context, so its destruction also cancels the pending call.
    QTimer::singleShot(0, window_, [window = QPointer<QWidget>(window_)] {
        if (!window) return;
        window->close();
        // A later open makes a new window, whose closer asks again.
        window->deleteLater();
    });
    return false;
}

} // namespace tavrelo::app
