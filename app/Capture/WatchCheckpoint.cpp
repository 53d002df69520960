/*
 * Stores one folder and date pair and gives the date back only for that same folder. Both
 * directions standardise the path, so spellings with the same standard form match.
 */
#include "Capture/WatchCheckpoint.h"

#include "Foundation/Paths.h"

namespace tavrelo::app {

Expected<void, DefaultsWriteError> WatchCheckpoint::save(const std::string& folder, Date date) {
    DefaultsValue::Dictionary entry{
        {"path", DefaultsValue::fromString(paths::standardizedPath(folder))},
        {"date", DefaultsValue::fromDouble(date.secondsSinceReferenceDate)},
    };
    // Path and date travel as one value under one key, so a date never stands beside another
    // folder's path.
    return defaults_.setValue(key, DefaultsValue::fromDictionary(std::move(entry)));
}

std::optional<Date> WatchCheckpoint::date(const std::string& folder) const {
    const std::optional<DefaultsValue> stored = defaults_.value(key);
    const DefaultsValue::Dictionary* entry = stored ? stored->asDictionary() : nullptr;
    if (!entry) return std::nullopt;
    const auto path = entry->find("path");
    // After a save for /a, asking for /b gives nothing, as does an entry without a text path.
    if (path == entry->end() || !path->second.asString() || *path->second.asString() != paths::standardizedPath(folder))
        return std::nullopt;
    const auto date = entry->find("date");
    if (date == entry->end()) return std::nullopt;
    const std::optional<double> seconds = date->second.asDouble();
    if (!seconds) return std::nullopt;
    return Date(*seconds);
}

} // namespace tavrelo::app
