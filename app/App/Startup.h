#pragma once

#include "Platform/PrivateTemporaryFiles.h"
#include "Persistence/AppStorageLocations.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrelo::app {

/// The standard storage folders, created; when they cannot be, the first of the
/// private fallback folders that is accepted as ours (see
/// AppStorageLocations::privateFallback). Nothing when none is: a refused
/// folder (a planted link, another user's folder) is never used, and nothing
/// has been written anywhere.
std::optional<AppStorageLocations>
prepareStorage(const std::vector<std::string>& fallbackCandidates = AppStorageLocations::privateFallbackCandidates());

/// Removes what earlier runs left in the private temporary folder and is
/// older than a day: notification thumbnails and dragged-out files. Returns how many went.
int sweepTemporaryFiles(const PrivateTemporaryFiles& files = PrivateTemporaryFiles());

/// Installs logging and prepares the storage folders. Returns the exit code:
/// 0, or 1 when no storage folder can be used (the program must not run then).
int runStartup(const std::vector<std::string>& fallbackCandidates = AppStorageLocations::privateFallbackCandidates());

} // namespace tavrelo::app
