// tavctl screencap: the screenshot settings of the desktop's screenshot tool
// (detected as the application detects it: Flameshot, Spectacle,
// xfce4-screenshooter, GNOME Shell's fixed folder), or, with no known tool,
// Tavrelo's own store ($XDG_CONFIG_HOME/tavrelo/com.apple.screencapture.json):
// dump them, plan and apply the changes Tavrelo makes for a folder, and
// restore them from the backup that apply stored in the preferences record.
// Every verb says on stderr which tool it works on.
#include "Command.h"
#include "Options.h"

#include "CaptureMonitor/ScreenshotSystemSettings.h"
#include "CaptureMonitor/SystemScreenshotPreferences.h"
#include "CaptureMonitor/UserFolders.h"
#include "Composition/CoreServices.h"
#include "Foundation/Paths.h"
#include "Preferences/PreferencesModel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {
namespace screencap_command {

using namespace tavrelo;

const char* const usage = "usage: tavctl screencap dump | plan --folder DIR [--instant-editor] | "
                          "apply --folder DIR [--instant-editor] | restore";

int fail(const std::string& message) {
    std::fprintf(stderr, "tavctl: %s\n", message.c_str());
    return 1;
}

int printJsonLine(const Json& value) {
    auto text = encodeJson(value);
    if (!text) return fail(text.error().description);
    std::printf("%s\n", text->c_str());
    return 0;
}

/// The tool on one line, then its settings on one line: for Tavrelo's own
/// store every key of the domain with its type and value, keys sorted; for a
/// tool the managed keys and the tool's own entries, as a backup holds them.
int dump(const ScreenshotToolSetup& setup, const std::shared_ptr<SystemScreenshotPreferences>& own,
         const ScreenshotSystemSettings& settings) {
    const Json tool{{"tool", std::string(screenshotToolId(setup.tool))},
                    {"name", std::string(screenshotToolName(setup.tool))},
                    {"settingsFile", setup.settingsFile},
                    {"defaultFolder", setup.defaultFolder},
                    {"readOnly", settings.isReadOnly()}};
    if (const int rc = printJsonLine(tool)) return rc;
    if (own) return tavctl::dumpDomain(*own->defaults());
    return printJsonLine(settings.backup().toJson());
}

int printPlan(const std::vector<SystemSettingChange>& rows) {
    for (const auto& row : rows) {
        const Json line{{"setting", rawValue(row.setting)},
                        {"key", row.key},
                        {"current", row.current.toJson()},
                        {"new", row.newValue.toJson()},
                        {"isChange", row.isChange}};
        if (const int rc = printJsonLine(line)) return rc;
    }
    return 0;
}

/// The preferences record in the standard defaults domain, where the backup is kept.
std::unique_ptr<PreferencesModel> standardPreferences(const CoreServices& services) {
    auto store = services.preferencesStore();
    if (!store) return nullptr;
    return std::make_unique<PreferencesModel>(std::move(store));
}

/// Takes a backup into the preferences only when none is stored yet, then writes the changes.
int apply(const CoreServices& services, ScreenshotToolApplier& applier, ScreenshotSystemSettings& settings,
          const std::string& folder, bool instantEditor) {
    const auto rows = settings.plannedChanges(folder, instantEditor);
    if (const int rc = printPlan(rows)) return rc;
    if (std::none_of(rows.begin(), rows.end(), [](const auto& row) { return row.isChange; })) return 0;

    auto preferences = standardPreferences(services);
    if (!preferences) return fail("no configuration folder");
    if (!preferences->preferences().systemScreenshotBackup) {
        const ScreenshotSettingsBackup backup = settings.backup();
        preferences->update([&](AppPreferences& p) { p.systemScreenshotBackup = backup; });
        if (preferences->lastSaveError())
            return fail("backup not stored, nothing changed: " + *preferences->lastSaveError());
    }
    auto applied = settings.apply(folder, instantEditor);
    if (!applied) return fail("screenshot settings not all saved: " + applied.error().message());
    applier.applyChangedSettings();
    return 0;
}

/// Puts the stored backup back and drops it; a failed restore keeps it for another try.
int restore(const CoreServices& services, ScreenshotToolApplier& applier, ScreenshotSystemSettings& settings) {
    auto preferences = standardPreferences(services);
    if (!preferences) return fail("no configuration folder");
    const auto backup = preferences->preferences().systemScreenshotBackup;
    if (!backup) return fail("no backup of the screenshot settings is stored");
    if (auto restored = settings.restore(*backup); !restored)
        return fail("screenshot settings not all restored, backup kept: " + restored.error().message());
    preferences->update([](AppPreferences& p) { p.systemScreenshotBackup.reset(); });
    if (preferences->lastSaveError())
        return fail("restored, but the backup was not dropped: " + *preferences->lastSaveError());
    applier.applyChangedSettings();
    return 0;
}

int run(const tavctl::Args& args) {
    if (args.empty()) return tavctl::usageError(usage);
    const std::string& verb = args[0];
    const bool takesFolder = verb == "plan" || verb == "apply";
    if (!takesFolder && verb != "dump" && verb != "restore") return tavctl::usageError(usage);

    std::string error;
    const auto options =
        takesFolder ? tavctl::parseOptions({args.begin() + 1, args.end()}, {"folder"}, {"instant-editor"}, error)
                    : tavctl::parseOptions({args.begin() + 1, args.end()}, {}, {}, error);
    if (!options) return tavctl::usageError(error);
    if (takesFolder && !options->value("folder")) return tavctl::usageError("--folder is required");

    const CoreServices services;
    const ScreenshotToolSetup setup = services.screenshotTool();
    std::shared_ptr<SystemScreenshotPreferences> own;
    std::shared_ptr<ScreenshotPreferencesStoring> store = setup.store;
    if (!store) {
        auto preferences = services.screenshotPreferences();
        if (!preferences) return fail("no configuration folder");
        own = std::make_shared<SystemScreenshotPreferences>(std::move(*preferences));
        store = own;
    }
    if (setup.tool == ScreenshotTool::none)
        std::fprintf(stderr, "tavctl: screenshot tool: none known; Tavrelo's own store\n");
    else
        std::fprintf(stderr, "tavctl: screenshot tool: %s (%s)\n", std::string(screenshotToolName(setup.tool)).c_str(),
                     setup.settingsFile.empty() ? "fixed folder" : setup.settingsFile.c_str());

    const UserFolders folders = UserFolders::standard();
    ScreenshotSystemSettings settings(*store, folders.home, setup.defaultFolder);
    if (verb == "dump") return dump(setup, own, settings);
    const auto applier = CoreServices::screenshotToolApplier(setup);
    if (verb == "restore") return restore(services, *applier, settings);
    const std::string folder = paths::standardizedPath(std::filesystem::absolute(*options->value("folder")).string());
    const bool instantEditor = options->has("instant-editor");
    if (verb == "plan") return printPlan(settings.plannedChanges(folder, instantEditor));
    return apply(services, *applier, settings, folder, instantEditor);
}

const tavctl::Register registration(
    "screencap",
    "  screencap dump | plan --folder DIR [--instant-editor] | apply --folder DIR [--instant-editor] | restore\n"
    "                                     the settings of the desktop's screenshot tool (or Tavrelo's own store)",
    run);

} // namespace screencap_command
} // namespace
