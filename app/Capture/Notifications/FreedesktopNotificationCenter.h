#pragma once
// Notifications through the desktop's notification service
// (org.freedesktop.Notifications at /org/freedesktop/Notifications) on a
// D-Bus connection, the session bus by default. Every call is asynchronous:
// nothing here waits on the main thread.
//
// Available means the service name has an owner, or the bus can start it
// (it is among the activatable names). Signals are taken only from the
// service name's current owner.

#include "Capture/Notifications/NotificationCenter.h"

#include <QDBusConnection>

namespace tavrelo::app {

class FreedesktopNotificationCenter : public NotificationCenter {
    Q_OBJECT
public:
    explicit FreedesktopNotificationCenter(QObject* parent = nullptr);
    explicit FreedesktopNotificationCenter(const QDBusConnection& bus, QObject* parent = nullptr);

    QCoro::Task<Expected<bool, QString>> isAvailable() override;
    QCoro::Task<Expected<quint32, QString>> post(const NotificationRequest& request) override;

    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;

public Q_SLOTS:
    // QtDBus delivers signals only to slots.
    void onActionInvoked(uint id, const QString& key);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
};

} // namespace tavrelo::app
