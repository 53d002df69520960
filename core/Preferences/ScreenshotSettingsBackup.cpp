/*
 * Converts screenshot setting values, and the map that holds them, to and from JSON. The single
 * key of a value's object names its alternative, so a setting that was absent stays distinct from
 * one stored as false or as an empty string.
 */
#include "Preferences/ScreenshotSettingsBackup.h"

namespace tavrelo {

Json ScreenshotPreferenceValue::toJson() const {
    if (auto* s = stringValue()) return Json{{"string", Json{{"_0", *s}}}};
    if (auto* b = boolValue()) return Json{{"bool", Json{{"_0", *b}}}};
    return Json{{"absent", Json::object()}};
}

ScreenshotPreferenceValue ScreenshotPreferenceValue::decode(const JsonIn& in) {
    auto [name, payload] = in.oneKeyCase({"string", "bool", "absent"});
    payload.object();
    if (name == "string") return string(payload.get<std::string>("_0"));
    if (name == "bool") return boolean(payload.get<bool>("_0"));
    return absent();
}

Json ScreenshotSettingsBackup::toJson() const {
    // Starting from an object makes an empty backup {"values":{}}, not a null that has no members.
    Json map = Json::object();
    for (const auto& [key, value] : values) map[key] = value.toJson();
    return Json{{"values", map}};
}

ScreenshotSettingsBackup ScreenshotSettingsBackup::decode(const JsonIn& in) {
    const JsonIn map = in["values"];
    ScreenshotSettingsBackup backup;
    // The key is added to the path so that a failure can be traced to its entry.
    for (const auto& [key, value] : map.object().items())
        backup.values.emplace(key, JsonIn(value, map.path() + "." + key).as<ScreenshotPreferenceValue>());
    return backup;
}

} // namespace tavrelo
