/*
 * Checks how file paths are revealed in the desktop's file manager, with a fake D-Bus service and
 * a fake URL opener recording the requests. With the service present, the paths should reach it as
 * URIs and the opener stay unused; without it, or without a bus, the opener should get a parent
 * folder instead. The session bus tests wait for the revealed signal, while those with an
 * unconnected bus check the opener directly after the call.
 */
#include "Platform/FileManager.h"
#include "support/FakeFileManager.h"
#include "support/FakeUrlOpener.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

TEST(FileManagerOnSessionBus, ShowItemsGetsTheFileUri) {
    // Fails early when the environment has no session bus, as the fake service could not be
    // registered.
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no private session bus";
    test::FakeFileManager service;
    ASSERT_TRUE(service.start());

    test::FakeUrlOpener opener;
    FileManager fileManager(opener);
    // Connected before the reveal call so that the signal cannot be missed.
    QSignalSpy revealed(&fileManager, &FileManager::revealed);
    fileManager.reveal("/home/alice/Pictures/shot one.png");
    ASSERT_TRUE(revealed.wait(5000));
    // The signal's second argument is true when the service took the request and false when the
    // folder was opened instead.
    EXPECT_TRUE(revealed.at(0).at(1).toBool());
    EXPECT_EQ(service.shown, QStringList{"file:///home/alice/Pictures/shot%20one.png"});
    EXPECT_EQ(service.startupId, "");
    EXPECT_TRUE(opener.opened.empty());
}

TEST(FileManagerOnSessionBus, AListIsOneRequestWithEveryUriInOrder) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no private session bus";
    test::FakeFileManager service;
    ASSERT_TRUE(service.start());

    test::FakeUrlOpener opener;
    FileManager fileManager(opener);
    QSignalSpy revealed(&fileManager, &FileManager::revealed);
    // The names are deliberately unsorted: b before a has to come out in the same order, in one
    // call rather than three.
    fileManager.reveal(QStringList{"/out/b.webp", "/out/a.webp", "/out/sub/c d.webp"});
    ASSERT_TRUE(revealed.wait(5000));
    EXPECT_EQ(service.calls, 1);
    EXPECT_EQ(service.shown,
              (QStringList{"file:///out/b.webp", "file:///out/a.webp", "file:///out/sub/c%20d.webp"}));
    EXPECT_TRUE(opener.opened.empty());
}

TEST(FileManagerOnSessionBus, WithoutAFileManagerServiceTheParentFolderOpens) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no private session bus";
    // The fallback can be tested only while nobody owns this name on the bus, including a fake
    // service from another test.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.FileManager1"));
    test::FakeUrlOpener opener;
    FileManager fileManager(opener);
    QSignalSpy revealed(&fileManager, &FileManager::revealed);
    fileManager.reveal("/home/alice/Pictures/shot.png");
    ASSERT_TRUE(revealed.wait(15000));
    EXPECT_FALSE(revealed.at(0).at(1).toBool());
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile("/home/alice/Pictures"));
}

TEST(FileManager, ListFallbackOpensTheFirstFilesFolderAndAnEmptyListNothing) {
    test::FakeUrlOpener opener;
    // No connection was ever made under this name, so Qt hands back a disconnected one and the bus
    // is out of play.
    FileManager fileManager(opener, QDBusConnection(QStringLiteral("not-connected")));
    fileManager.reveal(QStringList{});
    EXPECT_TRUE(opener.opened.empty());
    // The files lie in two folders, but only /srv/first is opened. The count of one also confirms
    // that the empty list added nothing.
    fileManager.reveal(QStringList{"/srv/first/a.png", "/srv/second/b.png"});
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile("/srv/first"));
}

TEST(FileManager, WithoutABusTheParentFolderOpensAtOnce) {
    test::FakeUrlOpener opener;
    FileManager fileManager(opener, QDBusConnection(QStringLiteral("not-connected")));
    fileManager.reveal("/srv/shots/a.png");
    // There is no wait before this check, so the opener has to be called inside reveal itself.
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile("/srv/shots"));
}

} // namespace
