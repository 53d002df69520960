/*
 * Chooses the storage root, derives the paths below it and creates the folders. A root comes from
 * standard() or, as a substitute, from privateFallback(); createDirectories() must then run before
 * anything is written to the subfolders, since neither function makes them. The path methods only
 * join names to root_ and do not touch the disk.
 */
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

std::vector<std::string> AppStorageLocations::privateFallbackCandidates(const char* runtimeDirectory, uid_t uid) {
    std::vector<std::string> candidates;
    // The runtime folder is the user's own (0700); the XDG rules ignore a relative one.
    if (runtimeDirectory && runtimeDirectory[0] == '/')
        candidates.push_back(paths::appendComponent(runtimeDirectory, kFolderName));
    // The user id keeps the folders of different users apart in the shared /tmp: user 1000 gets
    // "/tmp/Tavrelo-1000". This entry is added unconditionally, so the list is never empty.
    candidates.push_back("/tmp/" + std::string(kFolderName) + "-" + std::to_string(uid));
    return candidates;
}

std::vector<std::string> AppStorageLocations::privateFallbackCandidates() {
    return privateFallbackCandidates(std::getenv("XDG_RUNTIME_DIR"), ::geteuid());
}

Expected<AppStorageLocations, std::error_code>
AppStorageLocations::privateFallback(const std::vector<std::string>& candidates, const RefusedFolder& refused) {
    // This value is returned only for an empty list; otherwise each refusal replaces it.
    std::error_code last = std::make_error_code(std::errc::no_such_file_or_directory);
    for (const std::string& root : candidates) {
        auto prepared = preparePrivateDirectory(root);
        if (prepared) return AppStorageLocations(root);
        last = prepared.error();
        // Calling an empty std::function throws, and the default argument is an empty one.
        if (refused) refused(root, last);
    }
    return unexpected(last);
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
