/*
 * Accepts tray items over D-Bus, keeps their addresses and announces each one by signal. The list
 * and last sender are guarded by a mutex, since a test may read them from a thread other than the
 * one serving the bus.
 */
#include "support/FakeStatusNotifierWatcher.h"

namespace tavrelo::test {

bool FakeStatusNotifierWatcher::start(QDBusConnection bus) {
    const auto everything = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                            QDBusConnection::ExportAllProperties;
    return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this, everything) &&
           bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

// A path is joined to the caller's bus name: "/Item" sent by ":1.5" is stored as ":1.5/Item". Any
// other text is kept as given.
void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // Qt passes its service name or an object path; the item lives at the sender.
    const QString item = service.startsWith(QLatin1Char('/')) ? message.service() + service : service;
    {
        // The lock ends before the signal, as a directly connected slot that calls items() would
        // otherwise deadlock.
        const std::lock_guard lock(mutex_);
        lastSender_ = message.service();
        items_.append(item);
    }
    Q_EMIT StatusNotifierItemRegistered(item);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) { Q_EMIT StatusNotifierHostRegistered(); }

} // namespace tavrelo::test
