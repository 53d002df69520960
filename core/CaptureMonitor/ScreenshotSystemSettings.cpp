#include "CaptureMonitor/ScreenshotSystemSettings.h"

#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "Foundation/Paths.h"

namespace tavrelo {

namespace keys = screenshot_keys;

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
    static const std::vector<std::string> list(keys::managedKeys.begin(), keys::managedKeys.end());
    return list;
}

bool ScreenshotSystemSettings::showsFloatingThumbnail() const {
    return store_->boolean(keys::thumbnail).value_or(true);
}

void ScreenshotSystemSettings::setShowsFloatingThumbnail(bool shows) { store_->set(shows, keys::thumbnail); }

void ScreenshotSystemSettings::saveScreenshots(const std::string& folder) {
    const std::string path = paths::standardizedPath(folder);
    store_->set(std::optional<std::string>(path), keys::location);
    store_->set(std::optional<std::string>(path), keys::screenshotLocation);
    store_->set(std::optional<std::string>("file"), keys::target);
    store_->set(std::optional<std::string>("file"), keys::screenshotTarget);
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
    const std::string targetKey = holdsValue(keys::screenshotTarget) ? keys::screenshotTarget
                                  : holdsValue(keys::target)         ? keys::target
                                                                     : keys::screenshotTarget;

    const std::string locationKey = resolver_.effectiveLocationKey();
    const std::string wanted = paths::standardizedPath(folder);
    const bool samePath = paths::resolvingSymlinks(wanted) ==
                          paths::resolvingSymlinks(paths::standardizedPath(location.folder));
    const bool wantedThumbnail = !instantEditor;
    const bool currentThumbnail = store_->boolean(keys::thumbnail).value_or(true);

    return {
        {SystemSettingChange::Setting::location, locationKey, currentValue(locationKey),
         ScreenshotPreferenceValue::string(wanted), !samePath || !location.isExplicit},
        {SystemSettingChange::Setting::target, targetKey, currentValue(targetKey),
         ScreenshotPreferenceValue::string("file"), !location.target.createsFile()},
        {SystemSettingChange::Setting::thumbnail, keys::thumbnail, currentValue(keys::thumbnail),
         ScreenshotPreferenceValue::boolean(wantedThumbnail), wantedThumbnail != currentThumbnail},
    };
}

ScreenshotSettingsBackup ScreenshotSystemSettings::apply(const std::string& folder, bool instantEditor) {
    ScreenshotSettingsBackup before = backup();
    saveScreenshots(folder);
    store_->set(!instantEditor, keys::thumbnail);
    return before;
}

void ScreenshotSystemSettings::restore(const ScreenshotSettingsBackup& backup) {
    for (const auto& key : managedKeys()) {
        auto it = backup.values.find(key);
        if (it != backup.values.end() && it->second.stringValue())
            store_->set(std::optional<std::string>(*it->second.stringValue()), key);
        else if (it != backup.values.end() && it->second.boolValue())
            store_->set(*it->second.boolValue(), key);
        else
            store_->set(std::optional<std::string>(), key);
    }
}

} // namespace tavrelo
