/*
 * Turns the stored text settings into one answer: the save folder, the capture target and whether
 * the folder exists. The resolver reads the target and the folder text afresh from the preferences
 * on every resolve(), trims the folder text, expands it against the home folder and falls back to
 * the desktop folder when nothing is left. The folder check is a function passed in, so the result
 * need not depend on the real file system.
 */
#include "CaptureMonitor/ScreenshotLocation.h"

#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "Foundation/Paths.h"
#include "Foundation/Text.h"

#include <QString>

#include <sys/stat.h>

namespace tavrelo {

ScreenshotTarget ScreenshotTarget::fromRawValue(const std::optional<std::string>& raw) {
    if (!raw) return file();
    const std::string lower = QString::fromStdString(*raw).toLower().toStdString();
    if (lower.empty() || lower == "file") return file();
    if (lower == "clipboard") return clipboard();
    if (lower == "preview") return preview();
    return other(lower);
}

namespace {

/// The stored folder without white space at either end, its other bytes as
/// they are: a folder name is bytes and need not be UTF-8, and a trip through
/// a QString would turn such bytes into replacement characters (another
/// folder, which does not exist).
std::string trimmedFolderText(const std::string& text) {
    if (isValidUtf8(text)) return trimmedWhitespace(QString::fromStdString(text)).toStdString();
    // The range from tab to carriage return covers the line breaks too. Bytes of 0x80 and above
    // never match, whether char is signed or not, so parts of a name in another encoding stay.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t start = 0, end = text.size();
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    return text.substr(start, end - start);
}

} // namespace

// stat follows symbolic links, so a link to a folder counts as one; a failing call, such as for a
// missing path, gives false.
bool defaultDirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The preferences are kept by pointer and must outlive the resolver. The desktop fallback reads
// the member homeDirectory_, since the parameter has been moved from by then; this relies on
// homeDirectory_ being declared before desktopDirectory_.
ScreenshotLocationResolver::ScreenshotLocationResolver(const ScreenshotPreferencesReading& preferences,
                                                       std::string homeDirectory,
                                                       std::optional<std::string> desktopDirectory,
                                                       std::function<bool(const std::string&)> directoryExists,
                                                       bool separateScreenshotLocation)
    : preferences_(&preferences), homeDirectory_(std::move(homeDirectory)),
      desktopDirectory_(desktopDirectory ? std::move(*desktopDirectory)
                                         : paths::appendComponent(homeDirectory_, "Desktop")),
      directoryExists_(std::move(directoryExists)), separateScreenshotLocation_(separateScreenshotLocation) {}

std::string ScreenshotLocationResolver::effectiveLocationKey() const {
    return separateScreenshotLocation_ ? screenshot_keys::screenshotLocation : screenshot_keys::location;
}

ScreenshotLocation ScreenshotLocationResolver::resolve() const {
    std::optional<std::string> targetText = preferences_->string(screenshot_keys::screenshotTarget);
    // Only an absent first key leads here: an empty text under it already means file and hides the
    // second key.
    if (!targetText) targetText = preferences_->string(screenshot_keys::target);
    const ScreenshotTarget target = ScreenshotTarget::fromRawValue(targetText);

    std::string stored;
    if (auto text = preferences_->string(effectiveLocationKey())) stored = trimmedFolderText(*text);

    // Text of nothing but white space is empty after trimming and counts as no folder set.
    if (!stored.empty()) {
        std::string folder;
        // With the home folder /home/a, "~" gives /home/a, and both "~/Shots" and "Shots" give
        // /home/a/Shots. "~bob" is no reference to another user's home: it becomes the folder
        // /home/a/~bob.
        if (stored == "~") folder = homeDirectory_;
        else if (stored.rfind("~/", 0) == 0) folder = paths::appendComponent(homeDirectory_, stored.substr(2));
        else if (stored.front() == '/') folder = stored;
        else folder = paths::appendComponent(homeDirectory_, stored);
        folder = paths::standardizedPath(folder);
        return ScreenshotLocation{folder, true, target, directoryExists_(folder)};
    }
    return ScreenshotLocation{paths::standardizedPath(desktopDirectory_), false, target,
                              directoryExists_(desktopDirectory_)};
}

} // namespace tavrelo
