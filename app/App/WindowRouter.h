#pragma once
// The application's windows other than the editor, one per kind (converter,
// settings, onboarding), each made on first open() by the factory given for
// its kind when the router was made, then shown, raised and activated.
// Closing a window hides it; the models behind it outlive it. Every kind has a
// factory from the start, so opening one never finds nobody to make it.
//
// Activation is the platform's to grant: a desktop with focus-stealing
// prevention may only flash the window, and Wayland refuses it.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>

namespace tavrelo::app {

enum class AppWindow { converter, settings, onboarding };

class WindowRouter : public QObject {
    Q_OBJECT
public:
    /// Makes one kind's window. It has no empty state, so leaving a kind out
    /// of Factories does not compile.
    class Factory {
    public:
        template <std::invocable F>
            requires(!std::same_as<std::remove_cvref_t<F>, Factory> &&
                     std::convertible_to<std::invoke_result_t<F>, QWidget*>)
        Factory(F make) : make_(std::move(make)) {}
        QWidget* operator()() const { return make_(); }

    private:
        std::function<QWidget*()> make_;
    };

    struct Factories {
        Factory converter;
        Factory settings;
        Factory onboarding;
    };

    explicit WindowRouter(Factories factories, QObject* parent = nullptr);
    ~WindowRouter() override;

    /// The window, shown, raised and activated; null when its factory made none.
    QWidget* open(AppWindow kind);
    /// The window made for `kind`, null before its first open().
    QWidget* window(AppWindow kind) const;

    /// Shows, raises and activates a top-level window.
    static void bringForward(QWidget* window);

private:
    struct Entry {
        Factory make;
        QPointer<QWidget> window;
    };
    Entry& entry(AppWindow kind) { return entries_[std::size_t(kind)]; }
    const Entry& entry(AppWindow kind) const { return entries_[std::size_t(kind)]; }

    /// Indexed by AppWindow.
    std::array<Entry, 3> entries_;
};

} // namespace tavrelo::app
