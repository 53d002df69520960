/*
 * Runs CaptureNotifier over a D-Bus session bus against a fake notification service, and checks
 * what is posted, which clicks open a capture and when thumbnail files come and go. A capture
 * given to notify is scaled into a PNG in a private folder, posted with that file as its
 * image-path hint, and counted as open once the service has answered. Clicks and closes come back
 * as signals with the notification's id, so tests that send them first wait for the open count.
 * The last two tests, on a refused authorisation and on the sweep, need no bus.
 */
#include "Platform/PrivateTemporaryFiles.h"
#include "Capture/Notifications/CaptureNotifier.h"
#include "Capture/Notifications/FreedesktopNotificationCenter.h"
#include "Models/CaptureRecord.h"
#include "support/AsyncTest.h"
#include "support/FakeNotificationServer.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// Every record gets a random id of its own, which is how the tests tell whose capture a click
// opened.
CaptureRecord captureOf(const std::string& path) {
    return CaptureRecord(Uuid::random(), Date::now(), StoredFileReference(path), std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, CaptureSource::nativeWatcher, std::nullopt);
}

/// A screenshot-like PNG made in the test.
std::string screenshot(const test::TempDir& dir, const std::string& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 239));
    // A blue block from 40 pixels in up to half the width. An image no higher than 80 pixels has
    // no room for it and stays plain.
    for (int y = 40; y < height - 40; ++y)
        for (int x = 40; x < width / 2; ++x) image.setPixel(x, y, qRgb(0, 122, 255));
    const std::string path = dir.file(name);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the path.
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
}

// A folder that cannot be opened gives an empty list, since the error code overload does not
// throw.
std::vector<std::string> thumbnailFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // Searching backwards from position 0 can match only at the start, so the test below keeps
    // just the names that begin with the prefix.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind(CaptureNotifier::thumbnailPrefix, 0) == 0)
            files.push_back(entry.path().string());
    return files;
}

// Wants the bus address in the environment as well as a connection, so that a run without a bus
// set up for it stops with a clear message.
void assertPrivateBus() {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no private session bus";
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
}

/// The real notification center on the test's session bus, a fake service
/// answering it, and a notifier with the real thumbnails writing into a
/// private folder of the test's own.
struct NotifierOnBus {
    NotifierOnBus()
        : files(dir.path() + "/private"),
          notifier([this](Uuid id) { opened.push_back(id); }, center, libvipsThumbnails(), files) {}

    // Dereferences the optional, so it is only for tests whose private folder can be made.
    std::string imageFolder() const { return *files.folder(); }
    std::string imagePathOf(const test::ReceivedNotification& n) const {
        // The hint holds a file URL, which toLocalFile turns back into a path. Without the hint
        // the result is an empty string.
        return QUrl(n.hints.value(QStringLiteral("image-path")).toString()).toLocalFile().toStdString();
    }
    /// Screenshots of these sizes, each announced, in this order.
    std::vector<CaptureRecord> notifyCaptures(const std::vector<QSize>& sizes) {
        std::vector<CaptureRecord> records;
        for (const QSize& size : sizes) {
            // Numbered from 1 in each call, so the files of one call do not overwrite each other;
            // a second call on the same harness would reuse the names.
            const std::string name = "Screenshot " + std::to_string(records.size() + 1) + ".png";
            records.push_back(captureOf(screenshot(dir, name, size.width(), size.height())));
            notifier.notify(records.back(), records.back().original().path());
        }
        return records;
    }
    /// Sends the signals, then a last known click, and waits for that one: the
    /// ones before it have been handled by then (one connection keeps order).
    void afterSignals(const std::function<void()>& send, quint32 sentinelId) {
        // The wait is for one opening more than before, so the sentinel must be a notification
        // that is still open. One already clicked or closed would open nothing and the wait would
        // fail.
        const std::size_t before = opened.size();
        send();
        server.invokeAction(sentinelId, QStringLiteral("default"));
        ASSERT_TRUE(test::runUntil([&] { return opened.size() > before; }));
    }

