/*
 * Drives SystemSettingsPanes through replaceable parts, so that no file manager or settings
 * program has to run. Folder panes end in the FakeUrlOpener, which records the URLs it is given,
 * while the notification pane goes through the findCommand and start callbacks that the test
 * replaces. For the notification pane, isAvailable and open must agree on whether the desktop has
 * a program for it.
 */
#include "Platform/SystemSettingsPanes.h"
#include "support/FakeUrlOpener.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace tavrelo;
using namespace tavrelo::app;
using Pane = SystemSettingsPanes::Pane;

namespace {

TEST(SystemSettingsPanes, FoldersOpenInTheFileManager) {
    test::TempDir dir;
    test::FakeUrlOpener opener;
    const QString autostart = QString::fromStdString(dir.file("config/autostart"));
    SystemSettingsPanes panes(opener, autostart);
    EXPECT_TRUE(panes.isAvailable(Pane::loginItems));
    EXPECT_TRUE(panes.open(Pane::loginItems));
    EXPECT_TRUE(QDir(autostart).exists());
    EXPECT_TRUE(panes.open(Pane::filesAndFolders, "/srv/shots"));
    // Without a path there is no folder to show, so the call fails and must not reach the opener;
    // the count of 2 below covers only the successful calls.
    EXPECT_FALSE(panes.open(Pane::filesAndFolders));
    ASSERT_EQ(opener.opened.size(), 2u);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(autostart));
    EXPECT_EQ(opener.opened[1], QUrl::fromLocalFile("/srv/shots"));
}

TEST(SystemSettingsPanes, NotificationSettingsOnlyWhereADesktopOffersThem) {
    test::FakeUrlOpener opener;
    SystemSettingsPanes panes(opener, "/tmp/unused");
    std::vector<QStringList> started;
    panes.start = [&](const QStringList& command) {
        started.push_back(command);
        return true;
    };
    struct Row {
        const char* desktop;
        QStringList available; ///< programs "on PATH"
        QStringList expected;
    };
    const std::vector<Row> rows{
        {"GNOME", {"gnome-control-center"}, {"/usr/bin/gnome-control-center", "notifications"}},
        {"Plasma 6", {"kcmshell6", "kcmshell5"}, {"/usr/bin/kcmshell6", "kcm_notifications"}},
        {"Plasma 5", {"kcmshell5"}, {"/usr/bin/kcmshell5", "kcm_notifications"}},
        {"other", {"xfce4-settings-manager"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.desktop);
        started.clear();
        // Plays the PATH lookup for this row: the first candidate whose program is listed wins,
        // gets a full path and keeps its arguments. Plasma 6 lists both kcmshell6 and kcmshell5,
        // so expecting kcmshell6 also checks the order of the candidates.
        panes.findCommand = [&](const std::vector<QStringList>& candidates) -> std::optional<QStringList> {
            for (QStringList c : candidates)
                if (row.available.contains(c.front())) {
                    c.front() = "/usr/bin/" + c.front();
                    return c;
                }
            return std::nullopt;
        };
        EXPECT_EQ(panes.isAvailable(Pane::notifications), !row.expected.isEmpty());
        EXPECT_EQ(panes.open(Pane::notifications), !row.expected.isEmpty());
        if (row.expected.isEmpty())
            EXPECT_TRUE(started.empty());
        else
            EXPECT_EQ(started, std::vector<QStringList>{row.expected});
    }
    // Notification settings are started as a command, never opened as a URL.
    EXPECT_TRUE(opener.opened.empty());
}

} // namespace
