#pragma once
// The application object: owns the environment, the tray icon with its menu
// and the application's commands, and routes every way out of the program to
// the termination steps (the menu's Quit, the session's logout, the event
// loop's end) and to the full quit (Quit, and the signals main() hands on).

#include "App/AppEnvironment.h"

#include <QObject>

#include <memory>

namespace tavrelo::app {

class AppCommands;
class MenuBarContent;
class MenuBarExtra;
class SystemTrayIcon;

class TavreloApplication : public QObject {
    Q_OBJECT
public:
    explicit TavreloApplication(AppEnvironment::Options options, QObject* parent = nullptr);
    ~TavreloApplication() override;

    AppEnvironment& environment() { return *environment_; }
    MenuBarContent& menuBarContent() { return *menuContent_; }
    SystemTrayIcon& trayIcon() { return *tray_; }

    /// Once the event loop runs.
    void didFinishLaunching();
    /// The termination steps, then the quit.
    void quit();

    /// The real services for the prepared storage.
    static AppEnvironment::Options standardOptions(AppStorageLocations storage);

private:
    std::unique_ptr<AppEnvironment> environment_;
    std::unique_ptr<MenuBarContent> menuContent_;
    std::unique_ptr<SystemTrayIcon> tray_;
    std::unique_ptr<MenuBarExtra> menuBarExtra_;
    std::unique_ptr<AppCommands> commands_;
};

} // namespace tavrelo::app
