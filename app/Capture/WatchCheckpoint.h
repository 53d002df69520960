#pragma once
// The watched folder and the last moment Tavrelo is known to have watched it,
// which bounds the catch-up when watching that folder starts again. One
// checkpoint for the whole application, kept in its defaults domain as
// {"path": standardised path, "date": seconds since 2001 as a real}; never removed.

#include "Foundation/Date.h"
#include "Foundation/Expected.h"
#include "Preferences/DefaultsDomain.h"

#include <optional>
#include <string>

namespace tavrelo::app {

class WatchCheckpoint {
public:
    static constexpr const char* key = "tavrelo.watch.checkpoint";

    explicit WatchCheckpoint(DefaultsDomain& defaults) : defaults_(defaults) {}

    /// Replaces the checkpoint (of whatever folder) with one for `folder`.
    Expected<void, DefaultsWriteError> save(const std::string& folder, Date date);
    /// The stored date when the checkpoint belongs to `folder`: its path, standardised
    /// (links not resolved), equal byte for byte, and the date stored as a real.
    std::optional<Date> date(const std::string& folder) const;

private:
    DefaultsDomain& defaults_;
};

} // namespace tavrelo::app
