#pragma once
// A write killed between creating its temporary file and renaming it leaves
// that file (".tavrelo-<UUID>.tmp") beside its target for good. The stores
// that own a folder (the history, the drafts, the defaults domains) clear
// such leftovers when they open it.

#include <QLoggingCategory>

#include <chrono>
#include <ctime>
#include <string>

namespace tavrelo {

/// Leftovers younger than this may belong to a write that is still running.
inline constexpr std::chrono::minutes leftoverTemporaryFileAge{5};

/// Removes from `folder` itself (not its sub-folders) every regular file of
/// this user named ".tavrelo-" + UUID + ".tmp" whose contents were last
/// written at least `minimumAge` before `now`. Names are never followed as
/// links and nothing else is touched. Best effort: returns how many went; a
/// folder that cannot be listed gives 0.
int removeLeftoverTemporaryFiles(const std::string& folder, std::chrono::seconds minimumAge = leftoverTemporaryFileAge,
                                 std::time_t now = std::time(nullptr));

/// removeLeftoverTemporaryFiles(folder) that logs in the store's category how many it removed.
void clearLeftoverTemporaryFiles(const std::string& folder, const QLoggingCategory& log);

} // namespace tavrelo
