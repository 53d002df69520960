#pragma once
// The desktop services Tavrelo talks to, for end-to-end checks on a private
// session bus: a status-notifier watcher with a host (so Qt's tray icon is
// available and registers), and the notification service. Every Notify and
// every registered tray item is printed as one JSON line on stdout; the
// object /org/tavrelo/Test/Desktop lets a script click or close a
// notification (the signals must come from the service's own connection).

#include "support/FakeNotificationServer.h"
#include "support/FakeStatusNotifierWatcher.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

namespace tavrelo::test {

class FakeDesktopControl : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tavrelo.Test.Desktop")
public:
    explicit FakeDesktopControl(FakeNotificationServer& server, QObject* parent = nullptr)
        : QObject(parent), server_(server) {}

public Q_SLOTS:
    bool InvokeNotificationAction(uint id, const QString& key) { return server_.invokeAction(id, key); }
    bool CloseNotification(uint id) { return server_.close(id, 2); }

private:
    FakeNotificationServer& server_;
};

} // namespace tavrelo::test
