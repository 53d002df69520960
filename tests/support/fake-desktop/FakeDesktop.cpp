// fake-desktop: runs until killed; see FakeDesktop.h.
#include "FakeDesktop.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace tavrelo::test {

namespace {

/// With the moment it was printed, in milliseconds since the epoch (for launch timings).
void printLine(QJsonObject object) {
    object.insert(QStringLiteral("ms"), QDateTime::currentMSecsSinceEpoch());
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered in blocks; without the flush a reader would not see an event
    // when it happens.
    std::fflush(stdout);
}

} // namespace

} // namespace tavrelo::test

// Puts a notification server, a tray watcher and a control object on the bus and reports events as
// one JSON object per line on stdout. If setup fails, the reason goes to stderr and the exit code
// is 1.
int main(int argc, char** argv) {
    using namespace tavrelo::test;
    QCoreApplication application(argc, argv);
    FakeNotificationServer notifications(QStringLiteral("fake-desktop"));
    if (!notifications.start()) {
        std::fputs("fake-desktop: org.freedesktop.Notifications could not be taken\n", stderr);
        return 1;
    }
    // This looks up a connection by name and opens none, so it has to come after the notification
    // server that was given the same name.
    QDBusConnection bus(QStringLiteral("fake-desktop"));
    FakeStatusNotifierWatcher watcher;
    // Connected before the watcher starts, so that no registration is missed.
    QObject::connect(&watcher, &FakeStatusNotifierWatcher::StatusNotifierItemRegistered, [&watcher](const QString&) {
        printLine(QJsonObject{{"event", "trayItem"}, {"sender", watcher.lastSender()}});
    });
    FakeDesktopControl control(notifications);
    const auto everything = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                            QDBusConnection::ExportAllProperties;
    // The control object is registered before its service name, so a client that sees the name
    // finds the object there.
    if (!watcher.start(bus) ||
        !bus.registerObject(QStringLiteral("/org/tavrelo/Test/Desktop"), &control, everything) ||
        !bus.registerService(QStringLiteral("org.tavrelo.Test.Desktop"))) {
        std::fprintf(stderr, "fake-desktop: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    // The signal carries only an id; the content is looked up in the server's list.
    QObject::connect(&notifications, &FakeNotificationServer::notified, [&notifications](quint32 id) {
        for (const auto& n : notifications.notifications()) {
            if (n.id != id) continue;
            QJsonObject hints;
            for (auto it = n.hints.begin(); it != n.hints.end(); ++it)
                if (it.value().canConvert<QString>()) hints.insert(it.key(), it.value().toString());
            printLine(QJsonObject{{"event", "notify"},
                                  {"id", static_cast<qint64>(id)},
                                  {"appName", n.appName},
                                  {"summary", n.summary},
                                  {"body", n.body},
                                  {"actions", QJsonArray::fromStringList(n.actions)},
                                  {"hints", hints}});
        }
    });
    // Printed last, when the names are taken and the handlers connected, so whoever waits for this
    // line can start sending.
    printLine(QJsonObject{{"event", "ready"}});
    return QCoreApplication::exec();
}
