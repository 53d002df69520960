#pragma once
// The order in which the application's windows were last active, so a
// relaunch brings forward the window the user last worked in, also when
// another program is active now (Qt then knows no active window of ours).
// Tooltips, popups and windows shown without activation (the floating
// preview) never count.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class QWindow;

namespace tavrelo::app {

class ActiveWindows : public QObject {
    Q_OBJECT
public:
    explicit ActiveWindows(QObject* parent = nullptr);

    /// The visible window that was active last; when no visible window was
    /// ever active, any visible one; null when none is visible.
    QWidget* lastActiveVisible() const;

    /// Whether a relaunch may bring `window` forward.
    static bool isOrdinaryWindow(const QWidget* window);

private:
    void activated(QWindow* window);

    /// Oldest first; a window appears once.
    std::vector<QPointer<QWidget>> order_;
};

} // namespace tavrelo::app
