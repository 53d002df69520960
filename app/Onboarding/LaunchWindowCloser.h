#pragma once
// Keeps a window that is no longer wanted from ever being seen. Installed as
// an event filter on a window, it asks its rule once, at the window's first
// show that the program asked for (never on un-minimising, which the window
// system starts), and when the rule holds closes the window on a later turn
// without mapping it, and deletes it.
//
// A Show event arrives before the native window is mapped, so hiding inside it
// would leave the native window on screen; and fading it out needs a
// compositor on X11. The window is therefore marked never to be shown on
// screen first, then hidden, then closed once the event has returned.

#include <QObject>

#include <functional>

class QWidget;

namespace tavrelo::app {

class LaunchWindowCloser : public QObject {
    Q_OBJECT
public:
    /// Without a rule the window is never closed.
    explicit LaunchWindowCloser(QWidget* window, std::function<bool()> shouldClose = {});

    /// Whether the rule was asked (it is asked at most once).
    bool hasAsked() const { return asked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<bool()> shouldClose_;
    bool asked_ = false;
};

} // namespace tavrelo::app
