#pragma once
// The five logging categories, all under the application's identifier.
//
// Levels: debug -> qCDebug, info and notice -> qCInfo, warning -> qCWarning,
// error and fault -> qCCritical. Never log recognised text, detected secrets,
// bookmark bytes or file contents.

#include <QLoggingCategory>

#include <string_view>

namespace tavrelo::Log {

/// The application identifier every category is named under.
inline constexpr const char* subsystem = "app.tavrelo.Tavrelo";

const QLoggingCategory& app();
const QLoggingCategory& preferences();
const QLoggingCategory& capture();
const QLoggingCategory& history();
const QLoggingCategory& conversion();

/// "capture" for "app.tavrelo.Tavrelo.capture"; other names unchanged.
std::string_view shortCategory(std::string_view qtCategoryName);

/// Installs the process's message handler: one line per message on stderr
/// and the same message to the system log (journald picks up syslog).
void installHandler();

} // namespace tavrelo::Log
