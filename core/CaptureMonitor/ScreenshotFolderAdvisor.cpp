/*
 * Compares a folder with the user's generic folders in a normalised form and puts a folder inside
 * the pictures folder in its place when one matches.
 */
#include "CaptureMonitor/ScreenshotFolderAdvisor.h"

#include "Foundation/Paths.h"

namespace tavrelo {

// The trailing slash goes so that "/data/Shots/" and "/data/Shots" compare equal; the size check
// keeps the root "/" from becoming empty.
static std::string normalisedPath(const std::string& path) {
    std::string p = paths::resolvingSymlinks(paths::standardizedPath(path));
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool ScreenshotFolderAdvisor::isGeneric(const std::string& folder) const {
    const std::string candidate = normalisedPath(folder);
    for (const std::string* generic : {&folders_.home, &folders_.desktop, &folders_.documents, &folders_.downloads})
        if (candidate == normalisedPath(*generic)) return true;
    return false;
}

std::string ScreenshotFolderAdvisor::suggestedFolder(const std::string& name) const {
    return paths::standardizedPath(paths::appendComponent(folders_.pictures, name));
}

std::string ScreenshotFolderAdvisor::recommendedFolder(const std::string& folder,
                                                       const std::string& suggestedName) const {
    // Links are resolved only for the comparison, so a folder that is not generic keeps them.
    return isGeneric(folder) ? suggestedFolder(suggestedName) : paths::standardizedPath(folder);
}

} // namespace tavrelo
