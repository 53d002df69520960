/*
 * Turns a pane into either a URL for the opener or a detached command. Folder panes go through the
 * UrlOpener, while the notification pane looks for an installed settings program. The lookup and
 * the start are replaceable members, so both can be swapped after construction.
 */
#include "Platform/SystemSettingsPanes.h"

#include "Platform/DetachedCommand.h"
#include "Platform/UrlOpener.h"

#include <QDir>
#include <QUrl>

namespace tavrelo::app {

// The opener is held by reference and must outlive this object.
SystemSettingsPanes::SystemSettingsPanes(UrlOpener& opener, QString autostartFolder)
    : findCommand(firstCommandOnPath),
      start([](const QStringList& command) { return startDetachedCommand(command, "notification settings"); }),
      opener_(opener),
      autostartFolder_(std::move(autostartFolder)) {}

const std::vector<QStringList>& SystemSettingsPanes::notificationSettingsCommands() {
    static const std::vector<QStringList> commands{
        {"gnome-control-center", "notifications"},
        {"kcmshell6", "kcm_notifications"},
        {"kcmshell5", "kcm_notifications"},
    };
    return commands;
}

// Uses the same lookup as open(), so the view's answer and the later action agree as long as the
// installed programs stay the same. The folder panes need no program from the list.
bool SystemSettingsPanes::isAvailable(Pane pane) const {
    if (pane == Pane::notifications) return findCommand(notificationSettingsCommands()).has_value();
    return true;
}

bool SystemSettingsPanes::open(Pane pane, const QString& folder) {
    switch (pane) {
    case Pane::loginItems:
        // The folder may not exist before the first entry is written.
        QDir().mkpath(autostartFolder_);
        return opener_.openUrl(QUrl::fromLocalFile(autostartFolder_));
    case Pane::filesAndFolders:
        // Without a folder there is nothing to show, so open() fails here although isAvailable()
        // says true for this pane.
        if (folder.isEmpty()) return false;
        return opener_.openUrl(QUrl::fromLocalFile(folder));
    case Pane::notifications:
        // The result is that of the start, so a program that is found but does not start also
        // gives false.
        if (const auto command = findCommand(notificationSettingsCommands())) return start(*command);
        return false;
    }
    return false;
}

} // namespace tavrelo::app
