/*
 * Plays the service side of desktop notifications over D-Bus. After start(), Notify() either
 * stores the request and answers with a fresh id, or sends the error set by failNotifyWith().
 * Signals to the client go through emitSignal(), whether the test asks for them or
 * CloseNotification() does. Recorded calls outlive stop(), which only withdraws the name and the
 * object.
 */
#include "support/FakeNotificationServer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace tavrelo::test {
namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer(QString connectionName)
    : connectionName_(std::move(connectionName)),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {}

FakeNotificationServer::~FakeNotificationServer() {
    stop();
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakeNotificationServer::start() {
    if (!bus_.isConnected()) return false;
    if (!bus_.registerObject(path, this, QDBusConnection::ExportAllSlots)) return false;
    // Taking the name comes last, so a client that sees the service can already reach the object.
    // On failure started_ stays false and stop() has nothing to undo.
    if (!bus_.registerService(service)) {
        bus_.unregisterObject(path);
        return false;
    }
    started_ = true;
    return true;
}

void FakeNotificationServer::stop() {
    // Makes a second call harmless, as when the destructor runs after the test has already stopped
    // the server.
    if (!started_) return;
    bus_.unregisterService(service);
    bus_.unregisterObject(path);
    started_ = false;
}

QStringList FakeNotificationServer::GetCapabilities() {
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("Tavrelo tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notification-server");
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expireTimeout) {
    if (failure_) {
        // Once an error reply is sent, Qt ignores the slot's return value, so the 0 below never
        // reaches the client. A failed call is not recorded and uses up no id.
        sendErrorReply(QStringLiteral("org.freedesktop.Notifications.Error.Failed"), *failure_);
        return 0;
    }
    // Ids start at 1 because a replacesId of 0 means that nothing is replaced.
    const quint32 id = nextId_++;
    ReceivedNotification received;
    received.appName = appName;
    received.replacesId = replacesId;
    received.appIcon = appIcon;
    received.summary = summary;
    received.body = body;
    received.actions = actions;
    received.hints = hints;
    received.expireTimeout = expireTimeout;
    received.id = id;
    received_.push_back(std::move(received));
    // Emitted after the request is stored, so a directly connected slot already finds it in
    // notifications().
    Q_EMIT notified(id);
    return id;
}

void FakeNotificationServer::CloseNotification(uint id) {
    closedByClient_.push_back(id);
    // Reason 3 tells the client that its own call closed the notification. The id is not checked
    // against those handed out.
    close(id, 3);
}

bool FakeNotificationServer::invokeAction(quint32 id, const QString& key) {
    // The id must travel as a D-Bus unsigned integer, hence the explicit uint inside the variant.
    return emitSignal(QStringLiteral("ActionInvoked"), {QVariant::fromValue(uint(id)), key});
}

bool FakeNotificationServer::close(quint32 id, quint32 reason) {
    return emitSignal(QStringLiteral("NotificationClosed"),
                      {QVariant::fromValue(uint(id)), QVariant::fromValue(uint(reason))});
}

// Only slots are exported by start(), so signals are built and sent by hand. True means the
// message was queued on the connection, not that a client received it.
bool FakeNotificationServer::emitSignal(const QString& name, const QVariantList& arguments) {
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    return bus_.send(signal);
}

} // namespace tavrelo::test
