#pragma once
// The nearest thing a Linux desktop has to the settings panes the views point
// to. Login items: the autostart folder, shown in the file manager. Files and
// folders: the folder itself, where its permissions are changed. Notifications:
// the desktop's notification settings where one is known (GNOME, KDE), else
// unavailable and the view hides its button.

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tavrelo::app {

class UrlOpener;

class SystemSettingsPanes {
public:
    enum class Pane { loginItems, filesAndFolders, notifications };

    /// `autostartFolder` is the user's autostart folder.
    SystemSettingsPanes(UrlOpener& opener, QString autostartFolder);

    bool isAvailable(Pane pane) const;
    /// Opens the pane; `folder` is the folder concerned (files and folders).
    /// False when the pane is unavailable or could not be opened.
    bool open(Pane pane, const QString& folder = {});

    /// The candidates for the notification settings, in order.
    static const std::vector<QStringList>& notificationSettingsCommands();

    /// Picks the first available command (PATH by default; tests replace it).
    std::function<std::optional<QStringList>(const std::vector<QStringList>&)> findCommand;
    /// Runs a command detached.
    std::function<bool(const QStringList&)> start;

private:
    UrlOpener& opener_;
    QString autostartFolder_;
};

} // namespace tavrelo::app
