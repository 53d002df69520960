#pragma once
// Tells whether a folder is one of the user's generic folders (home, the
// desktop, documents or downloads folder) and proposes a dedicated folder in
// the pictures folder. The folders are the user's own (see UserFolders), so a
// localised desktop's "Schreibtisch" counts as the desktop.

#include "CaptureMonitor/UserFolders.h"

#include <string>

namespace tavrelo {

class ScreenshotFolderAdvisor {
public:
    explicit ScreenshotFolderAdvisor(UserFolders folders) : folders_(std::move(folders)) {}
    /// The folders under `homeDirectory` by their usual names.
    explicit ScreenshotFolderAdvisor(const std::string& homeDirectory)
        : ScreenshotFolderAdvisor(UserFolders::underHome(homeDirectory)) {}

    /// Compared as exact text after standardising and resolving symbolic links;
    /// sub-folders of the generic folders are not generic.
    bool isGeneric(const std::string& folder) const;
    /// <pictures>/<name>, standardised (links not resolved).
    std::string suggestedFolder(const std::string& name) const;
    std::string recommendedFolder(const std::string& folder, const std::string& suggestedName) const;

    const std::string& homeDirectory() const { return folders_.home; }
    const UserFolders& folders() const { return folders_; }

private:
    UserFolders folders_;
};

} // namespace tavrelo
