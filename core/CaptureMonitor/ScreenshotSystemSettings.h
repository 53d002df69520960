#pragma once
// Reads and changes the screenshot tool's settings: the floating thumbnail,
// the save location, a plan of the changes Tavrelo would make, and an exact
// backup and restore of every key it may touch.
//
// On this platform no screenshot tool reads these settings: they live in
// Tavrelo's own settings domain of that name (see README).

#include "CaptureMonitor/ScreenshotLocation.h"
#include "CaptureMonitor/ScreenshotSettingsBackup.h"
#include "CaptureMonitor/ScreenshotSettingsKeys.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrelo {

struct SystemSettingChange {
    enum class Setting { location, target, thumbnail };

    Setting setting;
    std::string key; ///< the key the row reads and shows
    ScreenshotPreferenceValue current;
    ScreenshotPreferenceValue newValue;
    bool isChange = false;

    const std::string& id() const { return key; }
    friend bool operator==(const SystemSettingChange&, const SystemSettingChange&) = default;
};

const char* rawValue(SystemSettingChange::Setting setting);
std::optional<SystemSettingChange::Setting> settingFromRawValue(const std::string& raw);

class ScreenshotSystemSettings {
public:
    ScreenshotSystemSettings(ScreenshotPreferencesStoring& store, std::string homeDirectory,
                             bool separateScreenshotLocation =
                                 ScreenshotLocationResolver::systemUsesSeparateScreenshotLocation());

    /// Boolean: the floating thumbnail is shown; absent counts as true.
    static constexpr const char* thumbnailKey = screenshot_keys::thumbnail;
    /// Text: the save folder, read when the system keeps one location for everything.
    static constexpr const char* locationKey = screenshot_keys::location;
    /// Text: the save folder, read when the system keeps screenshots' location apart.
    static constexpr const char* screenshotLocationKey = screenshot_keys::screenshotLocation;
    /// Text: the capture target.
    static constexpr const char* targetKey = screenshot_keys::target;
    /// Text: the capture target, read before targetKey.
    static constexpr const char* screenshotTargetKey = screenshot_keys::screenshotTarget;

    static const std::vector<std::string>& managedKeys();

    using WriteResult = Expected<void, DefaultsWriteError>;

    /// Absent counts as shown.
    bool showsFloatingThumbnail() const;
    WriteResult setShowsFloatingThumbnail(bool shows);
    /// Writes the standardised path under both location keys and "file" under both
    /// target keys, in that order; stops at the first write that fails.
    WriteResult saveScreenshots(const std::string& folder);

    ScreenshotSettingsBackup backup() const;
    /// Exactly three rows: location, target, thumbnail. Writes nothing.
    std::vector<SystemSettingChange> plannedChanges(const std::string& folder, bool instantEditor) const;
    /// Writes all three settings and returns the backup taken before the first
    /// write. Stops at the first write that fails: the keys written before it
    /// keep their new values, so a caller that may need to undo them keeps a
    /// backup() of its own from before the call (the application stores one first).
    Expected<ScreenshotSettingsBackup, DefaultsWriteError> apply(const std::string& folder, bool instantEditor);
    /// Puts every managed key back as the backup holds it; missing or absent
    /// entries remove the key. Every key is tried even after a failed write, so
    /// as much as possible is put back; the first failure is returned.
    WriteResult restore(const ScreenshotSettingsBackup& backup);

    const ScreenshotLocationResolver& resolver() const { return resolver_; }

private:
    ScreenshotPreferenceValue currentValue(const std::string& key) const;

    ScreenshotPreferencesStoring* store_;
    ScreenshotLocationResolver resolver_;
};

} // namespace tavrelo
