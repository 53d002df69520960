#pragma once

#include "Persistence/AppStorageLocations.h"

namespace tavrelo::app {

/// The standard storage folders, created; the private fallback when they cannot be.
AppStorageLocations prepareStorage();

/// Installs logging and prepares the storage folders. Returns the exit code.
int runStartup();

} // namespace tavrelo::app
