#pragma once

namespace tavrelo::app {

/// Installs logging and prepares the storage folders. Returns the exit code.
int runStartup();

} // namespace tavrelo::app
