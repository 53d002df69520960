/*
 * Shows the application's icon and menu in the system tray and ties its visibility to a
 * preference. SystemTrayIcon wraps the Qt icon, drawn from an SVG resource. MenuBarExtra sees only
 * the TrayIcon interface and applies the preference once when made, then at each change signal.
 * The menu, the preferences and the icon are borrowed, so they must outlive the objects that refer
 * to them.
 */
#include "App/Tray/TrayIcon.h"

#include "Logging/Log.h"
#include "Preferences/PreferencesModel.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

// Q_INIT_RESOURCE declares a global function, so it cannot be used inside a namespace.
static void initMenuBarResources() { Q_INIT_RESOURCE(menubar); }

namespace tavrelo::app {

QIcon SystemTrayIcon::menuBarIcon() {
    initMenuBarResources();
    QSvgRenderer renderer(QStringLiteral(":/menubar/MenuBarIcon.svg"));
    QIcon icon;
    for (const int size : {16, 22, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        // Ended before the pixmap is copied into the icon, since a pixmap should not be shared
        // while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

SystemTrayIcon::SystemTrayIcon(QMenu* menu, QObject* parent)
    : QObject(parent), icon_(std::make_unique<QSystemTrayIcon>(menuBarIcon())), menu_(menu) {
    icon_->setToolTip(QStringLiteral("Tavrelo"));
    icon_->setContextMenu(menu_);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
    });
}

SystemTrayIcon::~SystemTrayIcon() = default;

void SystemTrayIcon::setVisible(bool visible) {
    if (visible && !QSystemTrayIcon::isSystemTrayAvailable() && !reportedMissingTray_) {
        reportedMissingTray_ = true;
        qCInfo(Log::app(), "No system tray; launch Tavrelo again to open the editor");
    }
    // Called even without a tray: Qt adds the icon by itself if a tray appears later.
    icon_->setVisible(visible);
}

bool SystemTrayIcon::isVisible() const { return icon_->isVisible(); }

MenuBarExtra::MenuBarExtra(PreferencesModel& preferences, TrayIcon& icon, QObject* parent)
    : QObject(parent), preferences_(preferences), icon_(icon) {
    connect(&preferences_, &PreferencesModel::preferencesChanged, this, &MenuBarExtra::apply);
    apply();
}

void MenuBarExtra::apply() {
    const bool wanted = preferences_.preferences().showMenuBarIcon;
    if (icon_.isVisible() != wanted) icon_.setVisible(wanted);
}

} // namespace tavrelo::app
