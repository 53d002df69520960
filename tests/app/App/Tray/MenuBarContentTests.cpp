/*
 * Drives the tray menu through an update controller on a fake backend, and reads the result back
 * as item texts and recorded action names. A backend report or a setState() call changes the
 * controller's state, and the menu rebuilds its items from it; a click then reaches one of the
 * four actions, the controller or the install callback that came with the report. A rebuild can
 * delete items, so a pointer to one is good only until the next state change the menu hears of.
 * The last test covers the tray icon itself, whose visibility follows two preferences.
 */
#include "Editor/EditorShortcuts.h"
#include "App/Tray/MenuBarContent.h"
#include "App/Tray/TrayIcon.h"

#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"
#include "support/FakeUpdateBackend.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>

#include <memory>
#include <vector>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

/// The menu as words: item texts, "-" for separators.
std::vector<QString> itemsOf(const QMenu& menu) {
    std::vector<QString> items;
    for (const QAction* action : menu.actions()) items.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

// Compares the whole text, including the single … character, and returns the first match or null.
// That makes it usable both to click an item and to show that it is gone.
QAction* itemNamed(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

/// An update controller whose state a test can set.
class SettableUpdates final : public UpdateController {
public:
    using UpdateController::setState;
    using UpdateController::UpdateController;
};

// Members are destroyed in reverse order: content goes first, while the controller it refers to
// and the list its actions write to still exist. The actions capture this, so a fixture must not
// be moved.
struct MenuFixture {
    std::shared_ptr<test::FakeUpdateBackend> backend = std::make_shared<test::FakeUpdateBackend>();
    std::unique_ptr<SettableUpdates> updates;
    std::vector<QString> calls;
    std::unique_ptr<MenuBarContent> content;

    /// `available`: the updater starts (idle), else the controller stays unavailable.
    explicit MenuFixture(bool available) {
        // Without an updater the controller gets neither backend nor key. The fixture's own
        // backend exists in both cases, so a test can always read its counters.
        updates = std::make_unique<SettableUpdates>(available ? backend : nullptr,
                                                     available ? QStringLiteral("key") : QString());
        content = std::make_unique<MenuBarContent>(*updates, MenuBarContent::Actions{
                                                                 .openEditor = [this] { calls.push_back("editor"); },
                                                                 .openConverter = [this] { calls.push_back("converter"); },
                                                                 .openSettings = [this] { calls.push_back("settings"); },
                                                                 .quit = [this] { calls.push_back("quit"); },
                                                             });
    }
    QMenu& menu() { return *content->menu(); }
};

TEST(MenuBarContent, ListsTheItemsOfEachUpdateState) {
    MenuFixture unavailable(false);
    EXPECT_EQ(itemsOf(unavailable.menu()), (std::vector<QString>{"Open Editor", "Convert Images…", "Settings…", "-",
                                                                 "Quit Tavrelo"}));

    MenuFixture idle(true);
    EXPECT_EQ(itemsOf(idle.menu()), (std::vector<QString>{"Open Editor", "Convert Images…", "Settings…",
                                                          "Check for Updates…", "-", "Quit Tavrelo"}));

    // A ready update is offered first, with its version; the menu follows the state at once.
    idle.backend->reports.downloaded(QStringLiteral("2.0"), {});
    EXPECT_EQ(itemsOf(idle.menu()),
              (std::vector<QString>{"Install Tavrelo 2.0 and Relaunch", "-", "Open Editor", "Convert Images…",
                                    "Settings…", "Check for Updates…", "-", "Quit Tavrelo"}));
    for (const QAction* action : idle.menu().actions()) {
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        EXPECT_TRUE(action->icon().isNull()) << action->text().toStdString();
        // QAction answers with its text when no tooltip was set, so both accepted values mean that
        // the item has none of its own.
        EXPECT_TRUE(action->toolTip() == action->text() || action->toolTip().isEmpty())
            << action->text().toStdString();
    }
    EXPECT_EQ(itemNamed(idle.menu(), "Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(itemNamed(idle.menu(), "Quit Tavrelo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST(MenuBarContent, ItsKeysAreTheShortcutTablesAndEveryWindowsCommandsAgree) {
    // The one table holds every combination: the tray menu shows what the
    // windows' commands answer, also after a change to the table.
    using EditorShortcuts::Command;
    MenuFixture f(true);
    for (const auto& [text, command] : {std::pair{"Settings…", Command::settings}, std::pair{"Quit Tavrelo", Command::quit}}) {
        const QAction* item = itemNamed(f.menu(), text);
        ASSERT_NE(item, nullptr) << text;
        EXPECT_EQ(item->shortcut(), EditorShortcuts::keys(command)) << text;
        // Two empty shortcuts would also compare equal above, so this makes sure that the table
        // really holds a key for the command.
        EXPECT_FALSE(item->shortcut().isEmpty()) << text;
    }
}

TEST(MenuBarContent, EachItemReachesItsAction) {
    MenuFixture f(true);
    for (const char* text : {"Open Editor", "Convert Images…", "Settings…", "Quit Tavrelo"})
        itemNamed(f.menu(), text)->trigger();
    EXPECT_EQ(f.calls, (std::vector<QString>{"editor", "converter", "settings", "quit"}));
    // This item goes through the update controller and not through the fixture's actions, so the
    // backend's counter shows the click.
    itemNamed(f.menu(), "Check for Updates…")->trigger();
    EXPECT_EQ(f.backend->userChecks, 1);
}

TEST(MenuBarContent, InstallWithoutAnInstallActionDoesNothing) {
    MenuFixture f(true);
    int installs = 0;
    // The second argument is the install callback, left empty here. The item still appears, and
    // clicking it must neither fail nor reach one of the four actions.
    f.backend->reports.downloaded(QStringLiteral("2.0"), {});
    itemNamed(f.menu(), "Install Tavrelo 2.0 and Relaunch")->trigger();
    EXPECT_TRUE(f.calls.empty());
    // The new report replaces the old one: the item now carries 2.1 in its text and runs this
    // callback, so one click counts one install.
    f.backend->reports.downloaded(QStringLiteral("2.1"), [&installs] { ++installs; });
    itemNamed(f.menu(), "Install Tavrelo 2.1 and Relaunch")->trigger();
    EXPECT_EQ(installs, 1);
}

TEST(MenuBarContent, CheckForUpdatesReadsTheStateAgainWhenClicked) {
    MenuFixture f(true);
    // A QPointer turns null when its item is deleted, which tells an item that was kept from a new
    // one with the same text.
    const QPointer<QAction> check = itemNamed(f.menu(), "Check for Updates…");
    ASSERT_TRUE(check);
    // The state turns unavailable after the menu was built and before the
    // click, and the menu has not been rebuilt yet: the item is still there.
    {
        // While the controller's signals are blocked its state still changes, but the menu hears
        // nothing and keeps its items. Qt does not send blocked signals later, so the menu stays
        // out of date after this scope too.
        const QSignalBlocker unheard(f.updates.get());
        f.updates->setState(UpdateState::unavailable());
    }
    ASSERT_TRUE(check);
    ASSERT_EQ(itemNamed(f.menu(), "Check for Updates…"), check.data());
    check->trigger();
    // The item was still enabled to be clicked, so it is the state read at the click that holds
    // the check back.
    EXPECT_EQ(f.backend->userChecks, 0);
    EXPECT_TRUE(f.calls.empty());
    // Available again: the same item checks.
    {
        const QSignalBlocker unheard(f.updates.get());
        f.updates->setState(UpdateState::idle());
    }
    check->trigger();
    EXPECT_EQ(f.backend->userChecks, 1);
    // Once the menu hears of the unavailable state, the item is gone.
    f.updates->setState(UpdateState::unavailable());
    // The rebuild deletes the item within setState() itself; one merely hidden or left for a later
    // turn would keep the pointer set.
    EXPECT_FALSE(check);
    EXPECT_EQ(itemNamed(f.menu(), "Check for Updates…"), nullptr);
}

// Counts each setVisible() call, even one that repeats the current value, so a needless call shows
// up in changes.
class FakeTrayIcon final : public TrayIcon {
public:
    bool visible = false;
    int changes = 0;
    void setVisible(bool v) override {
        visible = v;
        ++changes;
    }
    bool isVisible() const override { return visible; }
};

TEST(MenuBarExtra, FollowsTheIconPreferenceAndComesBackWhenTheDockIconGoes) {
    // The preferences are kept in memory, so the test starts from the defaults and leaves the
    // user's own settings alone.
    PreferencesModel preferences(std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>()));
    FakeTrayIcon icon;
    MenuBarExtra extra(preferences, icon);
    // The icon starts out hidden, so constructing MenuBarExtra must already have applied the
    // preferences, before any update.
    EXPECT_TRUE(icon.visible);
    preferences.update([](AppPreferences& p) { p.showMenuBarIcon = false; });
    EXPECT_FALSE(icon.visible);
    // With no Dock icon the tray icon is the only way in: it comes back.
    preferences.update([](AppPreferences& p) { p.showInDock = false; });
    // showMenuBarIcon is still false here, so it is showInDock being false that brings the icon
    // back. Only the icon preference off with the Dock icon on hides it.
    EXPECT_TRUE(icon.visible);
    const int changes = icon.changes;
    preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::five; });
    // A preference that has nothing to do with the icon must not cause even a repeated
    // setVisible(true), which comparing visible alone would miss.
    EXPECT_EQ(icon.changes, changes);
}

} // namespace
