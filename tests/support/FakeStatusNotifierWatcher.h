#pragma once
// A status-notifier watcher with a host registered: with one on the session
// bus, Qt's tray icon is available and registers its item here, exporting
// its menu at /MenuBar over com.canonical.dbusmenu.
//
//   FakeStatusNotifierWatcher watcher;
//   ASSERT_TRUE(watcher.start(connection));   // before the first tray icon is made
//
// Qt asks the watcher with blocking calls: in a process that also shows the
// tray icon, the watcher must live on a thread of its own.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <mutex>

namespace tavrelo::test {

class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    using QObject::QObject;
    /// Registers /StatusNotifierWatcher and takes org.kde.StatusNotifierWatcher on `bus`.
    bool start(QDBusConnection bus);
    /// The bus name of the last item registered (empty before one). Any thread.
    QString lastSender() const {
        const std::lock_guard lock(mutex_);
        return lastSender_;
    }
    bool isHostRegistered() const { return true; }
    QStringList items() const {
        const std::lock_guard lock(mutex_);
        return items_;
    }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    mutable std::mutex mutex_;
    QStringList items_;
    QString lastSender_;
};

} // namespace tavrelo::test
