/*
 * Decides at launch whether this process becomes the running instance or hands over to another
 * one. settle() tries the file lock first, then the bus: a held lock leads to a Reopen call to the
 * other instance, a free one to registering the object and name under which later launches reach
 * this one. The lock's descriptor stays open until the destructor, because closing it gives the
 * lock up.
 */
#include "App/SingleInstance.h"

#include "Logging/Log.h"
#include "Persistence/AppStorageLocations.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrelo::app {

const QString SingleInstance::serviceName = QStringLiteral("app.tavrelo.Tavrelo");
const QString SingleInstance::objectPath = QStringLiteral("/app/tavrelo/Tavrelo");
const QString SingleInstance::interfaceName = QStringLiteral("app.tavrelo.Tavrelo");

namespace {
/// How long a second launch waits for the first one's answer.
constexpr int reopenTimeoutMs = 3000;
} // namespace

SingleInstance::SingleInstance(QDBusConnection bus, std::string lockFile, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), lockFile_(std::move(lockFile)) {}

SingleInstance::~SingleInstance() {
    if (lockFd_ >= 0) ::close(lockFd_); // releases the lock
}

std::optional<std::string> SingleInstance::standardLockFile() {
    const auto root = AppStorageLocations::privateFallback();
    if (!root) return std::nullopt;
    return root->root() + "/instance.lock";
}

// On failure errno still says why, and settle() reads it: EWOULDBLOCK means another holder,
// anything else a file that could not be opened or locked.
bool SingleInstance::takeLock() {
    // Never through a planted link, and not inherited by what the program starts.
    lockFd_ = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0) return false;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
    // Saved because close() may overwrite it.
    const int error = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    errno = error;
    return false;
}

bool SingleInstance::callReopen() {
    if (!bus_.isConnected()) return false;
    auto call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Reopen"));
    // Events are still processed during this wait; an error reply or a timeout is not a
    // ReplyMessage and counts as unreachable.
    const QDBusMessage reply = bus_.call(call, QDBus::BlockWithGui, reopenTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

SingleInstance::Outcome SingleInstance::settle() {
    const bool locked = takeLock();
    if (!locked && errno == EWOULDBLOCK) {
        if (callReopen()) return Outcome::reopenedOther;
        return Outcome::otherUnreachable;
    }
    // Any other failure does not stop the launch: the bus name is still tried, and can still
    // reveal another instance.
    if (!locked)
        qCWarning(Log::app(), "Instance lock %s could not be opened; not guarding against a second instance",
                  lockFile_.c_str());
    if (!bus_.isConnected()) {
        qCInfo(Log::app(), "No session bus; a second launch cannot reach this instance");
        return locked ? Outcome::primary : Outcome::unguarded;
    }
    // The object goes first, so that whoever sees the name can already call Reopen on it.
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots) ||
        !bus_.registerService(serviceName)) {
        // The name is taken, though the lock was free: an instance of another
        // private folder. Ask it to come forward rather than run twice.
        bus_.unregisterObject(objectPath);
        if (callReopen()) return Outcome::reopenedOther;
        qCWarning(Log::app(), "The name %s could not be taken: %s", qPrintable(serviceName),
                  qPrintable(bus_.lastError().message()));
    }
    return locked ? Outcome::primary : Outcome::unguarded;
}

void SingleInstance::Reopen() {
    qCInfo(Log::app(), "Reopen requested");
    if (onReopen_) onReopen_();
}

} // namespace tavrelo::app
