/*
 * Works out the user's folder paths in two passes: underHome() fills every field from the home
 * path, then standard() replaces the four subfolders with the locations Qt names.
 */
#include "CaptureMonitor/UserFolders.h"

#include "Foundation/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace tavrelo {

UserFolders UserFolders::underHome(const std::string& home) {
    return UserFolders{home, paths::appendComponent(home, "Desktop"), paths::appendComponent(home, "Documents"),
                       paths::appendComponent(home, "Downloads"), paths::appendComponent(home, "Pictures")};
}

UserFolders UserFolders::standard() {
    UserFolders folders = underHome(QDir::homePath().toStdString());
    auto take = [](std::string& folder, QStandardPaths::StandardLocation location) {
        const QString named = QStandardPaths::writableLocation(location);
        // Qt gives an empty string when it cannot determine a location; the path already filled in
        // from home then stays.
        if (!named.isEmpty()) folder = named.toStdString();
    };
    take(folders.desktop, QStandardPaths::DesktopLocation);
    take(folders.documents, QStandardPaths::DocumentsLocation);
    take(folders.downloads, QStandardPaths::DownloadLocation);
    take(folders.pictures, QStandardPaths::PicturesLocation);
    return folders;
}

} // namespace tavrelo
