#pragma once
// The desktop's screenshot tool: which one saves the user's screenshots, so
// that its own settings are the ones Tavrelo reads and changes and its
// command the one the Capture button starts.

#include <functional>
#include <string>
#include <string_view>

namespace tavrelo {

enum class ScreenshotTool {
    none,              ///< no known tool: Tavrelo keeps the settings in its own store
    flameshot,         ///< ~/.config/flameshot/flameshot.ini
    spectacle,         ///< ~/.config/spectaclerc
    xfceScreenshooter, ///< ~/.config/xfce4/xfce4-screenshooter
    gnomeShell,        ///< GNOME Shell's built-in screenshot UI: a fixed folder
};

/// The tool's name for the user ("Flameshot"); "" for none.
std::string_view screenshotToolName(ScreenshotTool tool);
/// A short stable word for logs and tavctl ("flameshot", "gnome-shell", "none").
std::string_view screenshotToolId(ScreenshotTool tool);

/// What the detection looks at.
struct ScreenshotToolSurroundings {
    /// $XDG_CURRENT_DESKTOP: desktop names separated by ":" ("ubuntu:GNOME").
    std::string currentDesktop;
    /// Whether a program of this name is on PATH.
    std::function<bool(std::string_view program)> isInstalled;
    /// Flameshot has a configuration file of the user's.
    bool flameshotConfigured = false;
    /// An autostart entry starts Flameshot with the session.
    bool flameshotAutostarts = false;
};

/// A Flameshot that is installed, configured and started with the session
/// wins on any desktop (the user chose it over the desktop's own tool);
/// otherwise the desktop's own tool when it is there (KDE: Spectacle, XFCE:
/// xfce4-screenshooter, GNOME: the shell's own UI); otherwise none.
ScreenshotTool detectScreenshotTool(const ScreenshotToolSurroundings& surroundings);

} // namespace tavrelo