    // The order of the members matters. The files need the folder's path, and the notifier uses
    // the center, the files and the list of opened ids, so it is built last and destroyed first.
    test::TempDir dir;
    test::FakeNotificationServer server;
    FreedesktopNotificationCenter center;
    PrivateTemporaryFiles files;
    std::vector<Uuid> opened;
    CaptureNotifier notifier;
};

class CaptureNotifierOnSessionBus : public ::testing::Test {
protected:
    void SetUp() override {
        assertPrivateBus();
        // The fixture's members are built before SetUp, so the center and the notifier already
        // exist when the service comes up.
        ASSERT_TRUE(bus.server.start());
    }
    NotifierOnBus bus;
};

TEST_F(CaptureNotifierOnSessionBus, ACapturePostsTheNotificationWithAPrivateThumbnailOfItsOwn) {
    // One landscape and one portrait image, both longer than 600 pixels, so the limit is tested on
    // the width and on the height.
    const std::vector<CaptureRecord> captures = bus.notifyCaptures({{1280, 720}, {500, 900}});
    const CaptureRecord& first = captures[0];
    const CaptureRecord& second = captures[1];
    // Once the notifier has the service's answers: no call is left in flight.
    ASSERT_TRUE(test::runUntil([&] { return bus.notifier.openNotifications() == 2; }));

    // The prefix, then an upper-case UUID in its groups of 8, 4, 4, 4 and 12 digits, then the
    // extension.
    const QRegularExpression name(
        QStringLiteral("^tavrelo-notification-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.png$"));
    std::vector<std::string> paths;
    for (const test::ReceivedNotification& n : bus.server.notifications()) {
        EXPECT_EQ(n.appName, QStringLiteral("Tavrelo"));
        // Zero asks for a new notification. Any other value would replace one that is already
        // shown.
        EXPECT_EQ(n.replacesId, 0u);
        EXPECT_EQ(n.appIcon, QString());
        EXPECT_EQ(n.summary, QStringLiteral("New screenshot"));
        EXPECT_EQ(n.body, QStringLiteral("Click to open it in the editor."));
        // Actions come in pairs of key and label. The key "default" is the one sent back for a
        // click on the notification itself.
        EXPECT_EQ(n.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        // Minus one leaves the time on screen to the service.
        EXPECT_EQ(n.expireTimeout, -1);
        ASSERT_TRUE(n.hints.contains(QStringLiteral("image-path")));
        // Three slashes: an empty host followed by an absolute path.
        EXPECT_TRUE(n.hints.value(QStringLiteral("image-path")).toString().startsWith(QStringLiteral("file:///")));
        const std::string path = bus.imagePathOf(n);
        const std::filesystem::path file(path);
        EXPECT_EQ(file.parent_path().string(), bus.imageFolder());
        const QString fileName = QString::fromStdString(file.filename().string());
        EXPECT_TRUE(name.match(fileName).hasMatch()) << fileName.toStdString();
        for (const CaptureRecord* record : {&first, &second})
            EXPECT_FALSE(fileName.contains(QString::fromStdString(record->id().toString()))) << "named after a capture";
        struct stat info {};
        // lstat does not follow links, so a symbolic link in place of the file would fail the
        // regular file check.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // The mask keeps the set-id and sticky bits along with the permissions, so the mode must
        // be exactly read and write for the owner.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        QImage thumbnail;
        ASSERT_TRUE(thumbnail.load(QString::fromStdString(path), "PNG"));
        // The longer side becomes 600 and the other follows: 500x900 shrinks by two thirds to
        // about 333x600.
        EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 600);
        paths.push_back(path);
    }
    EXPECT_NE(paths[0], paths[1]);
    // In the order of the calls: the first notification is the landscape one.
    QImage firstThumbnail(QString::fromStdString(paths[0]));
    // 1280x720 scaled by 600/1280 gives 600x337.5, and the half pixel rounds up to 338.
    EXPECT_EQ(firstThumbnail.size(), QSize(600, 338));
}

