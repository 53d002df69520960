/*
 * Turns logind's sleep signal and changes of the kernel's mount table into didWake and didMount.
 * Each monitor works alone and stays silent when its source is not available. LinuxSystemEvents
 * owns both and forwards their signals through its base class.
 */
#include "Capture/SystemEvents.h"

#include "Logging/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace tavrelo::app {

namespace {

/// A mount table beyond this is not a mount table.
constexpr std::size_t kMaxMountInfoBytes = 16 * 1024 * 1024;

} // namespace

LogindSleepMonitor::LogindSleepMonitor(const QDBusConnection& systemBus, QObject* parent) : QObject(parent) {
    QDBusConnection bus = systemBus;
    if (bus.isConnected())
        listening_ = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                 QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                 this, SLOT(prepareForSleep(bool)));
    // Reached without a bus connection and also when the subscription itself was refused.
    if (!listening_)
        qCInfo(Log::app(), "No system bus: watching is not restarted after a suspend");
}

void LogindSleepMonitor::prepareForSleep(bool goingToSleep) {
    // logind sends true before the suspend and false after the resume; only the second matters
    // here.
    if (!goingToSleep) Q_EMIT didWake();
}

MountTableMonitor::MountTableMonitor(QString mountInfoPath, QObject* parent) : QObject(parent) {
    const QByteArray path = mountInfoPath.toLocal8Bit();
    fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        qCInfo(Log::app(), "Mount table not readable: watching is not restarted after a mount");
        return;
    }
    // Taken before notifications start, so file systems that are already mounted are not reported
    // as new.
    known_ = mountIds(readTable());
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Exception);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { tableChanged(); });
}

MountTableMonitor::~MountTableMonitor() {
    // The notifier must go before its descriptor is closed, or it would watch a closed or reused
    // number.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

std::string MountTableMonitor::readTable() const {
    std::string text;
    char buffer[16384];
    off_t offset = 0;
    while (text.size() < kMaxMountInfoBytes) {
        // Reading at explicit offsets from 0 gives the whole table each time, with no file
        // position to rewind.
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        // End of file and errors other than an interruption both end the reading with the text so
        // far.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    return text;
}

void MountTableMonitor::tableChanged() {
    std::set<std::string> now = mountIds(readTable());
    // Compared before known_ is replaced. From {21, 22} to {21, 30} reports a mount, because 30 is
    // new; from {21, 22} to {21} reports nothing.
    const bool gained = gainedMount(known_, now);
    known_ = std::move(now);
    if (gained) Q_EMIT didMount();
}

std::set<std::string> MountTableMonitor::mountIds(const std::string& mountInfo) {
    std::set<std::string> ids;
    std::istringstream lines(mountInfo);
    std::string line;
    while (std::getline(lines, line)) {
        // The line "36 25 0:32 / /mnt" yields "36". A line with a leading space or no space at all
        // has no usable first field.
        const std::size_t end = line.find(' ');
        if (end == 0 || end == std::string::npos) continue;
        const std::string id = line.substr(0, end);
        if (id.find_first_not_of("0123456789") != std::string::npos) continue;
        ids.insert(id);
    }
    return ids;
}

bool MountTableMonitor::gainedMount(const std::set<std::string>& before, const std::set<std::string>& after) {
    for (const std::string& id : after)
        if (!before.count(id)) return true;
    return false;
}

LinuxSystemEvents::LinuxSystemEvents(const QDBusConnection& systemBus, QObject* parent)
    : SystemEvents(parent), sleep_(systemBus) {
    connect(&sleep_, &LogindSleepMonitor::didWake, this, &SystemEvents::didWake);
    connect(&mounts_, &MountTableMonitor::didMount, this, &SystemEvents::didMount);
}

} // namespace tavrelo::app
