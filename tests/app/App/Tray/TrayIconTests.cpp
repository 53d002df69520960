/*
 * Shows the tray icon to a fake StatusNotifierWatcher on the session bus and checks its menu in
 * both directions. The watcher is started and moved to its own thread before Qt is first asked for
 * a tray; once the icon is shown, its bus name is read from the watcher. exportedMenu() uses that
 * name to fetch the layout through a gdbus child process and parses the printed text into items.
 * The id parsed for the first item then addresses a click sent back over the bus, which must run
 * the editor action.
 */
#include "App/Tray/MenuBarContent.h"
#include "App/Tray/TrayIcon.h"

#include "support/AsyncTest.h"
#include "support/FakeStatusNotifierWatcher.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QThread>

#include <vector>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

struct MenuItem {
    QString label; ///< "-" for a separator
    int id = 0;
};

/// The exported menu's items in order, read as a desktop's tray host reads them.
std::vector<MenuItem> exportedMenu(const QString& owner) {
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"), {"call", "--session", "--dest", owner, "--object-path", "/MenuBar", "--method",
                                          "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "[]"});
    // The menu is served by this thread: wait in its event loop.
    test::runUntil([&] { return gdbus.state() == QProcess::NotRunning; });
    const QString text = QString::fromUtf8(gdbus.readAllStandardOutput());
    std::vector<MenuItem> items;
    // Matches a child entry such as <(3, {'label': <'Quit'>}, capturing the id 3 and the property
    // text up to the first closing brace. The root node is not wrapped in a variant, so it has no
    // "<(" before its id and is left out.
    static const QRegularExpression item(QStringLiteral(R"(<\((\d+), \{([^}]*)\})"));
    static const QRegularExpression label(QStringLiteral(R"('label': <'([^']*)'>)"));
    for (auto it = item.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString props = m.captured(2);
        if (props.contains(QStringLiteral("'visible': <false>"))) continue;
        const bool separator = props.contains(QStringLiteral("'type': <'separator'>"));
        items.push_back({separator ? QStringLiteral("-") : label.match(props).captured(1), m.captured(1).toInt()});
    }
    return items;
}

TEST(SystemTrayIcon, RegistersWithTheDesktopAndExportsItsMenuOnX11OnSessionBus) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Before the first tray icon: Qt decides once whether a tray is there.
    QThread watcherThread;
    test::FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.start(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("watcher"))));
    // Qt asks the watcher with blocking calls: it answers from a thread of its own.
    watcher.moveToThread(&watcherThread);
    watcherThread.start();
    // Declared after the watcher and its thread, so it runs before either is destroyed, also when
    // an ASSERT returns early. The tray is declared later still and goes first, while the watcher
    // can still answer it.
    const auto stopThread = qScopeGuard([&] {
        watcherThread.quit();
        watcherThread.wait();
    });
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());

    UpdateController updates(nullptr, QString());
    int editorOpened = 0;
    MenuBarContent content(updates, MenuBarContent::Actions{.openEditor = [&editorOpened] { ++editorOpened; }});
    SystemTrayIcon tray(content.menu());
    tray.setVisible(true);
    ASSERT_TRUE(test::runUntil([&] { return !watcher.lastSender().isEmpty(); }));

    std::vector<MenuItem> items;
    // Each poll runs gdbus anew, so an empty or partial layout only leads to another attempt.
    ASSERT_TRUE(test::runUntil([&] {
        items = exportedMenu(watcher.lastSender());
        return items.size() == 5;
    }));
    std::vector<QString> labels;
    for (const auto& i : items) labels.push_back(i.label);
    EXPECT_EQ(labels, (std::vector<QString>{"Open Editor", "Convert Images…", "Settings…", "-", "Quit Tavrelo"}));

    // A click in the desktop's menu reaches the item.
    auto click = QDBusMessage::createMethodCall(watcher.lastSender(), QStringLiteral("/MenuBar"),
                                                QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    // The arguments follow the dbusmenu Event signature: item id, event name, a variant of data
    // and an unsigned timestamp.
    click << items[0].id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    QDBusConnection::sessionBus().asyncCall(click);
    EXPECT_TRUE(test::runUntil([&] { return editorOpened == 1; }));
}

} // namespace
