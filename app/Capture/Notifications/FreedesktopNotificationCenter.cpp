/*
 * Talks to the notification service in D-Bus messages and turns the replies into Expected values.
 * isAvailable() and post() are coroutines that send through callAsync(), which suspends until the
 * reply is there, and take the text of a failed reply from errorText(). The constructor subscribes
 * to the service's two signals, and the slots pass them on as the base class's signals. On a
 * connection that is not open, nothing is subscribed and both calls return an error before
 * sending.
 */
#include "Capture/Notifications/FreedesktopNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <memory>

#include <qcorosignal.h>

namespace tavrelo::app {
namespace {

// The bus itself answers here: it knows which names have an owner and which it can start, so the
// notification service need not be running to be asked about.
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString busInterface = QStringLiteral("org.freedesktop.DBus");

/// The reply to `call`, awaited without blocking: the watcher reports a call
/// that has finished already on a later turn of the event loop.
QCoro::Task<QDBusMessage> callAsync(QDBusConnection bus, QDBusMessage call) {
    // The watcher and the by-value parameters live in the coroutine's frame, so they stay valid
    // while it is suspended.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call));
    if (!watcher->isFinished()) co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

// An error's message may be empty, but its name is not, so the name stands in.
QString errorText(const QDBusMessage& reply) {
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

} // namespace

const QString FreedesktopNotificationCenter::serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString FreedesktopNotificationCenter::objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString FreedesktopNotificationCenter::interfaceName = QStringLiteral("org.freedesktop.Notifications");

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QObject* parent)
    : FreedesktopNotificationCenter(QDBusConnection::sessionBus(), parent) {}

FreedesktopNotificationCenter::FreedesktopNotificationCenter(const QDBusConnection& bus, QObject* parent)
    : NotificationCenter(parent), bus_(bus) {
    if (!bus_.isConnected()) return;
    // With the service name given, QtDBus passes on only what its owner sends.
    bus_.connect(serviceName, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    // The SLOT text is matched at run time, here and above: after renaming a slot or changing its
    // parameter types this still compiles, but the signal no longer arrives.
    bus_.connect(serviceName, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
}

QCoro::Task<Expected<bool, QString>> FreedesktopNotificationCenter::isAvailable() {
    if (!bus_.isConnected()) co_return unexpected(QStringLiteral("not connected to a session bus"));
    QDBusMessage hasOwner =
        QDBusMessage::createMethodCall(busService, busPath, busInterface, QStringLiteral("NameHasOwner"));
    hasOwner << serviceName;
    const QDBusMessage owned = co_await callAsync(bus_, hasOwner);
    if (owned.type() != QDBusMessage::ReplyMessage || owned.arguments().size() != 1)
        co_return unexpected(errorText(owned));
    // An owner settles the question; the activatable names are asked for only when there is none.
    if (owned.arguments().at(0).toBool()) co_return true;

    const QDBusMessage listActivatable =
        QDBusMessage::createMethodCall(busService, busPath, busInterface, QStringLiteral("ListActivatableNames"));
    const QDBusMessage activatable = co_await callAsync(bus_, listActivatable);
    if (activatable.type() != QDBusMessage::ReplyMessage || activatable.arguments().size() != 1)
        co_return unexpected(errorText(activatable));
    // A service that is not running still counts when the bus can start it, since a call to its
    // name then starts it.
    co_return activatable.arguments().at(0).toStringList().contains(serviceName);
}

QCoro::Task<Expected<quint32, QString>> FreedesktopNotificationCenter::post(const NotificationRequest& request) {
    if (!bus_.isConnected()) co_return unexpected(QStringLiteral("not connected to a session bus"));
    QDBusMessage notify =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    // The order and types make up the Notify signature, susssasa{sv}i: quint32 goes out as u,
    // qint32 as i and QVariantMap as a{sv}. Changing a field's type in NotificationRequest changes
    // the signature sent.
    notify << request.appName << request.replacesId << request.appIcon << request.summary << request.body
           << request.actions << request.hints << request.expireTimeout;
    const QDBusMessage reply = co_await callAsync(bus_, notify);
    if (reply.type() != QDBusMessage::ReplyMessage) co_return unexpected(errorText(reply));
    // The type is checked exactly because toUInt() gives 0 for a value it cannot convert, and a
    // malformed reply would then pass for id 0.
    if (reply.arguments().size() != 1 || reply.arguments().at(0).metaType() != QMetaType::fromType<uint>())
        co_return unexpected(QStringLiteral("the notification service answered without an id"));
    co_return reply.arguments().at(0).toUInt();
}

// Emitted for whatever id arrives; the receiver has to tell its own ids from those of other
// applications.
void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString& key) {
    Q_EMIT actionInvoked(id, key);
}

void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint reason) {
    Q_EMIT closed(id, reason);
}

} // namespace tavrelo::app
