/*
 * Finds the per-user data folder through Qt and creates folders with std::filesystem, handing
 * failures back as error codes.
 */
#include "Persistence/StorageFileManager.h"

#include <QFile>
#include <QStandardPaths>

#include <filesystem>

namespace tavrelo {

Expected<std::string, std::error_code> StorageFileManager::applicationSupportDirectory() const {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty()) return unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    // encodeName gives the bytes the file system uses for the name, so the path can go to
    // std::filesystem as it is.
    std::string path = QFile::encodeName(location).toStdString();
    if (auto created = createDirectory(path); !created) return unexpected(created.error());
    return path;
}

Expected<void, std::error_code> StorageFileManager::createDirectory(const std::string& path) const {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return unexpected(ec);
    return {};
}

} // namespace tavrelo
