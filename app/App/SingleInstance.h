#pragma once
// One Tavrelo per user session. Two instances would both take in every
// screenshot and interleave their writes to the history, so the first one
// holds an exclusive lock on "instance.lock" in the user's private folder for
// its whole run, and owns the session-bus name "app.tavrelo.Tavrelo" with the
// object "/app/tavrelo/Tavrelo", whose method Reopen brings it forward.
//
// A later launch finds the lock held and calls Reopen over the bus, then
// exits; without a bus it can only say that Tavrelo is already running. An
// instance that runs without a bus logs once that a second launch cannot
// reach it.

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace tavrelo::app {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.tavrelo.Tavrelo")
public:
    static const QString serviceName;
    static const QString objectPath;
    static const QString interfaceName;

    enum class Outcome {
        /// This is the one instance: the lock is held (and the bus name, when there is a bus).
        primary,
        /// Another instance runs and was asked to come forward.
        reopenedOther,
        /// Another instance runs and could not be reached (no bus).
        otherUnreachable,
        /// The lock file could not be opened: this instance runs unguarded.
        unguarded,
    };

    SingleInstance(QDBusConnection bus, std::string lockFile, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Settles which instance runs. Call once, before anything is watched.
    Outcome settle();
    /// Called on the main thread when another launch asks this instance to come forward.
    void setOnReopen(std::function<void()> onReopen) { onReopen_ = std::move(onReopen); }

    /// The lock file in the user's private folder; nothing when no private folder is accepted.
    static std::optional<std::string> standardLockFile();

public Q_SLOTS:
    Q_SCRIPTABLE void Reopen();

private:
    bool takeLock();
    bool callReopen();

    QDBusConnection bus_;
    std::string lockFile_;
    int lockFd_ = -1;
    std::function<void()> onReopen_;
};

} // namespace tavrelo::app
