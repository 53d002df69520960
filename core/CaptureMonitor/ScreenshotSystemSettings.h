#pragma once
// Reads and changes the screenshot tool's settings: the floating thumbnail,
// the save location, a plan of the changes Tavrelo would make, and an exact
// backup and restore of every key it may touch.
//
// On this platform no screenshot tool reads these settings: they live in
// Tavrelo's own settings domain of that name (see README).

#include "CaptureMonitor/ScreenshotLocation.h"
#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "Preferences/ScreenshotSettingsBackup.h"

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
    /// The resolver of the current location reads the same store, with the
    /// caller's home and desktop folders (the user's own desktop folder, which
    /// a localised desktop does not call "Desktop": see UserFolders).
    ScreenshotSystemSettings(
        ScreenshotPreferencesStoring& store, std::string homeDirectory, std::string desktopDirectory,
        bool separateScreenshotLocation = ScreenshotLocationResolver::systemUsesSeparateScreenshotLocation());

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
    /// Writes the standardised path under both location keys and "file" under
    /// both target keys, in one write: all four change or none does.
    WriteResult saveScreenshots(const std::string& folder);

    /// Every managed key, and the tool's own entries behind them (toolKeys()).
    ScreenshotSettingsBackup backup() const;
    /// Exactly three rows: location, target, thumbnail. Writes nothing. A row
    /// of a key the tool lacks, or of a read-only tool, is never a change; a
    /// tool with its own switches (toolKeys()) that reads no target asks where
    /// to save, so its target row is a change.
    std::vector<SystemSettingChange> plannedChanges(const std::string& folder, bool instantEditor) const;
    /// Writes all three settings (the four keys of saveScreenshots() and the
    /// thumbnail) in one write, so they change together or not at all, and
    /// returns the backup taken before it.
    Expected<ScreenshotSettingsBackup, DefaultsWriteError> apply(const std::string& folder, bool instantEditor);
    /// Puts every managed key back as the backup holds it, in one write;
    /// missing or absent entries remove the key. The tool's own entries that
    /// the backup holds come last, so each is put back exactly as it was
    /// stored. On failure no key changes.
    WriteResult restore(const ScreenshotSettingsBackup& backup);

    const ScreenshotLocationResolver& resolver() const { return resolver_; }

    /// The tool saves to a fixed folder that Tavrelo cannot change.
    bool isReadOnly() const { return store_->isReadOnly(); }
    /// The screenshot tool's name for the user; empty for Tavrelo's own store.
    std::string toolName() const { return store_->toolName(); }
    /// Where the tool saves when no folder is set (the resolver's fallback).
    const std::string& defaultFolder() const { return resolver_.desktopDirectory(); }
    /// Whether applying a plan could change `key`: the tool keeps it and is not read-only.
    bool canChange(const std::string& key) const { return !store_->isReadOnly() && store_->holdsKey(key); }

private:
    ScreenshotPreferenceValue currentValue(const std::string& key) const;
    static ScreenshotPreferencesStoring::Values screenshotValues(const std::string& folder);

    ScreenshotPreferencesStoring* store_;
    ScreenshotLocationResolver resolver_;
};

} // namespace tavrelo
