// tavctl prefs: the preferences record in the real defaults file under
// $XDG_CONFIG_HOME, read and changed through the preferences model.
#include "Command.h"

#include "Composition/CoreServices.h"
#include "Preferences/PreferencesModel.h"

#include <cstdio>

namespace {
namespace prefs_command {

using namespace tavrelo;

int dump(const PreferencesModel& model) {
    auto text = encodeRecord(model.preferences().normalized());
    if (!text) return 1;
    std::printf("%s\n", text->c_str());
    return 0;
}

/// One KEY=VALUE: VALUE is JSON (false, 5, "text") or, failing that, a bare text.
std::optional<std::string> apply(AppPreferences& p, const std::string& assignment) {
    const auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return "expected KEY=VALUE, got " + assignment;
    const std::string key = assignment.substr(0, eq);
    const std::string valueText = assignment.substr(eq + 1);
    Json record = p.toJson();
    if (!record.contains(key) && key != "sourceFolder" && key != "destinationFolder" && key != "systemScreenshotBackup")
        return "unknown preference: " + key;
    auto parsed = parseJson(valueText);
    const Json value = parsed ? *parsed : Json(valueText);
    record[key] = value;
    auto decoded = decodeJson<AppPreferences>(record);
    // The reader drops a value it cannot use; here that is the user's mistake.
    if (!decoded || decoded->toJson().value(key, Json()) != value) return "invalid value for " + key + ": " + valueText;
    p = *decoded;
    return std::nullopt;
}

int run(const tavctl::Args& args) {
    auto store = CoreServices().preferencesStore();
    if (!store) {
        std::fprintf(stderr, "tavctl: no configuration folder\n");
        return 1;
    }
    PreferencesModel model(store);
    if (args.size() == 1 && args[0] == "dump") return dump(model);
    if (args.size() < 2 || args[0] != "set") return tavctl::usageError("usage: prefs dump | prefs set KEY=VALUE...");

    AppPreferences changed = model.preferences();
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (auto error = apply(changed, args[i])) return tavctl::usageError(*error);
    }
    model.update([&](AppPreferences& p) { p = changed; });
    if (model.lastSaveError()) {
        std::fprintf(stderr, "tavctl: %s\n", model.lastSaveError()->c_str());
        return 1;
    }
    return 0;
}

const tavctl::Register registration("prefs",
                                    "  prefs dump | prefs set KEY=VALUE...   the preferences in $XDG_CONFIG_HOME", run);

} // namespace prefs_command
} // namespace
