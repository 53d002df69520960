// What the log says about the desktop's screenshot tool: which one the
// detection chose (with its settings file and the folder it saves to while
// none is set), and, after a change, when that tool sees it. Both are worked
// out from a fixture session: a HOME, a configuration folder and a PATH made
// in the test.
#include "Composition/CoreServices.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace tavrelo;
using test::ScopedEnvironment;

namespace {

/// A session with its own HOME, configuration folders and PATH, the messages
/// in no language (the folder names the tools translate stay English).
struct FixtureSession {
    test::TempDir dir;
    std::string home = dir.file("home");
    std::string config = dir.file("config");
    ScopedEnvironment homeVariable{"HOME", home};
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", config};
    ScopedEnvironment configDirs{"XDG_CONFIG_DIRS", dir.file("xdg")};
    ScopedEnvironment path{"PATH", dir.file("bin")};
    ScopedEnvironment allLocale{"LC_ALL", "C"};
    ScopedEnvironment language{"LANGUAGE", std::nullopt};
    std::optional<ScopedEnvironment> desktop;

    FixtureSession(const std::string& currentDesktop, const std::vector<std::string>& installed) {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(dir.file("bin"));
        desktop.emplace("XDG_CURRENT_DESKTOP", currentDesktop);
        for (const std::string& program : installed) {
            const std::string file = dir.write("bin/" + program, "#!/bin/sh\nexit 0\n");
            std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        }
    }
    /// Flameshot configured and started with the session.
    void flameshotSetUp() const {
        dir.write("config/flameshot/flameshot.ini", "[General]\nsavePathFixed=false\n");
        dir.write("config/autostart/org.flameshot.Flameshot.desktop", "[Desktop Entry]\nExec=flameshot\n");
    }
};

TEST(ScreenshotToolLog, NamesTheToolChosenThenSaysWhenItSeesAChange) {
    struct Case {
        const char* desktop;
        std::vector<std::string> installed;
        bool flameshotSetUp;
        ScreenshotTool tool;
        const char* chosen; ///< the detection's line, "%c" the configuration folder, "%h" HOME
        const char* applied;
    };
    const Case cases[] = {
        {"i3", {"flameshot"}, true, ScreenshotTool::flameshot,
         "Screenshot tool: Flameshot (%c/flameshot/flameshot.ini); it saves to %h/Pictures when no folder is set",
         "Screenshot settings saved in Flameshot's settings; it uses them from its next screenshot"},
        {"KDE", {"spectacle"}, false, ScreenshotTool::spectacle,
         "Screenshot tool: Spectacle (%c/spectaclerc); it saves to %h/Pictures when no folder is set",
         "Screenshot settings saved in Spectacle's settings; it uses them from its next start"},
        {"XFCE", {"xfce4-screenshooter"}, false, ScreenshotTool::xfceScreenshooter,
         "Screenshot tool: Xfce Screenshooter (%c/xfce4/xfce4-screenshooter); it saves to %h/Pictures when no "
         "folder is set",
         "Screenshot settings saved in Xfce Screenshooter's settings; it uses them from its next start"},
        {"ubuntu:GNOME", {}, false, ScreenshotTool::gnomeShell,
         "Screenshot tool: GNOME Shell (a fixed folder); it saves to %h/Pictures/Screenshots when no folder is set",
         "GNOME Shell saves screenshots to a fixed folder; nothing was changed"},
        {"i3", {}, true, ScreenshotTool::none,
         "Screenshot tool: none known; screenshot settings are kept in Tavrelo's own store",
         "Screenshot settings saved; no screenshot tool on this system reads them, so none was restarted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop + std::string(" ") + std::string(screenshotToolId(c.tool)));
        FixtureSession session(c.desktop, c.installed);
        if (c.flameshotSetUp) session.flameshotSetUp();
        auto expand = [&](std::string text) {
            for (const auto& [marker, value] : {std::pair{"%c", session.config}, std::pair{"%h", session.home}})
                for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker))
                    text.replace(at, 2, value);
            return text;
        };

        test::LogCapture log;
        const ScreenshotToolSetup setup = CoreServices().screenshotTool();
        EXPECT_EQ(setup.tool, c.tool);
        EXPECT_EQ(log.messages("app"), std::vector<std::string>{expand(c.chosen)});

        log.clear();
        const std::shared_ptr<ScreenshotToolApplier> applier = CoreServices::screenshotToolApplier(setup);
        applier->applyChangedSettings();
        EXPECT_EQ(log.messages("app"), std::vector<std::string>{c.applied});
    }
}

} // namespace
