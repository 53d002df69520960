/*
 * Picks the screenshot command, stored setting first and known tools second, and starts it
 * detached.
 */
#include "App/System/ScreenshotLauncher.h"

#include "App/System/DetachedCommand.h"
#include "Preferences/DefaultsDomain.h"

namespace tavrelo::app {

// Only the reference is kept, so defaults must outlive the launcher; the setting is read anew for
// each command().
ScreenshotLauncher::ScreenshotLauncher(const DefaultsDomain& defaults) : defaults_(defaults) {}

// The order is the order of preference when several are installed.
const std::vector<QStringList>& ScreenshotLauncher::knownTools() {
    static const std::vector<QStringList> tools{
        {"gnome-screenshot", "--interactive"},
        {"spectacle", "--region"},
        {"xfce4-screenshooter", "--region"},
        {"mate-screenshot", "--area"},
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
                    command.clear();
                    break;
                }
                command << QString::fromStdString(*text);
            }
            // A stored ["shot", 5] was cleared by the loop at the number, and ["", "-i"] names no
            // program; both fall through to the known tools.
            if (!command.isEmpty() && !command.front().isEmpty()) return command;
        }
    }
    return firstCommandOnPath(knownTools());
}

bool ScreenshotLauncher::launch() const { return startDetachedCommand(command().value_or(QStringList{}), "screenshot"); }

} // namespace tavrelo::app
