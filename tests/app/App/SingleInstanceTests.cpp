/*
 * Runs one or two instances inside a single test process against a lock file in a fresh temporary
 * folder, and checks the outcome that settle() returns. Over an unconnected bus the lock alone
 * decides; over two session bus connections the second instance also makes the first run its
 * reopen callback. The first instance has to stay alive while the second settles, because its end
 * frees the lock.
 */
#include "App/SingleInstance.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDBusConnection>

#include <filesystem>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// No bus connection is opened under this name, so Qt returns one whose isConnected() is false.
QDBusConnection noBus() { return QDBusConnection(QStringLiteral("not-connected")); }

TEST(SingleInstance, WithoutABusTheLockDecidesAndTheSecondLaunchOnlySaysSo) {
    test::TempDir dir;
    test::LogCapture log;
    SingleInstance first(noBus(), dir.file("instance.lock"));
    EXPECT_EQ(first.settle(), SingleInstance::Outcome::primary);
    EXPECT_TRUE(log.contains("app", "No session bus; a second launch cannot reach this instance"));

    SingleInstance second(noBus(), dir.file("instance.lock"));
    EXPECT_EQ(second.settle(), SingleInstance::Outcome::otherUnreachable);
}

TEST(SingleInstance, TheLockIsFreeAgainOnceTheInstanceEnds) {
    test::TempDir dir;
    {
        SingleInstance first(noBus(), dir.file("instance.lock"));
        ASSERT_EQ(first.settle(), SingleInstance::Outcome::primary);
    }
    SingleInstance next(noBus(), dir.file("instance.lock"));
    EXPECT_EQ(next.settle(), SingleInstance::Outcome::primary);
}

TEST(SingleInstance, APlantedLinkIsNeverFollowed) {
    test::TempDir dir;
    const std::string target = dir.write("elsewhere", "not ours");
    std::filesystem::create_symlink(target, dir.file("instance.lock"));
    SingleInstance instance(noBus(), dir.file("instance.lock"));
    EXPECT_EQ(instance.settle(), SingleInstance::Outcome::unguarded);
    EXPECT_EQ(test::readFile(target), "not ours");
}

TEST(SingleInstance, ASecondLaunchAsksTheFirstToReopenOnSessionBus) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
    test::TempDir dir;
    test::LogCapture log;
    int reopened = 0;
    // Two connection names give each instance its own peer on the bus, as two processes would
    // have; a shared sessionBus() would make them one.
    SingleInstance first(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("first")),
                         dir.file("instance.lock"));
    first.setOnReopen([&reopened] { ++reopened; });
    ASSERT_EQ(first.settle(), SingleInstance::Outcome::primary);

    SingleInstance second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second")),
                          dir.file("instance.lock"));
    EXPECT_EQ(second.settle(), SingleInstance::Outcome::reopenedOther);
    // No event loop turn comes in between: the callback has run by the time second.settle()
    // returns.
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(log.contains("app", "Reopen requested"));
}

} // namespace
