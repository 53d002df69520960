#pragma once
// The stored form of a record of defaults: keys sorted, no spaces.

#include <string>

namespace tavrelo::test {

inline const std::string kDefaultPreferencesRecord =
    R"({"autoOpenEditor":true,"autoSaveEditedImage":false,"captureAction":"openEditor","copyOriginalToClipboard":false,)"
    R"("hasCompletedOnboarding":false,"openAtLogin":false,"originalHandling":"keepInPlace","recentTabLimit":3,)"
    R"("returnKeyAction":"copyAndHide","schemaVersion":2,"showInDock":true,"showMenuBarIcon":true,"watchingEnabled":false})";

} // namespace tavrelo::test
