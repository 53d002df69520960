#pragma once
// The user-defaults layer: one named domain of typed values (see
// DefaultsValue) that the preferences store and the system screenshot settings
// sit on. Platform keeps a domain in a JSON file, or in memory as the
// stand-in for tests.
//
// Unlike the platform facility this replaces, a write here can fail (a full
// disk, a read-only home folder): every write returns its error and the domain
// remembers the last one, so callers can tell the user the setting was not kept.

#include "Files/FileFailureCause.h"
#include "Foundation/Expected.h"
#include "Preferences/DefaultsValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrelo {

struct DefaultsWriteError {
    /// A domain reports a folder it cannot make as notWritable.
    using Cause = FileFailureCause;
    Cause cause = Cause::notWritable;
    int errorNumber = 0; ///< errno where the system gave one
    std::string detail;  ///< what failed, without any value or file contents

    /// One line for the user and the log.
    std::string message() const;
    friend bool operator==(const DefaultsWriteError&, const DefaultsWriteError&) = default;
};

/// Thread-safety: every implementation here serialises its calls internally,
/// so a domain may be used from any thread; callers that need several calls to
/// act as one (read, then write) must still do so from one owner.
class DefaultsDomain {
public:
    using Dictionary = DefaultsValue::Dictionary;
    /// Keys with their new values, applied in order: a value sets the key, nothing removes it.
    using Changes = std::vector<std::pair<std::string, std::optional<DefaultsValue>>>;

    virtual ~DefaultsDomain() = default;

    /// The value under `key`, as last loaded or written; nothing when absent.
    virtual std::optional<DefaultsValue> value(std::string_view key) const = 0;
    /// Every key with its value.
    virtual Dictionary allValues() const = 0;

    /// Stores `value` under `key` and writes the domain at once. On failure the
    /// domain is unchanged (in memory and on disk) and the error is also kept as
    /// lastWriteError().
    Expected<void, DefaultsWriteError> setValue(std::string_view key, DefaultsValue value) {
        return setValues({{std::string(key), std::move(value)}});
    }
    /// Removes `key` (nothing to do when it is absent) and writes the domain; failures as setValue().
    Expected<void, DefaultsWriteError> removeValue(std::string_view key) {
        return setValues({{std::string(key), std::nullopt}});
    }
    /// Sets and removes several keys in one write of the domain, so that a
    /// reader, or a crash at any moment, sees all of the changes or none of them.
    /// Failures as setValue(): on failure none of them is made.
    Expected<void, DefaultsWriteError> setValues(Changes changes) { return change(std::move(changes)); }

    /// Reloads the domain when its stored form changed since it was last read or
    /// written (another process or another instance wrote it). True when it reloaded.
    virtual bool synchronize() = 0;

    /// The error of the latest write, or nothing when that write succeeded (or none was made).
    virtual std::optional<DefaultsWriteError> lastWriteError() const = 0;

protected:
    /// Makes every change (in order) and writes the domain once.
    virtual Expected<void, DefaultsWriteError> change(Changes changes) = 0;
};

} // namespace tavrelo
