/*
 * Picks the screenshot tool to work with from a description of the user's surroundings and gives
 * each tool a display name and an identifier. Detection reads only what the caller passes in.
 */
#include "CaptureMonitor/ScreenshotTool.h"

#include <QString>
#include <QStringList>

namespace tavrelo {

std::string_view screenshotToolName(ScreenshotTool tool) {
    switch (tool) {
    case ScreenshotTool::none: return "";
    case ScreenshotTool::flameshot: return "Flameshot";
    case ScreenshotTool::spectacle: return "Spectacle";
    case ScreenshotTool::xfceScreenshooter: return "Xfce Screenshooter";
    case ScreenshotTool::gnomeShell: return "GNOME Shell";
    }
    return "";
}

std::string_view screenshotToolId(ScreenshotTool tool) {
    switch (tool) {
    case ScreenshotTool::none: return "none";
    case ScreenshotTool::flameshot: return "flameshot";
    case ScreenshotTool::spectacle: return "spectacle";
    case ScreenshotTool::xfceScreenshooter: return "xfce4-screenshooter";
    case ScreenshotTool::gnomeShell: return "gnome-shell";
    }
    return "none";
}

ScreenshotTool detectScreenshotTool(const ScreenshotToolSurroundings& surroundings) {
    // Without a lookup function every program counts as not installed.
    const auto installed = [&](std::string_view program) {
        return surroundings.isInstalled && surroundings.isInstalled(program);
    };
    // Checked before the desktop, so a Flameshot that is configured, autostarted and installed
    // wins over the desktop's own tool.
    if (surroundings.flameshotConfigured && surroundings.flameshotAutostarts && installed("flameshot"))
        return ScreenshotTool::flameshot;
    // The desktop text can list several names: "ubuntu:GNOME" gives UBUNTU and GNOME, and the
    // second one matches.
    const QStringList desktops =
        QString::fromStdString(surroundings.currentDesktop).toUpper().split(u':', Qt::SkipEmptyParts);
    // The first name with a usable tool wins; KDE without Spectacle moves on to the next name.
    // GNOME needs no program check.
    for (const QString& desktop : desktops) {
        if (desktop == u"KDE" && installed("spectacle")) return ScreenshotTool::spectacle;
        if (desktop == u"XFCE" && installed("xfce4-screenshooter")) return ScreenshotTool::xfceScreenshooter;
        if (desktop == u"GNOME") return ScreenshotTool::gnomeShell;
    }
    return ScreenshotTool::none;
}

} // namespace tavrelo
