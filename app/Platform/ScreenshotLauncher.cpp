/*
 * Picks a screenshot command in three steps and starts it detached. A usable command stored in the
 * defaults wins, then the command of the tool given at construction, then the first known tool
 * found on PATH. The search runs anew on each launch, so a changed preference or a newly installed
 * tool counts without a restart.
 */
#include "Platform/ScreenshotLauncher.h"

#include "Platform/DetachedCommand.h"
#include "Preferences/DefaultsDomain.h"

namespace tavrelo::app {

ScreenshotLauncher::ScreenshotLauncher(const DefaultsDomain& defaults, ScreenshotTool tool)
    : defaults_(defaults), tool_(tool) {}

// An empty list means there is nothing to run for this tool, and command() then goes straight on
// to knownTools().
QStringList ScreenshotLauncher::commandOf(ScreenshotTool tool) {
    switch (tool) {
    case ScreenshotTool::flameshot: return {"flameshot", "gui"};
    case ScreenshotTool::spectacle: return {"spectacle", "--region"};
    case ScreenshotTool::xfceScreenshooter: return {"xfce4-screenshooter", "--region"};
    case ScreenshotTool::none:
    case ScreenshotTool::gnomeShell: return {};
    }
    return {};
}

// The order is the preference: with both spectacle and flameshot installed, spectacle is taken
// because it stands earlier.
const std::vector<QStringList>& ScreenshotLauncher::knownTools() {
    static const std::vector<QStringList> tools{
        {"gnome-screenshot", "--interactive"},
        {"spectacle", "--region"},
        {"xfce4-screenshooter", "--region"},
        {"mate-screenshot", "--area"},
        {"flameshot", "gui"},
    };
    return tools;
}

std::optional<QStringList> ScreenshotLauncher::command() const {
    if (const auto stored = defaults_.value(defaultsKey)) {
        if (const auto* array = stored->asArray(); array && !array->empty()) {
            QStringList command;
            for (const DefaultsValue& part : *array) {
                const std::string* text = part.asString();
                if (!text) {
                    // One part that is not a string discards the whole stored command: an array of
                    // "flameshot" and a number leaves an empty list, so the search goes on below
                    // instead of running a shortened command.
                    command.clear();
                    break;
                }
                command << QString::fromStdString(*text);
            }
            // An empty program name is refused too. A stored command is returned without a look at
            // PATH, unlike the two fallbacks.
            if (!command.isEmpty() && !command.front().isEmpty()) return command;
        }
    }
    if (const QStringList own = commandOf(tool_); !own.isEmpty())
        if (auto found = firstCommandOnPath({own})) return found;
    return firstCommandOnPath(knownTools());
}

bool ScreenshotLauncher::launch() const { return startDetachedCommand(command().value_or(QStringList{}), "screenshot"); }

} // namespace tavrelo::app
