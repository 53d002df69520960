#pragma once
// The preferences record kept in the user defaults as one data value holding
// its JSON text. Reading never fails: nothing stored gives the defaults, and
// bytes that do not read give the defaults and are copied aside first.
// Saving reports every failure, including a write the defaults layer could
// not make, so a setting is never shown as kept when it was lost.

#include "Foundation/Json.h"
#include "Preferences/AppPreferences.h"
#include "Preferences/DefaultsDomain.h"

#include <memory>
#include <string>
#include <variant>

namespace tavrelo {

/// A failed save: the record could not be encoded, or the defaults could not be written.
struct PreferencesSaveError {
    std::variant<EncodingError, DefaultsWriteError> cause;

    /// The text shown to the user and logged.
    std::string message() const;
    friend bool operator==(const PreferencesSaveError&, const PreferencesSaveError&) = default;
};

class PreferencesStoring {
public:
    virtual ~PreferencesStoring() = default;
    virtual AppPreferences load() = 0;
    virtual Expected<void, PreferencesSaveError> save(const AppPreferences& preferences) = 0;
};

class UserDefaultsPreferencesStore final : public PreferencesStoring {
public:
    static constexpr const char* storageKey = "tavrelo.preferences.v1";
    static constexpr const char* corruptBackupKey = "tavrelo.preferences.corruptBackup";

    explicit UserDefaultsPreferencesStore(std::shared_ptr<DefaultsDomain> defaults);

    /// The normalised stored record; the defaults when nothing usable is stored.
    AppPreferences load() override;
    /// Stores the normalised record, keys sorted.
    Expected<void, PreferencesSaveError> save(const AppPreferences& preferences) override;

private:
    std::shared_ptr<DefaultsDomain> defaults_;
};

} // namespace tavrelo
