#include "App/TavreloApplication.h"

#include "Capture/SystemEvents.h"
#include "CaptureMonitor/SystemScreenshotPreferences.h"
#include "Logging/Log.h"
#include "Platform/JsonFileDefaultsDomain.h"
#include "Platform/LinuxBookmarkProvider.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Platform/XdgAutostartLoginItemService.h"
#include "UI/MenuBar/MenuBarContent.h"
#include "UI/MenuBar/TrayIcon.h"

#include <QApplication>
#include <QMenu>

namespace tavrelo::app {

namespace {

std::shared_ptr<DefaultsDomain> domainNamed(std::string_view name) {
    if (const auto path = JsonFileDefaultsDomain::filePathFor(name))
        return std::make_shared<JsonFileDefaultsDomain>(*path);
    qCCritical(Log::app(), "No configuration folder; settings are kept for this run only");
    return std::make_shared<MemoryDefaultsDomain>();
}

} // namespace

AppEnvironment::Options TavreloApplication::standardOptions(AppStorageLocations storage) {
    return AppEnvironment::Options{
        .storage = std::move(storage),
        .defaults = domainNamed(Log::subsystem),
        .screenshotDefaults = domainNamed(SystemScreenshotPreferences::domain),
        .bookmarks = std::make_shared<LinuxBookmarkProvider>(),
        .loginItems = XdgAutostartLoginItemService::forCurrentUser(),
        .notificationCenter = nullptr,
        .systemEvents = nullptr,
        .temporaryFiles = PrivateTemporaryFiles(),
    };
}

TavreloApplication::TavreloApplication(AppEnvironment::Options options, QObject* parent)
    : QObject(parent), environment_(std::make_unique<AppEnvironment>(std::move(options))) {
    auto& env = *environment_;
    menuContent_ = std::make_unique<MenuBarContent>(env.updates(), MenuBarContent::Actions{
                                                                       .openEditor = [&env] { env.showEditor(); },
                                                                       .openConverter = [&env] { env.openConverter(); },
                                                                       .openSettings = [&env] { env.openSettings(); },
                                                                       .quit = [this] { quit(); },
                                                                   });
    tray_ = std::make_unique<SystemTrayIcon>(menuContent_->menu());
    // The session ends (logout): the termination steps now, while the session
    // manager waits; the quit may never come.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [&env] { env.termination().runSteps(); },
            Qt::DirectConnection);
    // The last resort: the loop ends for a reason of its own.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&env] { env.termination().runSteps(); });
}

TavreloApplication::~TavreloApplication() = default;

void TavreloApplication::didFinishLaunching() {
    menuBarExtra_ = std::make_unique<MenuBarExtra>(environment_->preferences(), *tray_);
    environment_->didFinishLaunching();
}

void TavreloApplication::quit() { environment_->termination().quit(); }

} // namespace tavrelo::app