TEST_F(CaptureNotifierOnSessionBus, AClickOpensItsCaptureOnceAndRemovesItsThumbnail) {
    // Equal sizes, so only the ids and the paths can show which capture a click belongs to.
    const std::vector<CaptureRecord> captures = bus.notifyCaptures({{320, 200}, {320, 200}});
    const CaptureRecord& first = captures[0];
    const CaptureRecord& second = captures[1];
    ASSERT_TRUE(test::runUntil([&] { return bus.notifier.openNotifications() == 2; }));
    const test::ReceivedNotification one = bus.server.notifications()[0];
    const test::ReceivedNotification two = bus.server.notifications()[1];

    bus.server.invokeAction(one.id, QStringLiteral("default"));
    ASSERT_TRUE(test::runUntil([&] { return bus.opened.size() == 1; }));
    EXPECT_EQ(bus.opened[0], first.id());
    // Checked without another wait: the file has to be gone by the time the click is seen to have
    // opened the capture.
    EXPECT_FALSE(std::filesystem::exists(bus.imagePathOf(one)));
    EXPECT_TRUE(std::filesystem::exists(bus.imagePathOf(two)));

    // The service closes a clicked notification; the same id clicked again,
    // and ids of other applications, do nothing.
    bus.afterSignals(
        [&] {
            // Reason 2 means that the user dismissed the notification.
            bus.server.close(one.id, 2);
            bus.server.invokeAction(one.id, QStringLiteral("default"));
            bus.server.invokeAction(one.id + 100, QStringLiteral("default"));
        },
        two.id);
    // Comparing the whole list checks order and number together. Had the repeated click counted,
    // the first id would stand in it twice.
    EXPECT_EQ(bus.opened, (std::vector<Uuid>{first.id(), second.id()}));
    EXPECT_EQ(bus.notifier.openNotifications(), 0u);
    EXPECT_TRUE(thumbnailFilesIn(bus.imageFolder()).empty());
}

TEST_F(CaptureNotifierOnSessionBus, AClosedNotificationLosesItsThumbnailAndALaterClickDoesNothing) {
    const std::vector<CaptureRecord> captures = bus.notifyCaptures({{320, 200}, {320, 200}});
    const CaptureRecord& second = captures[1];
    ASSERT_TRUE(test::runUntil([&] { return bus.notifier.openNotifications() == 2; }));
    const test::ReceivedNotification one = bus.server.notifications()[0];

    bus.server.close(one.id, 2);
    // A close calls nothing back, so the file's disappearance is the sign that the signal has been
    // handled.
    ASSERT_TRUE(test::runUntil([&] { return !std::filesystem::exists(bus.imagePathOf(one)); }));
    // The second notification is still open and serves as the sentinel. Its id is then the only
    // one in the list, which shows that the click on the closed one opened nothing.
    bus.afterSignals([&] { bus.server.invokeAction(one.id, QStringLiteral("default")); },
                     bus.server.notifications()[1].id);
    EXPECT_EQ(bus.opened, std::vector<Uuid>{second.id()});
}

