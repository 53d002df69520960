/*
 * Gathers what can be learnt about a desktop's screenshot tool from the environment and the file
 * system. currentScreenshotToolSurroundings collects the signs by which a tool is recognised,
 * ScreenshotToolPlaces::current resolves the user's folders and languages, and
 * makeScreenshotToolSetup turns a chosen tool and those places into a store, a default folder and
 * a settings file. Nothing is written here; a store built on a settings file writes it when a
 * value is set.
 */
#include "Platform/ScreenshotToolSetup.h"

#include "Foundation/Paths.h"
#include "Platform/GettextCatalog.h"
#include "Platform/ToolScreenshotPreferences.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tavrelo {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool fileExists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// Matches any part of the name, so org.flameshot.Flameshot.desktop counts. A folder that does not
// exist lists no files and gives false.
bool hasFlameshotEntry(const std::string& folder) {
    const QDir dir(QString::fromStdString(folder));
    for (const QString& name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files))
        if (name.contains(u"flameshot", Qt::CaseInsensitive)) return true;
    return false;
}

/// Spectacle 24.02 moved its folder into [ImageSave]; its own update of the
/// file leaves that group there.
bool hasImageSaveGroup(const std::string& path) {
    // A file that cannot be opened reads as no bytes, so the layout without the group is chosen.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header counts only at the start of a line: at offset 0, tested by rfind with position 0,
    // or right after a newline.
    return bytes.rfind("[ImageSave]", 0) == 0 || bytes.find("\n[ImageSave]") != std::string::npos;
}

} // namespace

ScreenshotToolPlaces ScreenshotToolPlaces::current(std::function<bool()> saveToDiskLockedDown) {
    ScreenshotToolPlaces places;
    places.folders = UserFolders::standard();
    std::string config = environment("XDG_CONFIG_HOME");
    // The XDG rules call for an absolute path here; a relative one is ignored like an unset one.
    if (config.empty() || config.front() != '/') config = paths::appendComponent(places.folders.home, ".config");
    places.configHome = config;
    places.languages = messageLanguages();
    places.saveToDiskLockedDown = std::move(saveToDiskLockedDown);
    return places;
}

ScreenshotToolSetup makeScreenshotToolSetup(ScreenshotTool tool, const ScreenshotToolPlaces& places) {
    ScreenshotToolSetup setup;
    setup.tool = tool;
    const std::string& pictures = places.folders.pictures;
    // Fills the setup of a tool that has a settings file. readsChangesAtOnce must be copied before
    // layout is moved into the store.
    auto fileTool = [&](ToolConfigLayout layout, const std::string& file, std::string defaultFolder) {
        setup.settingsFile = file;
        setup.readsChangesAtOnce = layout.readsChangesAtOnce;
        setup.defaultFolder = std::move(defaultFolder);
        setup.store = std::make_shared<ToolScreenshotPreferences>(std::move(layout), OwnedConfigFile(file, places.owner));
    };
    switch (tool) {
    case ScreenshotTool::none: setup.defaultFolder = places.folders.desktop; break;
    case ScreenshotTool::flameshot:
        fileTool(ToolConfigLayout::flameshot(), paths::appendComponent(places.configHome, "flameshot/flameshot.ini"),
                 pictures);
        break;
    case ScreenshotTool::spectacle: {
        const std::string file = paths::appendComponent(places.configHome, "spectaclerc");
        // Looked up once: the layout keeps this answer, so a file that gains the group later needs
        // a new setup.
        const bool imageSave = hasImageSaveGroup(file);
        // 24.02 saves into a folder of its own under Pictures, named in the user's language.
        fileTool(ToolConfigLayout::spectacle(imageSave), file,
                 imageSave ? paths::appendComponent(pictures, translatedOrSame("spectacle", "Screenshots",
                                                                               places.languages, places.localeFolders))
                           : pictures);
        break;
    }
    case ScreenshotTool::xfceScreenshooter:
        fileTool(ToolConfigLayout::xfceScreenshooter(),
                 paths::appendComponent(places.configHome, "xfce4/xfce4-screenshooter"), pictures);
        break;
    case ScreenshotTool::gnomeShell: {
        // The shell's own translation of its folder's name, as it names the folder it makes.
        const std::string folder = paths::appendComponent(
            pictures, translatedOrSame("gnome-shell", "Screenshots", places.languages, places.localeFolders));
        setup.defaultFolder = folder;
        // settingsFile is not set for this tool. The store only reports the folder and asks the
        // lockdown function for the target.
        setup.store = std::make_shared<FixedFolderScreenshotPreferences>(
            std::string(screenshotToolName(tool)), folder, places.saveToDiskLockedDown);
        break;
    }
    }
    return setup;
}

ScreenshotToolSurroundings currentScreenshotToolSurroundings(const std::string& configHome) {
    ScreenshotToolSurroundings surroundings;
    surroundings.currentDesktop = environment("XDG_CURRENT_DESKTOP");
    surroundings.isInstalled = [](std::string_view program) {
        return !QStandardPaths::findExecutable(QString::fromUtf8(program.data(), static_cast<qsizetype>(program.size())))
                    .isEmpty();
    };
    surroundings.flameshotConfigured = fileExists(paths::appendComponent(configHome, "flameshot/flameshot.ini"));
    bool autostarts = hasFlameshotEntry(paths::appendComponent(configHome, "autostart"));
    std::string dirs = environment("XDG_CONFIG_DIRS");
    if (dirs.empty()) dirs = "/etc/xdg";
    // Empty parts, as in "/a::/b", name no folder and are skipped. After the first hit the ||
    // keeps further folders from being listed.
    for (const QString& dir : QString::fromStdString(dirs).split(u':', Qt::SkipEmptyParts))
        autostarts = autostarts || hasFlameshotEntry(paths::appendComponent(dir.toStdString(), "autostart"));
    surroundings.flameshotAutostarts = autostarts;
    return surroundings;
}

} // namespace tavrelo
