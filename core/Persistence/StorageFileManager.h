#pragma once
// The file-manager operations the storage locations need, as one small seam:
// the real ones by default, a recording or failing one in tests.

#include "Foundation/Expected.h"

#include <string>
#include <system_error>

namespace tavrelo {

class StorageFileManager {
public:
    virtual ~StorageFileManager() = default;

    /// The user's Application Support folder ($XDG_DATA_HOME, else
    /// ~/.local/share), created with its missing parents when needed.
    virtual Expected<std::string, std::error_code> applicationSupportDirectory() const;

    /// Creates the folder with all missing parents; a folder already there is success.
    virtual Expected<void, std::error_code> createDirectory(const std::string& path) const;
};

} // namespace tavrelo