TEST_F(CaptureNotifierOnSessionBus, SignalsFromAnyoneButTheServiceAreIgnored) {
    const std::vector<CaptureRecord> captures = bus.notifyCaptures({{320, 200}, {320, 200}});
    const CaptureRecord& second = captures[1];
    ASSERT_TRUE(test::runUntil([&] { return bus.notifier.openNotifications() == 2; }));

    // A connection of its own has its own unique name on the bus, so its signals carry a sender
    // other than the service's.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "impostor");
    ASSERT_TRUE(other.isConnected());
    // Path, interface and member are those of a real click, which leaves the sender as the only
    // difference.
    QDBusMessage forged =
        QDBusMessage::createSignal(FreedesktopNotificationCenter::objectPath,
                                   FreedesktopNotificationCenter::interfaceName, QStringLiteral("ActionInvoked"));
    // The id goes in as an unsigned integer and the key as a string, the argument types of
    // ActionInvoked. With other types the signal might be dropped for that reason and the test
    // would prove nothing.
    forged << uint(bus.server.notifications()[0].id) << QStringLiteral("default");
    ASSERT_TRUE(other.send(forged));
    // A call answered by the bus after the signal: the bus has routed the
    // signal before the service's own click below.
    const QDBusMessage roundTrip = other.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    ASSERT_EQ(roundTrip.type(), QDBusMessage::ReplyMessage);
    bus.server.invokeAction(bus.server.notifications()[1].id, QStringLiteral("default"));
    ASSERT_TRUE(test::runUntil([&] { return !bus.opened.empty(); }));
    // Had the forged click been handled, the first capture's id would come before this one.
    EXPECT_EQ(bus.opened, std::vector<Uuid>{second.id()});
    // The service's click used up the second notification, and the first, named in the forged
    // signal, is still open.
    EXPECT_EQ(bus.notifier.openNotifications(), 1u);
    QDBusConnection::disconnectFromBus("impostor");
}

TEST_F(CaptureNotifierOnSessionBus, AnImageThatCannotBeReadIsAnnouncedWithoutAThumbnail) {
    // file() only makes a path and nothing is written there, so this capture is missing, while the
    // next one exists but cannot be decoded.
    const CaptureRecord gone = captureOf(bus.dir.file("gone.png"));
    const CaptureRecord notImage = captureOf(bus.dir.write("text.png", "not a picture"));
    bus.notifier.notify(gone, gone.original().path());
    bus.notifier.notify(notImage, notImage.original().path());
    // Once the notifier has the service's answers: no call is left in flight.
    ASSERT_TRUE(test::runUntil([&] { return bus.notifier.openNotifications() == 2; }));
    for (const test::ReceivedNotification& n : bus.server.notifications()) {
        EXPECT_FALSE(n.hints.contains(QStringLiteral("image-path")));
        EXPECT_EQ(n.summary, QStringLiteral("New screenshot"));
    }
    EXPECT_TRUE(thumbnailFilesIn(bus.imageFolder()).empty());
}

TEST(CaptureNotifierBlockedFolderOnSessionBus, AThumbnailThatCannotBeWrittenIsLeftOutOfTheNotification) {
    assertPrivateBus();
    test::TempDir dir;
    // A file where the private folder should be.
    const std::string blocked = dir.write("private", "in the way");
    test::FakeNotificationServer server;
    ASSERT_TRUE(server.start());
    FreedesktopNotificationCenter center;
    // The fixture's notifier has a folder that works, so this test builds its own on a path where
    // no folder can be made.
    PrivateTemporaryFiles files(blocked);
    CaptureNotifier notifier([](Uuid) {}, center, libvipsThumbnails(), files);
    // A readable image, so a missing hint can come only from the failed write and not from the
    // scaling.
    const CaptureRecord capture = captureOf(screenshot(dir, "a.png", 320, 200));
    notifier.notify(capture, capture.original().path());
    // The capture is still announced, only without its picture.
    ASSERT_TRUE(test::runUntil([&] { return notifier.openNotifications() == 1; }));
    EXPECT_FALSE(server.notifications()[0].hints.contains(QStringLiteral("image-path")));
}

TEST_F(CaptureNotifierOnSessionBus, AFailedPostIsLoggedAndLeavesNoThumbnailBehind) {
    bus.server.failNotifyWith(QStringLiteral("too many notifications"));
    test::LogCapture log;
    bus.notifyCaptures({{320, 200}});
    // The log line is what marks the end of the failed call. The open count cannot serve, as it is
    // zero before and after.
    ASSERT_TRUE(test::runUntil([&] { return !log.messages("app").empty(); }));
    EXPECT_EQ(log.messages("app"), std::vector<std::string>{"Notification failed: too many notifications"});
    EXPECT_EQ(log.lines().back().level, QtCriticalMsg);
    EXPECT_TRUE(thumbnailFilesIn(bus.imageFolder()).empty());
    EXPECT_EQ(bus.notifier.openNotifications(), 0u);
}

