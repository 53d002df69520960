#pragma once
// The screenshot tool's settings domain, "com.apple.screencapture", kept as a
// defaults domain of Tavrelo's own.
//
// This is an emulation: no screenshot tool on Linux reads this domain, so what
// is written here changes nothing about how screenshots are taken. It keeps
// the settings Tavrelo shows, plans and restores in one place, under one set
// of keys and value types whatever the desktop's tool.
//
// Every read synchronises the domain first (so a change made by another
// process or another instance is seen), and every write is followed by a
// synchronisation. Writes can fail (a read-only or full home folder) and say so.

#include "CaptureMonitor/ScreenshotLocation.h"
#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "Preferences/DefaultsDomain.h"

#include <memory>
#include <optional>
#include <string>

namespace tavrelo {

class SystemScreenshotPreferences final : public ScreenshotPreferencesStoring {
public:
    static constexpr const char* domain = screenshot_keys::domain;

    explicit SystemScreenshotPreferences(std::shared_ptr<DefaultsDomain> defaults);

    /// The value if it is text; absent for no value or a value of another kind.
    std::optional<std::string> string(const std::string& key) const override;
    /// No value: absent. A number (integer or real): non-zero is true. A Boolean:
    /// itself. Text: true when its lower-case form is "1", "true" or "yes", else
    /// false. Data, arrays and dictionaries: absent.
    std::optional<bool> boolean(const std::string& key) const override;
    /// An absent text removes the key.
    Expected<void, DefaultsWriteError> set(const std::optional<std::string>& value, const std::string& key) override;
    Expected<void, DefaultsWriteError> set(bool value, const std::string& key) override;
    /// One write of the domain (DefaultsDomain::setValues).
    Expected<void, DefaultsWriteError> setAll(const Values& values) override;

    const std::shared_ptr<DefaultsDomain>& defaults() const { return defaults_; }

private:
    std::optional<DefaultsValue> synchronizedValue(const std::string& key) const;
    Expected<void, DefaultsWriteError> synchronizedAfter(Expected<void, DefaultsWriteError> written);

    std::shared_ptr<DefaultsDomain> defaults_;
};

/// Whether a stored text reads as true: its lower-case form is "1", "true" or "yes".
bool screenshotTextIsTrue(const std::string& text);

} // namespace tavrelo
