/*
 * Keeps a single desktop entry file as the record of the login item. Registering renders the
 * entry's text and replaces the file, unregistering deletes it, and the status is parsed from disk
 * again on each call, so a change made by the desktop or the user shows at the next query. The
 * object itself holds only paths fixed at construction, and the methods can be called in any
 * order.
 */
#include "Platform/XdgAutostartLoginItemService.h"

#include "Files/AtomicReplace.h"
#include "Foundation/Paths.h"
#include "Logging/Log.h"
#include "Persistence/FileContents.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {

namespace {

LoginItemError systemError(int errorNumber) {
    return LoginItemError{std::strerror(errorNumber)};
}

// Stripping the carriage return lets a file with CRLF line ends parse like one with plain
// newlines. The result is a view into the caller's text.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

/// What the session's autostart looks at in an entry, or nothing when the text
/// is not a desktop entry: its first group must be [Desktop Entry], and every
/// other line a comment, a group header or a key=value pair.
struct EntrySwitches {
    bool hidden = false;
    bool autostartDisabled = false;
};

// Walks the text once, with the last assignment of a key winning: Hidden=true followed by
// Hidden=false reads as not hidden. Values compare exactly, so "True" does not count as true.
std::optional<EntrySwitches> readEntry(std::string_view text) {
    EntrySwitches switches;
    bool sawGroup = false;
    bool inMainGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline leaves nothing to read, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return std::nullopt;
            inMainGroup = line == "[Desktop Entry]";
            // Only the first header is held to this name; later groups may have any.
            if (!sawGroup && !inMainGroup) return std::nullopt;
            sawGroup = true;
            continue;
        }
        const auto eq = line.find('=');
        if (!sawGroup || eq == std::string_view::npos || eq == 0) return std::nullopt;
        // Lines of other groups have passed the form check above, but their keys must not affect
        // the switches.
        if (!inMainGroup) continue;
        const std::string_view key = trimmed(line.substr(0, eq));
        const std::string_view value = trimmed(line.substr(eq + 1));
        if (key == "Hidden") switches.hidden = value == "true";
        if (key == "X-GNOME-Autostart-enabled") switches.autostartDisabled = value == "false";
    }
    if (!sawGroup) return std::nullopt;
    return switches;
}

} // namespace

// entryPath_ is built from the member folder_, as the parameter has been moved from by then;
// folder_ must therefore stay declared before entryPath_.
XdgAutostartLoginItemService::XdgAutostartLoginItemService(std::string autostartFolder, std::string executable)
    : folder_(std::move(autostartFolder)),
      entryPath_(paths::appendComponent(folder_, std::string(Log::subsystem) + ".desktop")),
      executable_(std::move(executable)) {}

std::string XdgAutostartLoginItemService::userAutostartFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return paths::appendComponent(config.toStdString(), "autostart");
}

std::shared_ptr<XdgAutostartLoginItemService> XdgAutostartLoginItemService::forCurrentUser() {
    return std::make_shared<XdgAutostartLoginItemService>(userAutostartFolder(),
                                                          QCoreApplication::applicationFilePath().toStdString());
}

LoginItemStatus XdgAutostartLoginItemService::status() {
    struct stat folderInfo {};
    if (::stat(folder_.c_str(), &folderInfo) != 0)
        return errno == ENOENT ? LoginItemStatus::disabled : LoginItemStatus::unavailable;
    // Search permission is needed to reach the entry inside the folder, not just to list it.
    if (!S_ISDIR(folderInfo.st_mode) || ::access(folder_.c_str(), R_OK | X_OK) != 0)
        return LoginItemStatus::unavailable;
    auto text = readFileContents(entryPath_);
    if (!text) return text.error() == ENOENT ? LoginItemStatus::disabled : LoginItemStatus::unavailable;
    const auto switches = readEntry(*text);
    // Text that can be read but not parsed counts as disabled, and registerItem() then replaces it
    // whole.
    if (!switches || switches->hidden || switches->autostartDisabled) return LoginItemStatus::disabled;
    return LoginItemStatus::enabled;
}

Expected<void, LoginItemError> XdgAutostartLoginItemService::registerItem() {
    std::error_code ec;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(folder_, ec);
    if (ec) return unexpected(systemError(ec.value()));
    // An ordinary desktop entry, readable like the ones the desktop writes itself.
    auto written = atomicReplace(entryPath_, desktopEntry(executable_), ReplaceOptions{.newFileMode = 0644});
    if (!written) return unexpected(systemError(written.error().errorNumber));
    return {};
}

Expected<void, LoginItemError> XdgAutostartLoginItemService::unregisterItem() {
    if (::unlink(entryPath_.c_str()) != 0 && errno != ENOENT) return unexpected(systemError(errno));
    return {};
}

// Two passes, whose order matters: a reader undoes the string escapes first and the quoting
// second. For /opt/a$b the first pass gives "/opt/a\$b" and the second "/opt/a\\$b".
std::string XdgAutostartLoginItemService::execArgument(std::string_view executable) {
    std::string quoted = "\"";
    for (const char c : executable) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%'; // a lone % would start a field code
        quoted += c;
    }
    quoted += '"';
    // The Exec value is itself a string value, whose own escapes apply on top.
    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        // A raw newline in the path would end the Exec line early.
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c;
        }
    }
    return value;
}

// Registering again also turns a switched-off entry back on, since the new text has no Hidden key
// and sets the autostart switch to true.
std::string XdgAutostartLoginItemService::desktopEntry(std::string_view executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tavrelo\n"
           "Exec=" +
           execArgument(executable) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

} // namespace tavrelo
