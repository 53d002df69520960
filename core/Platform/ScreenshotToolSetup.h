#pragma once
// The settings store, default folder and file of the desktop's screenshot
// tool, and what the detection of the tool looks at on this machine.

#include "CaptureMonitor/ScreenshotLocation.h"
#include "CaptureMonitor/ScreenshotTool.h"
#include "CaptureMonitor/UserFolders.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace tavrelo {

/// Where a tool's settings and texts are found for this user.
struct ScreenshotToolPlaces {
    UserFolders folders;
    std::string configHome; ///< $XDG_CONFIG_HOME, or ~/.config
    /// The user's message languages, for the folder names the tools translate.
    std::vector<std::string> languages;
    std::vector<std::string> localeFolders{"/usr/share/locale"};
    /// GNOME's lockdown of saving to disk (screenshots then go to the clipboard only).
    std::function<bool()> saveToDiskLockedDown;
    /// Whose settings files may be read and replaced.
    uid_t owner = ::geteuid();

    /// This user's: user-dirs folders, $XDG_CONFIG_HOME, $LANGUAGE and the locale.
    static ScreenshotToolPlaces current(std::function<bool()> saveToDiskLockedDown);
};

struct ScreenshotToolSetup {
    ScreenshotTool tool = ScreenshotTool::none;
    /// The tool's settings; null for none (Tavrelo's own store is used then).
    std::shared_ptr<ScreenshotPreferencesStoring> store;
    /// Where the tool saves while no folder is set: the resolver's fallback.
    std::string defaultFolder;
    /// The tool's settings file; "" when it has none.
    std::string settingsFile;
    /// The tool reads its settings again before each capture (else at its next start).
    bool readsChangesAtOnce = false;
};

/// The setup of `tool`. None gets no store and the desktop folder as its default.
ScreenshotToolSetup makeScreenshotToolSetup(ScreenshotTool tool, const ScreenshotToolPlaces& places);

/// What this machine shows the detection: $XDG_CURRENT_DESKTOP, programs on
/// PATH, Flameshot's settings file under `configHome` and its autostart entry
/// (in `configHome`/autostart or a folder of $XDG_CONFIG_DIRS).
ScreenshotToolSurroundings currentScreenshotToolSurroundings(const std::string& configHome);

} // namespace tavrelo
