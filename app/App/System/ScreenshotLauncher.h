#pragma once
// Starts the desktop's screenshot tool. The command (program and arguments,
// run without a shell) is stored as an array of strings under
// "tavrelo.capture.command" in the standard defaults domain; without one it is
// the first of the common tools found on PATH.

#include <QStringList>

#include <optional>
#include <vector>

namespace tavrelo {
class DefaultsDomain;
}

namespace tavrelo::app {

class ScreenshotLauncher {
public:
    static constexpr const char* defaultsKey = "tavrelo.capture.command";

    explicit ScreenshotLauncher(const DefaultsDomain& defaults);

    /// The stored command when it is a non-empty array of strings, else the
    /// first known tool on PATH, else nothing.
    std::optional<QStringList> command() const;
    /// Starts the command; a failure to start (or no command) is logged, nothing is shown.
    bool launch() const;

    static const std::vector<QStringList>& knownTools();

private:
    const DefaultsDomain& defaults_;
};

} // namespace tavrelo::app
