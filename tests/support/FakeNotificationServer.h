#pragma once
// A stand-in for the desktop's notification service: owns
// org.freedesktop.Notifications on a connection of its own (a second
// connection to the session bus of dbus-run-session), so the real client code
// talks to it over the bus. It records every Notify, answers with increasing
// ids or with an error when told to, and sends ActionInvoked and
// NotificationClosed as a real service does.
//
//   FakeNotificationServer server;
//   ASSERT_TRUE(server.start());
//   ... post through FreedesktopNotificationCenter ...
//   ASSERT_TRUE(test::runUntil([&] { return server.notifications().size() == 1; }));
//   server.invokeAction(server.notifications()[0].id, "default");

#include "Capture/Notifications/NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace tavrelo::test {

/// A Notify call as the service received it, with the id it answered.
struct ReceivedNotification : app::NotificationRequest {
    quint32 id = 0;
};

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    /// On a new connection named `connectionName` to the session bus.
    explicit FakeNotificationServer(QString connectionName = QStringLiteral("fake-notification-server"));
    ~FakeNotificationServer() override;

    /// Registers the object and takes the service name; false when either fails.
    bool start();
    void stop();

    const std::vector<ReceivedNotification>& notifications() const { return received_; }
    /// Ids of notifications closed by CloseNotification.
    const std::vector<quint32>& closedByClient() const { return closedByClient_; }
    /// Every later Notify answers with this D-Bus error; nullopt goes back to ids.
    void failNotifyWith(std::optional<QString> message) { failure_ = std::move(message); }

    /// The user clicked the notification (key "default") or one of its actions.
    bool invokeAction(quint32 id, const QString& key);
    /// The notification went: 1 expired, 2 dismissed by the user, 3 closed by a call, 4 other.
    bool close(quint32 id, quint32 reason);

public Q_SLOTS:
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);

Q_SIGNALS:
    void notified(quint32 id);

private:
    bool emitSignal(const QString& name, const QVariantList& arguments);

    QString connectionName_;
    QDBusConnection bus_;
    bool started_ = false;
    quint32 nextId_ = 1;
    std::optional<QString> failure_;
    std::vector<ReceivedNotification> received_;
    std::vector<quint32> closedByClient_;
};

} // namespace tavrelo::test
