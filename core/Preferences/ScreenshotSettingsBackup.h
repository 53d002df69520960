#pragma once
// One stored value of a screenshot setting, and a backup of all the settings
// Tavrelo may change. The backup lives inside the preferences record, so its
// JSON form is part of the stored preferences.

#include "Foundation/Json.h"

#include <map>
#include <string>
#include <variant>

namespace tavrelo {

class ScreenshotPreferenceValue {
public:
    struct Absent {
        friend bool operator==(Absent, Absent) = default;
    };

    static ScreenshotPreferenceValue string(std::string s) { return ScreenshotPreferenceValue(std::move(s)); }
    static ScreenshotPreferenceValue boolean(bool b) { return ScreenshotPreferenceValue(b); }
    static ScreenshotPreferenceValue absent() { return ScreenshotPreferenceValue(Absent{}); }

    bool isString() const { return std::holds_alternative<std::string>(value_); }
    bool isBool() const { return std::holds_alternative<bool>(value_); }
    bool isAbsent() const { return std::holds_alternative<Absent>(value_); }
    const std::string* stringValue() const { return std::get_if<std::string>(&value_); }
    const bool* boolValue() const { return std::get_if<bool>(&value_); }

    /// {"string":{"_0":s}}, {"bool":{"_0":b}} or {"absent":{}}.
    Json toJson() const;
    static ScreenshotPreferenceValue decode(const JsonIn& in);

    friend bool operator==(const ScreenshotPreferenceValue&, const ScreenshotPreferenceValue&) = default;

private:
    explicit ScreenshotPreferenceValue(std::variant<std::string, bool, Absent> v) : value_(std::move(v)) {}
    std::variant<std::string, bool, Absent> value_;
};

struct ScreenshotSettingsBackup {
    std::map<std::string, ScreenshotPreferenceValue> values;

    /// {"values":{key: value, ...}}; reading requires "values".
    Json toJson() const;
    static ScreenshotSettingsBackup decode(const JsonIn& in);

    friend bool operator==(const ScreenshotSettingsBackup&, const ScreenshotSettingsBackup&) = default;
};

} // namespace tavrelo
