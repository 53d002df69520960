/*
 * Exercises two monitors that turn system notifications into signals: one compares mount ids
 * between readings of the mount table, the other listens for a sleep signal on D-Bus. The table
 * test passes plain text to static functions, while the live tests need a private mount namespace
 * and a session bus. Both live tests wait for the first signal and then keep the event loop going
 * for a while, so that a surplus signal would be counted too.
 */
#include "Capture/SystemEvents.h"

#include "support/AsyncTest.h"
#include "support/TempDir.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/mount.h>

namespace tavrelo {
namespace {

using app::MountTableMonitor;

TEST(SystemEventsMountTable, NewMountIdsTable) {
    // Laid out like /proc/self/mountinfo, where the first field of a line is the mount id, so this
    // base gives the set {22, 23}.
    const std::string base = "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
                             "23 22 0:5 / /proc rw - proc proc rw\n";
    struct Case {
        const char* name;
        std::string after;
        bool gained;
    };
    // Only an id that was absent before is a gain. Removing 23 gives false, while swapping 23 for
    // 42 gives true although there are still two mounts.
    const Case cases[] = {
        {"unchanged", base, false},
        {"a mount added", base + "41 22 0:40 / /mnt rw - tmpfs tmpfs rw\n", true},
        {"a mount removed", "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n", false},
        {"one removed, one added", "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n42 22 0:41 / /x rw - tmpfs t rw\n", true},
        {"the same point mounted again gets a new id", "22 1 0:21 / / rw - ext4 /dev/sda1 rw\n"
                                                       "43 22 0:5 / /proc rw - proc proc rw\n", true},
        {"garbage lines", base + "\nnot a line\n x y\n", false},
    };
    const auto before = MountTableMonitor::mountIds(base);
    EXPECT_EQ(before, (std::set<std::string>{"22", "23"}));
    for (const Case& c : cases)
        EXPECT_EQ(MountTableMonitor::gainedMount(before, MountTableMonitor::mountIds(c.after)), c.gained) << c.name;
}

TEST(SystemEventsInOwnMountNamespace, MountingATmpfsIsOneMountAndUnmountingNone) {
    test::TempDir dir;
    const std::string point = dir.path() + "/point";
    std::filesystem::create_directories(point);
    MountTableMonitor monitor;
    ASSERT_TRUE(monitor.isListening());
    int mounts = 0;
    QObject::connect(&monitor, &MountTableMonitor::didMount, [&] { ++mounts; });
    // This runs in a mount namespace of its own (unshare): mounting touches nothing outside.
    ASSERT_EQ(::mount("tavrelo-test", point.c_str(), "tmpfs", 0, "size=1m"), 0) << "no private mount namespace";
    EXPECT_TRUE(test::runUntil([&] { return mounts == 1; }));
    // Unmounting changes the table as well, so the monitor may look at it again; the wait that
    // follows gives a wrong second signal time to arrive.
    ASSERT_EQ(::umount(point.c_str()), 0);
    ASSERT_TRUE(test::runPast(std::chrono::milliseconds(200)));
    EXPECT_EQ(mounts, 1);
}

/// logind's manager as far as the monitor sees it: a signal sender.
TEST(SystemEventsOnSessionBus, PrepareForSleepFalseIsOneWake) {
    QDBusConnection listener = QDBusConnection::sessionBus();
    ASSERT_TRUE(listener.isConnected()) << "no session bus";
    // A second, named connection, so the signal comes from a sender other than the listener's own
    // connection.
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-logind");
    ASSERT_TRUE(service.isConnected());
    // Fails when another process owns this name on the bus already.
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));

    app::LogindSleepMonitor monitor(listener);
    ASSERT_TRUE(monitor.isListening());
    int wakes = 0;
    QObject::connect(&monitor, &app::LogindSleepMonitor::didWake, [&] { ++wakes; });
    // logind sends true before the machine sleeps and false after it resumes. Both are sent here
    // and one wake is expected, so the true one must not count.
    for (const bool goingToSleep : {true, false}) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << goingToSleep;
        ASSERT_TRUE(service.send(signal));
    }
    EXPECT_TRUE(test::runUntil([&] { return wakes == 1; }));
    ASSERT_TRUE(test::runPast(std::chrono::milliseconds(100)));
    EXPECT_EQ(wakes, 1);
    service.unregisterService(QStringLiteral("org.freedesktop.login1"));
    // Qt keeps a named connection until it is disconnected by that name.
    QDBusConnection::disconnectFromBus("fake-logind");
}

TEST(SystemEventsLogind, NoBusIsNoWakeHandling) {
    // No connection was registered under this name, so Qt gives back an unconnected object.
    app::LogindSleepMonitor monitor(QDBusConnection(QStringLiteral("not-connected")));
    EXPECT_FALSE(monitor.isListening());
}

} // namespace
} // namespace tavrelo
