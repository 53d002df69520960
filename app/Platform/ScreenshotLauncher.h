#pragma once
// Starts the desktop's screenshot tool. The command (program and arguments,
// run without a shell) is stored as an array of strings under
// "tavrelo.capture.command" in the standard defaults domain; without one it is
// the command of the desktop's screenshot tool (the one whose settings Tavrelo
// reads), else the first of the common tools found on PATH. GNOME Shell's own
// screenshot UI has no command that opens it, so on GNOME the common tools
// are tried.

#include "CaptureMonitor/ScreenshotTool.h"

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

    /// `tool`: the desktop's screenshot tool, whose command comes first.
    explicit ScreenshotLauncher(const DefaultsDomain& defaults, ScreenshotTool tool = ScreenshotTool::none);

    /// The stored command when it is a non-empty array of strings, else the
    /// tool's own command when it is on PATH, else the first known tool on
    /// PATH, else nothing.
    std::optional<QStringList> command() const;
    /// Starts the command; a failure to start (or no command) is logged, nothing is shown.
    bool launch() const;

    static const std::vector<QStringList>& knownTools();
    /// The command that starts `tool`'s region capture; empty when it has none.
    static QStringList commandOf(ScreenshotTool tool);

private:
    const DefaultsDomain& defaults_;
    ScreenshotTool tool_;
};

} // namespace tavrelo::app
