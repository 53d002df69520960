#pragma once
// The user's own folders: home, and the desktop, documents, downloads and
// pictures folders in it. On a localised desktop these are not "Desktop" or
// "Pictures" but whatever the user's user-dirs.dirs names ("Schreibtisch",
// "Bilder"), so they are read from there, never assumed.

#include <string>

namespace tavrelo {

struct UserFolders {
    std::string home;
    std::string desktop;
    std::string documents;
    std::string downloads;
    std::string pictures;

    /// The folders under `home` by their usual names: Desktop, Documents, Downloads, Pictures.
    static UserFolders underHome(const std::string& home);
    /// This user's folders as the desktop names them ($XDG_CONFIG_HOME/user-dirs.dirs,
    /// through QStandardPaths); a folder it does not name keeps its usual name under home.
    static UserFolders standard();

    friend bool operator==(const UserFolders&, const UserFolders&) = default;
};

} // namespace tavrelo
