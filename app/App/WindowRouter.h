#pragma once
// The application's windows other than the editor, one per identifier
// ("converter", "settings", "onboarding"), each made on first open() by the
// factory its owner registered, then shown, raised and activated. Closing a
// window hides it; the models behind it outlive it. Opening an identifier
// nobody registered logs that and does nothing.
//
// Activation is the platform's to grant: a desktop with focus-stealing
// prevention may only flash the window, and Wayland refuses it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace tavrelo::app {

class WindowRouter : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    using QObject::QObject;
    ~WindowRouter() override;

    void registerWindow(const QString& id, Factory factory);
    bool isRegistered(const QString& id) const { return factories_.contains(id); }
    /// The window, shown, raised and activated; null when nobody registered `id`.
    QWidget* open(const QString& id);
    /// The window made for `id`, null before its first open().
    QWidget* window(const QString& id) const;

    /// Shows, raises and activates a top-level window.
    static void bringForward(QWidget* window);

private:
    std::map<QString, Factory> factories_;
    std::map<QString, QPointer<QWidget>> windows_;
};

} // namespace tavrelo::app
