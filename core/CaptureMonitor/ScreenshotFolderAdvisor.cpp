#include "CaptureMonitor/ScreenshotFolderAdvisor.h"

#include "Foundation/Paths.h"

namespace tavrelo {

static std::string normalisedPath(const std::string& path) {
    std::string p = paths::resolvingSymlinks(paths::standardizedPath(path));
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool ScreenshotFolderAdvisor::isGeneric(const std::string& folder) const {
    const std::string candidate = normalisedPath(folder);
    for (const char* sub : {"", "Desktop", "Documents", "Downloads"}) {
        const std::string generic = *sub ? paths::appendComponent(homeDirectory_, sub) : homeDirectory_;
        if (candidate == normalisedPath(generic)) return true;
    }
    return false;
}

std::string ScreenshotFolderAdvisor::suggestedFolder(const std::string& name) const {
    return paths::standardizedPath(paths::appendComponent(paths::appendComponent(homeDirectory_, "Pictures"), name));
}

std::string ScreenshotFolderAdvisor::recommendedFolder(const std::string& folder,
                                                       const std::string& suggestedName) const {
    return isGeneric(folder) ? suggestedFolder(suggestedName) : paths::standardizedPath(folder);
}

} // namespace tavrelo
