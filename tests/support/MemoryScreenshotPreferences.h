#pragma once
// An in-memory screenshot settings store holding text, Booleans and numbers,
// with the same reading rules as the real store; writes to chosen keys can be
// made to fail, and keys can be left out as a tool without that setting does.

#include "CaptureMonitor/ScreenshotLocation.h"
#include "CaptureMonitor/SystemScreenshotPreferences.h"

#include <cerrno>
#include <map>
#include <set>
#include <variant>

namespace tavrelo::test {

class MemoryScreenshotPreferences : public ScreenshotPreferencesStoring {
public:
    using Value = std::variant<std::string, bool, double>;
    std::map<std::string, Value> values;
    /// The screenshot tool these settings stand for; none by default.
    std::string tool;
    bool readOnly = false;
    /// Keys the tool has no setting for: they read absent, and a write of
    /// them succeeds and changes nothing.
    std::set<std::string> lacking;

    std::string toolName() const override { return tool; }
    bool isReadOnly() const override { return readOnly; }
    bool holdsKey(const std::string& key) const override { return !lacking.count(key); }

    std::optional<std::string> string(const std::string& key) const override {
        if (lacking.count(key)) return std::nullopt;
        auto it = values.find(key);
        if (it == values.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
        return std::get<std::string>(it->second);
    }
    std::optional<bool> boolean(const std::string& key) const override {
        if (lacking.count(key)) return std::nullopt;
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        if (auto* b = std::get_if<bool>(&it->second)) return *b;
        if (auto* d = std::get_if<double>(&it->second)) return *d != 0;
        return screenshotTextIsTrue(std::get<std::string>(it->second));
    }
    Expected<void, DefaultsWriteError> set(const std::optional<std::string>& value, const std::string& key) override {
        if (failingKeys.count(key)) return unexpected(writeFailure());
        ++writes;
        if (lacking.count(key)) return {};
        if (value) values[key] = *value;
        else values.erase(key);
        return {};
    }
    Expected<void, DefaultsWriteError> set(bool value, const std::string& key) override {
        if (failingKeys.count(key)) return unexpected(writeFailure());
        ++writes;
        if (lacking.count(key)) return {};
        values[key] = value;
        return {};
    }
    /// One write: fails, changing nothing, when any of the keys is failing.
    Expected<void, DefaultsWriteError> setAll(const Values& batch) override {
        for (const auto& entry : batch)
            if (failingKeys.count(entry.first)) return unexpected(writeFailure());
        ++writes;
        for (const auto& [key, value] : batch) {
            if (lacking.count(key)) continue;
            if (const std::string* text = value.stringValue())
                values[key] = *text;
            else if (const bool* flag = value.boolValue())
                values[key] = *flag;
            else
                values.erase(key);
        }
        return {};
    }
    static DefaultsWriteError writeFailure() {
        return DefaultsWriteError{DefaultsWriteError::Cause::notWritable, ENOSPC, "test"};
    }
    /// Writes to these keys fail as on a full disk and change nothing.
    std::set<std::string> failingKeys;
    int writes = 0;
};

} // namespace tavrelo::test
