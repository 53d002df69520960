#pragma once
// An in-memory screenshot settings store holding text, Booleans and numbers,
// with the same reading rules as the real store.

#include "CaptureMonitor/ScreenshotLocation.h"

#include <QString>

#include <map>
#include <variant>

namespace tavrelo::test {

class MemoryScreenshotPreferences : public ScreenshotPreferencesStoring {
public:
    using Value = std::variant<std::string, bool, double>;
    std::map<std::string, Value> values;

    std::optional<std::string> string(const std::string& key) const override {
        auto it = values.find(key);
        if (it == values.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
        return std::get<std::string>(it->second);
    }
    std::optional<bool> boolean(const std::string& key) const override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        if (auto* b = std::get_if<bool>(&it->second)) return *b;
        if (auto* d = std::get_if<double>(&it->second)) return *d != 0;
        const QString lower = QString::fromStdString(std::get<std::string>(it->second)).toLower();
        return lower == "1" || lower == "true" || lower == "yes";
    }
    void set(const std::optional<std::string>& value, const std::string& key) override {
        ++writes;
        if (value) values[key] = *value;
        else values.erase(key);
    }
    void set(bool value, const std::string& key) override {
        ++writes;
        values[key] = value;
    }
    int writes = 0;
};

} // namespace tavrelo::test
