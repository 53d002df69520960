/*
 * Checks how the app's light or dark scheme and its reduced motion follow the desktop. A fake
 * portal object on the session bus answers Read calls and sends change signals, and the tests
 * watch what DesktopSettings and Appearance make of them. Answers and signals arrive through the
 * event loop, so the bus tests wait for a condition rather than checking at once. The portal must
 * be gone from the bus before the test that expects none, which is why the first one gives its
 * name back at its end.
 */
#include "Platform/MemoryDefaultsDomain.h"
#include "UI/Appearance.h"
#include "UI/DesktopSettings.h"
#include "support/AsyncTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTest>

#include <cstdlib>

using namespace tavrelo;
using namespace tavrelo::app;

// A stand-in for the desktop portal's settings: answers Read as the real one
// does (a variant holding the setting's variant) and sends SettingChanged.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Unsigned, and sent as such in both the answer and the signals; here 1 makes the desktop dark
    // and 2 makes it light.
    uint colorScheme = 0;
    bool animations = true;
    int reads = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        ++reads;
        QVariant inner;
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            inner = QVariant::fromValue(colorScheme);
        else if (nameSpace == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
            inner = QVariant::fromValue(animations);
        return QDBusVariant(QVariant::fromValue(QDBusVariant(inner)));
    }
};

namespace {

constexpr auto portalPath = "/org/freedesktop/portal/desktop";

// ASSERT_TRUE returns from the function it stands in, so this must return void, and a failed send
// ends only this helper, not the calling test.
void sendSettingChanged(QDBusConnection& bus, const QString& nameSpace, const QString& key, const QVariant& value) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(portalPath),
                                                     QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    ASSERT_TRUE(bus.send(signal));
}

TEST(DesktopSettingsOnSessionBus, APortalAnsweringDarkThenSignallingLightTurnsSystemDarkThenLight) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no private session bus";
    // A named connection of its own makes the portal a separate peer from the shared sessionBus()
    // connection.
    QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    ASSERT_TRUE(portalBus.isConnected());
    FakePortalSettings portal;
    portal.colorScheme = 1;
    portal.animations = false;
    // The object goes up before the service name, so whoever finds the name can already call Read.
    ASSERT_TRUE(portalBus.registerObject(portalPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));

    // Starting from light means the wait for dark cannot be met by a scheme left over from another
    // test.
    Theme::setCurrentScheme(ColorScheme::light);
    MemoryDefaultsDomain defaults;
    DesktopSettings desktop;
    Appearance appearance(defaults, &desktop);
    appearance.apply(AppAppearance::system);
    EXPECT_TRUE(test::runUntil([&] { return Theme::currentScheme() == ColorScheme::dark; }));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::color(ThemeColor::canvas, ColorScheme::dark));
    EXPECT_TRUE(test::runUntil([&] { return desktop.reducesMotion(); }));

    sendSettingChanged(portalBus, "org.freedesktop.appearance", "color-scheme", QVariant::fromValue(2u));
    EXPECT_TRUE(test::runUntil([&] { return Theme::currentScheme() == ColorScheme::light; }));

    // A chosen appearance does not follow the desktop.
    appearance.apply(AppAppearance::light);
    sendSettingChanged(portalBus, "org.freedesktop.appearance", "color-scheme", QVariant::fromValue(1u));
    // This wait proves the signal has arrived. Without it the scheme check below would also pass
    // if the signal were still on its way.
    EXPECT_TRUE(test::runUntil([&] { return desktop.prefersDark(); }));
    EXPECT_EQ(Theme::currentScheme(), ColorScheme::light);

    portalBus.unregisterService("org.freedesktop.portal.Desktop");
    portalBus.unregisterObject(portalPath);
    QDBusConnection::disconnectFromBus("fake-portal");
}

TEST(DesktopSettingsOnSessionBus, NoPortalMeansLightAndOneInfoLine) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no private session bus";
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.portal.Desktop"));
    test::LogCapture log;
    DesktopSettings desktop;
    EXPECT_TRUE(test::runUntil([&] { return !log.messages("app").empty(); }));
    // The first line has been seen; running on for a while gives a second one time to show up
    // before the count is checked.
    ASSERT_TRUE(test::runPast(std::chrono::milliseconds(100)));
    EXPECT_FALSE(desktop.prefersDark());
    EXPECT_EQ(log.messages("app").size(), 1u);
    EXPECT_EQ(log.lines().at(0).level, QtInfoMsg);
}

TEST(DesktopSettings, WithoutABusTheDesktopIsLightAndThatIsLoggedOnce) {
    test::LogCapture log;
    // A name that was never connected gives a disconnected connection. Nothing is waited for here,
    // so the constructor itself has to log the line.
    DesktopSettings desktop(QDBusConnection(QStringLiteral("not-connected")));
    EXPECT_FALSE(desktop.prefersDark());
    EXPECT_FALSE(desktop.reducesMotion());
    ASSERT_EQ(log.messages("app").size(), 1u);
    EXPECT_EQ(log.lines().at(0).level, QtInfoMsg);
}

} // namespace

#include "DesktopSettingsTests.moc"
