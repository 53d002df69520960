#pragma once
// The two moments when watching may have to start again: the computer woke
// from suspend, or a file system was mounted (the watched folder may live on
// it). SystemEvents is what the capture controller listens to;
// LinuxSystemEvents feeds it from logind and the mount table.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>
#include <set>
#include <string>

class QSocketNotifier;

namespace tavrelo::app {

class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void didWake();
    void didMount();
};

/// logind's PrepareForSleep(false) on the system bus: the system has resumed.
/// Without a bus connection it logs that once and reports nothing.
class LogindSleepMonitor : public QObject {
    Q_OBJECT
public:
    explicit LogindSleepMonitor(const QDBusConnection& systemBus, QObject* parent = nullptr);
    bool isListening() const { return listening_; }

Q_SIGNALS:
    void didWake();

private Q_SLOTS:
    void prepareForSleep(bool goingToSleep);

private:
    bool listening_ = false;
};

/// The mount table of this process: the kernel marks /proc/self/mountinfo
/// exceptional at each mount and unmount; a mount ID that was not there
/// before is a new mount. Unmounts report nothing.
class MountTableMonitor : public QObject {
    Q_OBJECT
public:
    explicit MountTableMonitor(QString mountInfoPath = QStringLiteral("/proc/self/mountinfo"),
                               QObject* parent = nullptr);
    ~MountTableMonitor() override;
    bool isListening() const { return fd_ >= 0; }

    /// The mount IDs (first field) of mountinfo text; lines without one are skipped.
    static std::set<std::string> mountIds(const std::string& mountInfo);
    /// True when `after` holds an ID that `before` does not.
    static bool gainedMount(const std::set<std::string>& before, const std::set<std::string>& after);

Q_SIGNALS:
    void didMount();

private:
    void tableChanged();
    std::string readTable() const;

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::set<std::string> known_;
};

/// Both real sources, on the system bus.
class LinuxSystemEvents final : public SystemEvents {
    Q_OBJECT
public:
    explicit LinuxSystemEvents(const QDBusConnection& systemBus = QDBusConnection::systemBus(),
                               QObject* parent = nullptr);

private:
    LogindSleepMonitor sleep_;
    MountTableMonitor mounts_;
};

} // namespace tavrelo::app
