#pragma once
// Tells whether a folder is one of the user's generic folders (home, Desktop,
// Documents, Downloads) and proposes a dedicated folder under Pictures.

#include <string>

namespace tavrelo {

class ScreenshotFolderAdvisor {
public:
    explicit ScreenshotFolderAdvisor(std::string homeDirectory) : homeDirectory_(std::move(homeDirectory)) {}

    /// Compared as exact text after standardising and resolving symbolic links;
    /// sub-folders of the generic folders are not generic.
    bool isGeneric(const std::string& folder) const;
    /// home/Pictures/<name>, standardised (links not resolved).
    std::string suggestedFolder(const std::string& name) const;
    std::string recommendedFolder(const std::string& folder, const std::string& suggestedName) const;

    const std::string& homeDirectory() const { return homeDirectory_; }

private:
    std::string homeDirectory_;
};

} // namespace tavrelo
