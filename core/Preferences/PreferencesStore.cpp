/*
 * Moves the preferences record between memory and one data value of the defaults domain. The
 * record is normalised both on load and on save, and a failed step of a save comes back as the
 * matching alternative of PreferencesSaveError.
 */
#include "Preferences/PreferencesStore.h"

#include "Logging/Log.h"

namespace tavrelo {

std::string PreferencesSaveError::message() const {
    if (auto* encoding = std::get_if<EncodingError>(&cause)) return encoding->description;
    return std::get<DefaultsWriteError>(cause).message();
}

UserDefaultsPreferencesStore::UserDefaultsPreferencesStore(std::shared_ptr<DefaultsDomain> defaults)
    : defaults_(std::move(defaults)) {}

AppPreferences UserDefaultsPreferencesStore::load() {
    const auto stored = defaults_->value(storageKey);
    // bytes points into stored, which therefore has to stay alive until the decoding and the
    // backup are done.
    const std::string* bytes = stored ? stored->asData() : nullptr;
    if (!bytes) return AppPreferences{}; // nothing stored, or not a data value
    auto decoded = decodeJsonText<AppPreferences>(*bytes);
    if (!decoded) {
        qCCritical(Log::preferences(), "Preferences unreadable; using defaults and keeping a backup");
        // The bytes stay under the main key too, until the next successful save.
        (void)defaults_->setValue(corruptBackupKey, DefaultsValue::fromData(*bytes));
        return AppPreferences{};
    }
    return decoded->normalized();
}

Expected<void, PreferencesSaveError> UserDefaultsPreferencesStore::save(const AppPreferences& preferences) {
    auto text = encodeRecord(preferences.normalized());
    if (!text) return unexpected(PreferencesSaveError{text.error()});
    auto written = defaults_->setValue(storageKey, DefaultsValue::fromData(std::move(*text)));
    if (!written) return unexpected(PreferencesSaveError{written.error()});
    return {};
}

} // namespace tavrelo
