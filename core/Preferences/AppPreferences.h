#pragma once
// Every user setting as one value record (layout version 2). Its JSON reader
// is tolerant: a missing, null or malformed value falls back to that field's
// default on its own; only text that is not a JSON object fails the read.

#include "Foundation/Json.h"
#include "Models/PreferenceEnums.h"
#include "Models/StoredFileReference.h"
#include "Preferences/ScreenshotSettingsBackup.h"

#include <cstdint>
#include <optional>

namespace tavrelo {

struct AppPreferences {
    static constexpr std::int64_t currentSchemaVersion = 2;

    std::int64_t schemaVersion = currentSchemaVersion;
    bool hasCompletedOnboarding = false;
    bool watchingEnabled = false;
    std::optional<StoredFileReference> sourceFolder;
    std::optional<StoredFileReference> destinationFolder;
    OriginalHandling originalHandling = OriginalHandling::keepInPlace;
    CaptureAction captureAction = CaptureAction::openEditor;
    /// Kept and stored unchanged; decides captureAction when a stored record has none usable.
    bool autoOpenEditor = true;
    bool copyOriginalToClipboard = false;
    bool autoSaveEditedImage = false;
    RecentTabLimit recentTabLimit = RecentTabLimit::three;
    ReturnKeyAction returnKeyAction = ReturnKeyAction::copyAndHide;
    bool openAtLogin = false;
    bool showInDock = true;
    bool showMenuBarIcon = true;
    /// The system screenshot settings as they were before Tavrelo first changed them.
    std::optional<ScreenshotSettingsBackup> systemScreenshotBackup;

    /// A copy in which the menu-bar icon is shown whenever the Dock icon is not,
    /// so the application never becomes unreachable. Nothing else changes.
    AppPreferences normalized() const;

    friend bool operator==(const AppPreferences&, const AppPreferences&) = default;

    /// Every field under its own name; absent folders and backup are left out.
    Json toJson() const;
    /// The tolerant reader. Fails only when the value is not an object.
    static AppPreferences decode(const JsonIn& in);
};

} // namespace tavrelo
