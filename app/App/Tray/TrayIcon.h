#pragma once
// The tray icon, the way into the application while none of its windows is
// open: our own monochrome icon with the MenuBarContent menu, shown while the
// showMenuBarIcon preference is on.
// The preferences keep that preference on while showInDock is off, so the
// icon cannot go away while nothing else opens the application. A left click
// pops the same menu up at the pointer.
//
// Desktops without a status-notifier host (GNOME without its extension, a
// bare X server) have no tray: that is logged once, and launching Tavrelo
// again opens the editor.

#include <QIcon>
#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tavrelo {
class PreferencesModel;
}

namespace tavrelo::app {

/// What the preference drives; a fake stands in for it in tests.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
};

class SystemTrayIcon final : public QObject, public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QMenu* menu, QObject* parent = nullptr);
    ~SystemTrayIcon() override;

    void setVisible(bool visible) override;
    bool isVisible() const override;
    QSystemTrayIcon& icon() { return *icon_; }

    /// The icon rendered at 16 to 32 pixels.
    static QIcon menuBarIcon();

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    QMenu* menu_;
    bool reportedMissingTray_ = false;
};

/// Keeps a tray icon's visibility equal to showMenuBarIcon.
class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    MenuBarExtra(PreferencesModel& preferences, TrayIcon& icon, QObject* parent = nullptr);

private:
    void apply();
    PreferencesModel& preferences_;
    TrayIcon& icon_;
};

} // namespace tavrelo::app
