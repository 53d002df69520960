#include "Preferences/AppPreferences.h"

#include "Logging/Log.h"

namespace tavrelo {

AppPreferences AppPreferences::normalized() const {
    AppPreferences copy = *this;
    if (!copy.showInDock) copy.showMenuBarIcon = true;
    return copy;
}

Json AppPreferences::toJson() const {
    Json out = {
        {"schemaVersion", schemaVersion},
        {"hasCompletedOnboarding", hasCompletedOnboarding},
        {"watchingEnabled", watchingEnabled},
        {"originalHandling", rawValue(originalHandling)},
        {"autoOpenEditor", autoOpenEditor},
        {"copyOriginalToClipboard", copyOriginalToClipboard},
        {"autoSaveEditedImage", autoSaveEditedImage},
        {"recentTabLimit", rawValue(recentTabLimit)},
        {"returnKeyAction", rawValue(returnKeyAction)},
        {"openAtLogin", openAtLogin},
        {"showInDock", showInDock},
        {"showMenuBarIcon", showMenuBarIcon},
        {"captureAction", rawValue(captureAction)},
    };
    if (sourceFolder) out["sourceFolder"] = sourceFolder->toJson();
    if (destinationFolder) out["destinationFolder"] = destinationFolder->toJson();
    if (systemScreenshotBackup) out["systemScreenshotBackup"] = systemScreenshotBackup->toJson();
    return out;
}

namespace {

/// What a key held, for the log: its type, and short scalars as written
/// (a long text only by its length; objects and arrays by their type).
std::string describeFound(const Json& value) {
    constexpr std::size_t shownTextBytes = 40;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() > shownTextBytes) return "a string of " + std::to_string(text.size()) + " bytes";
        return "the string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    if (value.is_boolean() || value.is_number()) return std::string(value.type_name()) + " " + value.dump();
    return std::string("an ") + value.type_name();
}

/// Reads one key with `read`; a missing or null key leaves `field` at its
/// fallback silently. A value that does not read (wrong type, unknown case)
/// leaves it there too, with one warning naming the key and what it held, so
/// a setting that fell back can be traced in the journal.
template <class T, class Read> void readOr(const JsonIn& in, std::string_view key, T& field, Read read) {
    auto member = in.optional(key);
    if (!member) return;
    bool taken = false;
    try {
        if (auto value = read(*member)) {
            field = std::move(*value);
            taken = true;
        }
    } catch (const json_detail::DecodeFailure&) {
    } catch (const nlohmann::json::exception&) {
    }
    if (!taken)
        qCWarning(Log::preferences(), "Preference \"%.*s\" unusable (found %s); using its default",
                  static_cast<int>(key.size()), key.data(), describeFound(member->raw()).c_str());
}

template <class T> std::optional<T> plain(const JsonIn& member) {
    return member.as<T>();
}

template <class E> std::optional<E> rawText(const JsonIn& member) {
    return fromRawValue<E>(member.as<std::string>());
}

} // namespace

AppPreferences AppPreferences::decode(const JsonIn& in) {
    in.object(); // the one failure of the whole read
    AppPreferences p;
    // In the order of the coding keys: "captureAction" falls back on what
    // "autoOpenEditor" produced in this same read, so that comes first.
    readOr(in, "schemaVersion", p.schemaVersion, plain<std::int64_t>);
    readOr(in, "hasCompletedOnboarding", p.hasCompletedOnboarding, plain<bool>);
    readOr(in, "watchingEnabled", p.watchingEnabled, plain<bool>);
    readOr(in, "sourceFolder", p.sourceFolder, plain<StoredFileReference>);
    readOr(in, "destinationFolder", p.destinationFolder, plain<StoredFileReference>);
    readOr(in, "originalHandling", p.originalHandling, rawText<OriginalHandling>);
    readOr(in, "autoOpenEditor", p.autoOpenEditor, plain<bool>);
    readOr(in, "copyOriginalToClipboard", p.copyOriginalToClipboard, plain<bool>);
    readOr(in, "autoSaveEditedImage", p.autoSaveEditedImage, plain<bool>);
    readOr(in, "recentTabLimit", p.recentTabLimit,
           [](const JsonIn& m) { return recentTabLimitFromRawValue(m.as<std::int64_t>()); });
    readOr(in, "returnKeyAction", p.returnKeyAction, rawText<ReturnKeyAction>);
    readOr(in, "openAtLogin", p.openAtLogin, plain<bool>);
    readOr(in, "showInDock", p.showInDock, plain<bool>);
    readOr(in, "showMenuBarIcon", p.showMenuBarIcon, plain<bool>);
    p.captureAction = p.autoOpenEditor ? CaptureAction::openEditor : CaptureAction::none;
    readOr(in, "captureAction", p.captureAction, rawText<CaptureAction>);
    readOr(in, "systemScreenshotBackup", p.systemScreenshotBackup, plain<ScreenshotSettingsBackup>);
    return p;
}

} // namespace tavrelo
