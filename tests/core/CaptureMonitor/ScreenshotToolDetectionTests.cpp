/*
 * Runs detectScreenshotTool over a table of desktops, installed programs and Flameshot states. The
 * surroundings are passed in as plain values and a lookup function, so the outcome does not depend
 * on the machine running the tests.
 */
#include "CaptureMonitor/ScreenshotTool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tavrelo;

namespace {

// The desktop decides which tool is considered, and that tool must be installed: XFCE with only
// Spectacle present gives none. GNOME needs no program because its shell takes the screenshots.
// Names match regardless of case, and a colon-separated list such as "ubuntu:GNOME" matches by its
// entry.
TEST(ScreenshotToolDetection, DesktopsInstalledAndConfiguredTools) {
    struct Case {
        const char* desktop;
        std::set<std::string> installed;
        bool flameshotConfigured;
        bool flameshotAutostarts;
        ScreenshotTool expected;
    };
    // Having everything installed shows that an empty or unknown desktop does not fall back to
    // whatever is available.
    const std::set<std::string> all{"flameshot", "spectacle", "xfce4-screenshooter"};
    const Case cases[] = {
        {"KDE", {"spectacle"}, false, false, ScreenshotTool::spectacle},
        {"kde", {"spectacle"}, false, false, ScreenshotTool::spectacle},
        {"KDE", {}, false, false, ScreenshotTool::none},
        {"XFCE", {"xfce4-screenshooter"}, false, false, ScreenshotTool::xfceScreenshooter},
        {"XFCE", {"spectacle"}, false, false, ScreenshotTool::none},
        {"GNOME", {}, false, false, ScreenshotTool::gnomeShell},
        {"ubuntu:GNOME", {}, false, false, ScreenshotTool::gnomeShell},
        {"GNOME-Classic:GNOME", {}, false, false, ScreenshotTool::gnomeShell},
        {"", all, false, false, ScreenshotTool::none},
        {"i3", all, false, false, ScreenshotTool::none},
        // Flameshot wins only installed, configured and started with the session.
        {"KDE", all, true, true, ScreenshotTool::flameshot},
        {"GNOME", all, true, true, ScreenshotTool::flameshot},
        {"i3", {"flameshot"}, true, true, ScreenshotTool::flameshot},
        {"KDE", all, true, false, ScreenshotTool::spectacle},
        {"GNOME", all, false, true, ScreenshotTool::gnomeShell},
        {"i3", {}, true, true, ScreenshotTool::none},
    };
    for (const Case& c : cases) {
        ScreenshotToolSurroundings surroundings{
            .currentDesktop = c.desktop,
            .isInstalled = [&](std::string_view program) { return c.installed.count(std::string(program)) > 0; },
            .flameshotConfigured = c.flameshotConfigured,
            .flameshotAutostarts = c.flameshotAutostarts,
        };
        EXPECT_EQ(detectScreenshotTool(surroundings), c.expected)
            << c.desktop << " configured=" << c.flameshotConfigured << " autostarts=" << c.flameshotAutostarts;
    }
}

} // namespace
