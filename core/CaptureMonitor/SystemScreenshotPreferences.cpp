/*
 * Turns typed reads and writes by key into calls on one shared defaults domain. Both readers fetch
 * through synchronizedValue(), which synchronizes before it looks the key up, and then narrow what
 * they find to the type asked for. The writers pass the result of their write through
 * synchronizedAfter(), which synchronizes and hands that result back untouched, so the caller sees
 * the write's own error.
 */
#include "CaptureMonitor/SystemScreenshotPreferences.h"

#include <QString>

namespace tavrelo {

bool screenshotTextIsTrue(const std::string& text) {
    const QString lower = QString::fromStdString(text).toLower();
    return lower == u"1" || lower == u"true" || lower == u"yes";
}

SystemScreenshotPreferences::SystemScreenshotPreferences(std::shared_ptr<DefaultsDomain> defaults)
    : defaults_(std::move(defaults)) {}

std::optional<DefaultsValue> SystemScreenshotPreferences::synchronizedValue(const std::string& key) const {
    defaults_->synchronize();
    return defaults_->value(key);
}

std::optional<std::string> SystemScreenshotPreferences::string(const std::string& key) const {
    const auto value = synchronizedValue(key);
    if (!value || !value->asString()) return std::nullopt;
    return *value->asString();
}

std::optional<bool> SystemScreenshotPreferences::boolean(const std::string& key) const {
    const auto value = synchronizedValue(key);
    if (!value) return std::nullopt;
    // The kinds are tried in turn and the first match decides: the integer 2 and the real 0.5 are
    // true, the text "Yes" is true once lowered, but the text "2" is false.
    if (auto b = value->asBool()) return *b;
    if (auto i = value->asInteger()) return *i != 0;
    if (auto d = value->asDouble()) return *d != 0;
    if (const std::string* text = value->asString()) return screenshotTextIsTrue(*text);
    return std::nullopt;
}

Expected<void, DefaultsWriteError>
SystemScreenshotPreferences::synchronizedAfter(Expected<void, DefaultsWriteError> written) {
    // The write has already run, as it is the argument of this call; a failed one is followed by a
    // synchronization too.
    defaults_->synchronize();
    return written;
}

Expected<void, DefaultsWriteError> SystemScreenshotPreferences::set(const std::optional<std::string>& value,
                                                                    const std::string& key) {
    return synchronizedAfter(value ? defaults_->setValue(key, DefaultsValue::fromString(*value))
                                   : defaults_->removeValue(key));
}

Expected<void, DefaultsWriteError> SystemScreenshotPreferences::set(bool value, const std::string& key) {
    return synchronizedAfter(defaults_->setValue(key, DefaultsValue::fromBool(value)));
}

Expected<void, DefaultsWriteError> SystemScreenshotPreferences::setAll(const Values& values) {
    DefaultsDomain::Changes changes;
    for (const auto& [key, value] : values) {
        // Stays empty when the value holds neither text nor a Boolean; the key is still passed on,
        // without a value.
        std::optional<DefaultsValue> stored;
        if (const std::string* text = value.stringValue())
            stored = DefaultsValue::fromString(*text);
        else if (const bool* flag = value.boolValue())
            stored = DefaultsValue::fromBool(*flag);
        changes.emplace_back(key, std::move(stored));
    }
    return synchronizedAfter(defaults_->setValues(std::move(changes)));
}

} // namespace tavrelo