TEST_F(CaptureNotifierOnSessionBus, NotificationsAreAuthorisedExactlyWhenTheServiceIsThere) {
    // SetUp started the service, so it has to go first to test the case without one.
    bus.server.stop();
    // If the bus could start a service on demand, asking for one might bring it up and the refusal
    // below would not be tested.
    const QStringList activatable = QDBusConnection::sessionBus().interface()->activatableServiceNames();
    ASSERT_FALSE(activatable.contains(FreedesktopNotificationCenter::serviceName))
        << "this bus can start a notification service";
    {
        test::LogCapture log;
        EXPECT_FALSE(test::runUntilDone(bus.notifier.requestAuthorization()));
        EXPECT_EQ(
            log.messages("app"),
            std::vector<std::string>{"No notification service on the session bus; notifications are not available"});
        ASSERT_FALSE(log.lines().empty());
        // A desktop without the service is an ordinary state, so this is an info line, unlike the
        // critical one when the bus itself cannot be asked.
        EXPECT_EQ(log.lines().back().level, QtInfoMsg);
    }
    ASSERT_TRUE(bus.server.start());
    // Made after the block above has ended its own capture, so the refusal's line cannot appear in
    // this one.
    test::LogCapture log;
    EXPECT_TRUE(test::runUntilDone(bus.notifier.requestAuthorization()));
    EXPECT_TRUE(log.messages("app").empty());
}

TEST(CaptureNotifier, AuthorisationThatCannotAskTheBusIsRefusedWithAnErrorLine) {
    test::TempDir dir;
    // No connection was ever opened under this name, so the object is not connected and a question
    // to the bus fails instead of being answered with no.
    FreedesktopNotificationCenter center(QDBusConnection(QStringLiteral("not-connected")));
    PrivateTemporaryFiles files(dir.path());
    CaptureNotifier notifier([](Uuid) {}, center, libvipsThumbnails(), files);
    test::LogCapture log;
    EXPECT_FALSE(test::runUntilDone(notifier.requestAuthorization()));
    ASSERT_EQ(log.messages("app").size(), 1u);
    // Only the start is compared, because the text after it comes from the error.
    EXPECT_EQ(log.messages("app")[0].rfind("Notification authorization failed: ", 0), 0u) << log.messages("app")[0];
    EXPECT_EQ(log.lines().back().level, QtCriticalMsg);
}

TEST(CaptureNotifier, TheStartUpSweepRemovesThumbnailsOlderThanADayAndNothingElse) {
    test::TempDir dir;
    PrivateTemporaryFiles files(dir.path());
    const std::string folder = *files.folder();
    // Makes an empty file and sets its times back by the given age.
    auto make = [&](const std::string& name, std::chrono::hours age) {
        const std::string path = folder + "/" + name;
        FILE* f = std::fopen(path.c_str(), "w");
        std::fclose(f);
        const auto when = std::chrono::system_clock::now() - age;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
        // The first entry is the access time and the second the modification time; both get the
        // same whole second.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return path;
    };
    // 25 hours is just past the limit of a day and one hour well inside it. The third file is
    // older than both but has another prefix, so age alone must not be enough.
    const std::string old = make("tavrelo-notification-OLD.png", std::chrono::hours(25));
    const std::string fresh = make("tavrelo-notification-NEW.png", std::chrono::hours(1));
    const std::string other = make("TavreloDrag-old", std::chrono::hours(48));
    // The sweep returns how many files it removed.
    EXPECT_EQ(CaptureNotifier::sweepLeftoverThumbnails(files), 1);
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(std::filesystem::exists(other));
}

} // namespace
