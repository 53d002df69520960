#include "CaptureMonitor/ScreenshotSystemSettings.h"

#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "Foundation/Paths.h"

namespace tavrelo {

const char* rawValue(SystemSettingChange::Setting setting) {
    switch (setting) {
    case SystemSettingChange::Setting::location: return "location";
    case SystemSettingChange::Setting::target: return "target";
    case SystemSettingChange::Setting::thumbnail: return "thumbnail";
    }
    return "";
}

std::optional<SystemSettingChange::Setting> settingFromRawValue(const std::string& raw) {
    for (auto s : {SystemSettingChange::Setting::location, SystemSettingChange::Setting::target,
                   SystemSettingChange::Setting::thumbnail})
        if (raw == rawValue(s)) return s;
    return std::nullopt;
}

ScreenshotSystemSettings::ScreenshotSystemSettings(ScreenshotPreferencesStoring& store, std::string homeDirectory,
                                                   bool separateScreenshotLocation)
    : store_(&store), resolver_(store, std::move(homeDirectory), std::nullopt, defaultDirectoryExists,
                                separateScreenshotLocation) {}

const std::vector<std::string>& ScreenshotSystemSettings::managedKeys() {
    static const std::vector<std::string> list(screenshot_keys::managedKeys.begin(),
                                               screenshot_keys::managedKeys.end());
    return list;
}

bool ScreenshotSystemSettings::showsFloatingThumbnail() const {
    return store_->boolean(thumbnailKey).value_or(true);
}

ScreenshotSystemSettings::WriteResult ScreenshotSystemSettings::setShowsFloatingThumbnail(bool shows) {
    return store_->set(shows, thumbnailKey);
}

ScreenshotSystemSettings::WriteResult ScreenshotSystemSettings::saveScreenshots(const std::string& folder) {
    const std::optional<std::string> path = paths::standardizedPath(folder);
    const std::optional<std::string> file = "file";
    for (const auto& [value, key] : {std::pair{&path, locationKey}, std::pair{&path, screenshotLocationKey},
                                     std::pair{&file, targetKey}, std::pair{&file, screenshotTargetKey}})
        if (auto written = store_->set(*value, key); !written) return written;
    return {};
}

ScreenshotPreferenceValue ScreenshotSystemSettings::currentValue(const std::string& key) const {
    // Text first: a stored "yes" is kept as text, not as true.
    if (auto s = store_->string(key)) return ScreenshotPreferenceValue::string(*s);
    if (auto b = store_->boolean(key)) return ScreenshotPreferenceValue::boolean(*b);
    return ScreenshotPreferenceValue::absent();
}

ScreenshotSettingsBackup ScreenshotSystemSettings::backup() const {
    ScreenshotSettingsBackup b;
    for (const auto& key : managedKeys()) b.values.emplace(key, currentValue(key));
    return b;
}

std::vector<SystemSettingChange> ScreenshotSystemSettings::plannedChanges(const std::string& folder,
                                                                          bool instantEditor) const {
    const ScreenshotLocation location = resolver_.resolve();

    auto holdsValue = [&](const char* key) { return !currentValue(key).isAbsent(); };
    const std::string targetRowKey = holdsValue(screenshotTargetKey) ? screenshotTargetKey
                                     : holdsValue(targetKey)         ? targetKey
                                                                     : screenshotTargetKey;

    const std::string locationRowKey = resolver_.effectiveLocationKey();
    const std::string wanted = paths::standardizedPath(folder);
    const bool samePath = paths::resolvingSymlinks(wanted) ==
                          paths::resolvingSymlinks(paths::standardizedPath(location.folder));
    const bool wantedThumbnail = !instantEditor;
    const bool currentThumbnail = store_->boolean(thumbnailKey).value_or(true);

    return {
        {SystemSettingChange::Setting::location, locationRowKey, currentValue(locationRowKey),
         ScreenshotPreferenceValue::string(wanted), !samePath || !location.isExplicit},
        {SystemSettingChange::Setting::target, targetRowKey, currentValue(targetRowKey),
         ScreenshotPreferenceValue::string("file"), !location.target.createsFile()},
        {SystemSettingChange::Setting::thumbnail, thumbnailKey, currentValue(thumbnailKey),
         ScreenshotPreferenceValue::boolean(wantedThumbnail), wantedThumbnail != currentThumbnail},
    };
}

Expected<ScreenshotSettingsBackup, DefaultsWriteError> ScreenshotSystemSettings::apply(const std::string& folder,
                                                                                     bool instantEditor) {
    ScreenshotSettingsBackup before = backup();
    if (auto saved = saveScreenshots(folder); !saved) return unexpected(saved.error());
    if (auto written = store_->set(!instantEditor, thumbnailKey); !written) return unexpected(written.error());
    return before;
}

ScreenshotSystemSettings::WriteResult ScreenshotSystemSettings::restore(const ScreenshotSettingsBackup& backup) {
    WriteResult first;
    for (const auto& key : managedKeys()) {
        auto it = backup.values.find(key);
        const ScreenshotPreferenceValue value =
            it != backup.values.end() ? it->second : ScreenshotPreferenceValue::absent();
        std::optional<std::string> text; // absent removes the key
        if (const std::string* s = value.stringValue()) text = *s;
        WriteResult written = value.boolValue() ? store_->set(*value.boolValue(), key) : store_->set(text, key);
        if (!written && first) first = std::move(written);
    }
    return first;
}

} // namespace tavrelo
