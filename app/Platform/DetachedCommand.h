#pragma once
// Programs the application starts and leaves running on their own (the
// screenshot tool, a settings panel): program and arguments, never a shell.

#include <QStringList>

#include <optional>

namespace tavrelo::app {

/// Starts `command` (program, then arguments) detached. A program that cannot
/// be started is logged (error, "app") naming `purpose`; false then.
bool startDetachedCommand(const QStringList& command, const char* purpose);

/// The first of `candidates` (each a program and its arguments) whose
/// program is found on PATH, with the program resolved to its full path.
std::optional<QStringList> firstCommandOnPath(const std::vector<QStringList>& candidates);

} // namespace tavrelo::app
