// tavctl screencap: the screenshot tool's settings in their defaults domain
// ($XDG_CONFIG_HOME/tavrelo/com.apple.screencapture.json, an emulation no
// Linux screenshot tool reads): dump them, plan and apply the changes Tavrelo
// makes for a folder, and restore them from the backup that apply stored in
// the preferences record.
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

/// Every key of the domain with its type and value, keys sorted, on one line.
int dump(const SystemScreenshotPreferences& preferences) { return tavctl::dumpDomain(*preferences.defaults()); }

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
int apply(const CoreServices& services, ScreenshotSystemSettings& settings, const std::string& folder,
          bool instantEditor) {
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
    services.screenshotToolApplier()->applyChangedSettings();
    return 0;
}

/// Puts the stored backup back and drops it; a failed restore keeps it for another try.
int restore(const CoreServices& services, ScreenshotSystemSettings& settings) {
    auto preferences = standardPreferences(services);
    if (!preferences) return fail("no configuration folder");
    const auto backup = preferences->preferences().systemScreenshotBackup;
    if (!backup) return fail("no backup of the screenshot settings is stored");
    if (auto restored = settings.restore(*backup); !restored)
        return fail("screenshot settings not all restored, backup kept: " + restored.error().message());
    preferences->update([](AppPreferences& p) { p.systemScreenshotBackup.reset(); });
    if (preferences->lastSaveError())
        return fail("restored, but the backup was not dropped: " + *preferences->lastSaveError());
    services.screenshotToolApplier()->applyChangedSettings();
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
    auto preferences = services.screenshotPreferences();
    if (!preferences) return fail("no configuration folder");
    if (verb == "dump") return dump(*preferences);

    const UserFolders folders = UserFolders::standard();
    ScreenshotSystemSettings settings(*preferences, folders.home, folders.desktop);
    if (verb == "restore") return restore(services, settings);
    const std::string folder = paths::standardizedPath(std::filesystem::absolute(*options->value("folder")).string());
    const bool instantEditor = options->has("instant-editor");
    if (verb == "plan") return printPlan(settings.plannedChanges(folder, instantEditor));
    return apply(services, settings, folder, instantEditor);
}

const tavctl::Register registration(
    "screencap",
    "  screencap dump | plan --folder DIR [--instant-editor] | apply --folder DIR [--instant-editor] | restore\n"
    "                                     the screenshot tool's settings domain under $XDG_CONFIG_HOME",
    run);

} // namespace
