/*
 * Plans, writes and undoes changes to the screenshot settings through one store, which the
 * resolver of the current location reads as well. plannedChanges() only compares the stored values
 * with the wanted ones, while apply() takes a backup, writes every value in a single setAll() and
 * hands the backup back for a later restore(). Reads for rows and backups go through
 * currentValue(), which keeps the kind of the stored value, text or Boolean, so that a restore
 * writes back the same kind.
 */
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
    // Reached only by a value outside the enumeration.
    return "";
}

// Searches through rawValue(), so the two directions cannot drift apart, but a new setting must
// also be added to this list. The match is exact, case included; unknown text gives nothing.
std::optional<SystemSettingChange::Setting> settingFromRawValue(const std::string& raw) {
    for (auto s : {SystemSettingChange::Setting::location, SystemSettingChange::Setting::target,
                   SystemSettingChange::Setting::thumbnail})
        if (raw == rawValue(s)) return s;
    return std::nullopt;
}

// The store is kept by pointer, here and in the resolver, so it must outlive this object.
ScreenshotSystemSettings::ScreenshotSystemSettings(ScreenshotPreferencesStoring& store, std::string homeDirectory,
                                                   std::string desktopDirectory, bool separateScreenshotLocation)
    : store_(&store), resolver_(store, std::move(homeDirectory), std::move(desktopDirectory), defaultDirectoryExists,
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

// Both keys of each pair get the same value, so the result is the same whichever location key the
// resolver is set to read and whichever target key it finds first.
ScreenshotPreferencesStoring::Values ScreenshotSystemSettings::screenshotValues(const std::string& folder) {
    const auto path = ScreenshotPreferenceValue::string(paths::standardizedPath(folder));
    const auto file = ScreenshotPreferenceValue::string("file");
    return {{locationKey, path}, {screenshotLocationKey, path}, {targetKey, file}, {screenshotTargetKey, file}};
}

ScreenshotSystemSettings::WriteResult ScreenshotSystemSettings::saveScreenshots(const std::string& folder) {
    return store_->setAll(screenshotValues(folder));
}

ScreenshotPreferenceValue ScreenshotSystemSettings::currentValue(const std::string& key) const {
    // Text first: a stored "yes" is kept as text, not as true.
    if (auto s = store_->string(key)) return ScreenshotPreferenceValue::string(*s);
    if (auto b = store_->boolean(key)) return ScreenshotPreferenceValue::boolean(*b);
    return ScreenshotPreferenceValue::absent();
}

ScreenshotSettingsBackup ScreenshotSystemSettings::backup() const {
    ScreenshotSettingsBackup b;
    // Absent keys are recorded too, as absent values. emplace keeps the first entry, so a tool key
    // that is also a managed key does not replace it.
    for (const auto& key : managedKeys()) b.values.emplace(key, currentValue(key));
    for (const auto& key : store_->toolKeys()) b.values.emplace(key, currentValue(key));
    return b;
}

std::vector<SystemSettingChange> ScreenshotSystemSettings::plannedChanges(const std::string& folder,
                                                                          bool instantEditor) const {
    const ScreenshotLocation location = resolver_.resolve();

    auto holdsValue = [&](const char* key) { return !currentValue(key).isAbsent(); };
    // Follows the resolver's order, so the row shows the key that decides the target. With neither
    // key set, the row names the one that is read first.
    const std::string targetRowKey = holdsValue(screenshotTargetKey) ? screenshotTargetKey
                                     : holdsValue(targetKey)         ? targetKey
                                                                     : screenshotTargetKey;

    const std::string locationRowKey = resolver_.effectiveLocationKey();
    const std::string wanted = paths::standardizedPath(folder);
    // Links are resolved on both sides: if /home/a/Shots is a link to /data/Shots, asking for
    // either while the other is set is no change of folder.
    const bool samePath = paths::resolvingSymlinks(wanted) ==
                          paths::resolvingSymlinks(paths::standardizedPath(location.folder));
    // A tool with switches of its own reads no target while they are off: it
    // asks where to save, so turning them on is a change.
    const bool toolAsks = !store_->toolKeys().empty() && currentValue(targetRowKey).isAbsent();
    const bool wantedThumbnail = !instantEditor;
    // With nothing stored the thumbnail counts as shown, so asking for the instant editor is a
    // change (true to false), and asking for no instant editor is none.
    const bool currentThumbnail = store_->boolean(thumbnailKey).value_or(true);

    // Each row pairs the raw stored value with the wanted one, but isChange is judged on the
    // resolved meaning. Wanting the desktop folder while no location is stored is still a change,
    // although the paths agree, because the folder is then only a fallback and not a setting. In
    // the same way a target stored as "FILE" already creates files and needs no change.
    return {
        {SystemSettingChange::Setting::location, locationRowKey, currentValue(locationRowKey),
         ScreenshotPreferenceValue::string(wanted),
         canChange(locationRowKey) && (!samePath || !location.isExplicit)},
        {SystemSettingChange::Setting::target, targetRowKey, currentValue(targetRowKey),
         ScreenshotPreferenceValue::string("file"),
         canChange(targetRowKey) && (!location.target.createsFile() || toolAsks)},
        {SystemSettingChange::Setting::thumbnail, thumbnailKey, currentValue(thumbnailKey),
         ScreenshotPreferenceValue::boolean(wantedThumbnail),
         canChange(thumbnailKey) && wantedThumbnail != currentThumbnail},
    };
}

Expected<ScreenshotSettingsBackup, DefaultsWriteError> ScreenshotSystemSettings::apply(const std::string& folder,
                                                                                     bool instantEditor) {
    // The backup has to be read before the write, or it would hold the new values. When the write
    // fails it is dropped and only the error is returned; no key has changed then, so there is
    // nothing to undo.
    ScreenshotSettingsBackup before = backup();
    auto values = screenshotValues(folder);
    values.emplace_back(thumbnailKey, ScreenshotPreferenceValue::boolean(!instantEditor));
    if (auto written = store_->setAll(values); !written) return unexpected(written.error());
    return before;
}

ScreenshotSystemSettings::WriteResult ScreenshotSystemSettings::restore(const ScreenshotSettingsBackup& backup) {
    ScreenshotPreferencesStoring::Values values;
    // Walks the managed keys and not the backup's entries, so a key the backup lacks is still
    // written, as absent, and entries under unknown keys are ignored.
    for (const auto& key : managedKeys()) {
        auto it = backup.values.find(key);
        values.emplace_back(key, it != backup.values.end() ? it->second : ScreenshotPreferenceValue::absent());
    }
    // A backup taken from another tool holds none of this one's entries.
    for (const auto& key : store_->toolKeys())
        if (auto it = backup.values.find(key); it != backup.values.end()) values.emplace_back(key, it->second);
    return store_->setAll(values);
}

} // namespace tavrelo
