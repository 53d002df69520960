#pragma once
// Whether the application wants a presence of its own on the desktop
// (regular) or only its tray icon (accessory). Qt has neither a Dock nor an
// activation policy, so the wanted value is recorded for what reads it, and
// changed only when it differs; the tray icon's preference keeps the icon on
// while showInDock is off.

namespace tavrelo::app {

class ActivationPolicy {
public:
    enum class Kind { regular, accessory };

    Kind current() const { return current_; }
    /// False when `kind` was the current policy already (nothing changed).
    bool set(Kind kind) {
        if (kind == current_) return false;
        current_ = kind;
        ++changes_;
        return true;
    }
    int changes() const { return changes_; }

private:
    Kind current_ = Kind::regular;
    int changes_ = 0;
};

} // namespace tavrelo::app
