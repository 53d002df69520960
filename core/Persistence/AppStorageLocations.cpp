#include "Persistence/AppStorageLocations.h"

#include "Foundation/Paths.h"
#include "Persistence/PrivateDirectory.h"

#include <cstdlib>
#include <unistd.h>

namespace tavrelo {

namespace {
constexpr const char* kFolderName = "Tavrelo";
}

Expected<AppStorageLocations, std::error_code> AppStorageLocations::standard(const StorageFileManager& fileManager) {
    auto support = fileManager.applicationSupportDirectory();
    if (!support) return unexpected(support.error());
    return AppStorageLocations(paths::appendComponent(*support, kFolderName));
}

std::string AppStorageLocations::privateFallbackRoot(const char* runtimeDirectory, uid_t uid) {
    // The runtime folder is the user's own (0700); the XDG rules ignore a relative one.
    if (runtimeDirectory && runtimeDirectory[0] == '/') return paths::appendComponent(runtimeDirectory, kFolderName);
    return "/tmp/" + std::string(kFolderName) + "-" + std::to_string(uid);
}

Expected<AppStorageLocations, std::error_code> AppStorageLocations::privateFallback() {
    const std::string root = privateFallbackRoot(std::getenv("XDG_RUNTIME_DIR"), ::geteuid());
    if (auto prepared = preparePrivateDirectory(root); !prepared) return unexpected(prepared.error());
    return AppStorageLocations(root);
}

std::string AppStorageLocations::historyIndexFile() const { return paths::appendComponent(root_, "history.json"); }
std::string AppStorageLocations::thumbnailsDirectory() const { return paths::appendComponent(root_, "Thumbnails"); }
std::string AppStorageLocations::draftsDirectory() const { return paths::appendComponent(root_, "Drafts"); }

Expected<void, std::error_code> AppStorageLocations::createDirectories(const StorageFileManager& fileManager) const {
    for (const std::string& folder : {root_, thumbnailsDirectory(), draftsDirectory()}) {
        if (auto made = fileManager.createDirectory(folder); !made) return made;
    }
    return {};
}

} // namespace tavrelo
