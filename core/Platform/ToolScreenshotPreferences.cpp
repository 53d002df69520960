/*
 * Translates between the screenshot keys for folder and target and the lines of a tool's own
 * settings file, whose syntax and entries a ToolConfigLayout describes. A read loads and parses
 * the file afresh, decodes the entry's raw value by dialect and turns a file URL into a path. A
 * write goes through setAll, which plans the final raw value of each entry, applies the plan to
 * the parsed lines and replaces the file only when its bytes differ. Decoders and encoders come in
 * pairs and must be changed together. For a tool with a fixed folder a second store accepts only
 * writes that change nothing.
 */
#include "Platform/ToolScreenshotPreferences.h"

#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "CaptureMonitor/SystemScreenshotPreferences.h"
#include "Foundation/Paths.h"
#include "Platform/ConfigFileLines.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace tavrelo {

namespace {

bool isLocationKey(const std::string& key) {
    return key == screenshot_keys::location || key == screenshot_keys::screenshotLocation;
}
bool isTargetKey(const std::string& key) {
    return key == screenshot_keys::target || key == screenshot_keys::screenshotTarget;
}

std::string lowerCased(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

// Gives -1 for anything that is no hex digit, and callers test for >= 0. A negative char from a
// UTF-8 byte converts to a very large char32_t, so it also ends up at -1.
int hexValue(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

const char* hexDigits = "0123456789abcdef";

// Returns a view into text, which must outlive it. For "  ab " the first kept index is 2 and the
// last 3, so 3 - 2 + 1 = 2 characters remain.
std::string_view trimmedSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// QSettings' INI values as Qt 5 reads them: quoted parts, C escapes, "\x" with
// any number of hex digits naming a UTF-16 unit; unquoted, ";" starts a
// comment, "," makes a list, and spaces at either end are dropped.
std::optional<std::string> decodeQtIni(std::string_view raw) {
    const QString s = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    QString out;
    qsizetype keptUpTo = 0; // out's length up to its last quoted or escaped character
    bool quoted = false;
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    while (i < s.size()) {
        const QChar c = s[i++];
        if (c == u'"') {
            quoted = !quoted;
            // Marking the opening quote as well as the closing one protects the spaces before the
            // quotes. A quoted "ab " has keptUpTo at 3, so the trimming at the end leaves its
            // space alone.
            keptUpTo = out.size();
            continue;
        }
        if (c == u'\\' && i < s.size()) {
            const QChar e = s[i++];
            switch (e.unicode()) {
            case 'a': out += QChar(u'\a'); break;
            case 'b': out += QChar(u'\b'); break;
            case 'f': out += QChar(u'\f'); break;
            case 'n': out += QChar(u'\n'); break;
            case 'r': out += QChar(u'\r'); break;
            case 't': out += QChar(u'\t'); break;
            case 'v': out += QChar(u'\v'); break;
            case 'x': {
                // Each digit moves the value up by four bits and the cast keeps the low sixteen:
                // \xe9 gives 14 * 16 + 9 = 233, the letter é, and \x12041 keeps 0x2041.
                char16_t value = 0;
                while (i < s.size() && hexValue(s[i].unicode()) >= 0)
                    value = static_cast<char16_t>(value * 16 + hexValue(s[i++].unicode()));
                out += QChar(value);
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    char16_t value = static_cast<char16_t>(e.unicode() - '0');
                    while (i < s.size() && s[i] >= u'0' && s[i] <= u'7')
                        value = static_cast<char16_t>(value * 8 + (s[i++].unicode() - '0'));
                    out += QChar(value);
                } else {
                    out += e;
                }
            }
            keptUpTo = out.size();
            continue;
        }
        // Both tests come after the escape handling and need an unquoted character, so a;b in
        // quotes stays whole, while a bare a;b is read as a.
        if (!quoted && c == u';') break;
        if (!quoted && c == u',') return std::nullopt;
        out += c;
        if (quoted) keptUpTo = out.size();
    }
    qsizetype end = out.size();
    while (end > keptUpTo && (out[end - 1] == u' ' || out[end - 1] == u'\t')) --end;
    out.truncate(end);
    // "@@" keeps a text that starts with "@"; any other "@" names a type that is no text.
    if (out.startsWith(u"@@")) out.remove(0, 1);
    else if (out.startsWith(u'@')) return std::nullopt;
    return out.toStdString();
}

// As Qt 5's QSettings writes a text into an INI file without a codec.
std::string encodeQtIni(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // decodeQtIni removes one of the two again; a single leading @ would be read as a value of
    // another type.
    if (s.startsWith(u'@')) s.prepend(u'@');
    std::string out;
    bool needsQuotes = false;
    // Set after an escape whose digits have no fixed end. The text é1 is written as \xe9\x31,
    // because in \xe91 the decoder would take the 1 as a third digit.
    bool escapeNextIfDigit = false;
    auto hex = [&](char16_t unit) {
        std::string digits;
        do {
            digits.insert(digits.begin(), hexDigits[unit % 16]);
            unit = static_cast<char16_t>(unit / 16);
        } while (unit != 0);
        out += "\\x" + digits;
    };
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        if (escapeNextIfDigit && hexValue(c) >= 0) {
            // The flag stays set, so every hex digit in an unbroken run after the escape is
            // escaped too.
            hex(c);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case '\0': out += "\\0"; escapeNextIfDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += static_cast<char>(c);
            break;
        default:
            // Works on UTF-16 units, so a character beyond U+FFFF becomes two escapes, such as
            // \xd83d\xde00, which the decoder joins again by appending both units.
            if (c <= 0x1F || c >= 0x7F) {
                hex(c);
                escapeNextIfDigit = true;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    // The decoder would trim bare spaces at the ends, cut at a bare semicolon and refuse a bare
    // comma, so such texts go in quotes. Quotes and backslashes inside are already escaped by now.
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) out = "\"" + out + "\"";
    return out;
}

// Expands $NAME and ${NAME} from the environment and turns $$ into $. With HOME set to /home/a,
// "$HOME/Pictures" gives "/home/a/Pictures". A $ at the end, before no name or before an unclosed
// brace stays as it is, and an unset variable gives nothing. Values put in are not expanded again.
std::string expandVariables(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == '$') {
            out += '$';
            ++i;
            continue;
        }
        std::string name;
        std::size_t next = i + 1;
        if (text[next] == '{') {
            const auto close = text.find('}', next);
            if (close == std::string_view::npos) {
                out += text[i];
                continue;
            }
            name = std::string(text.substr(next + 1, close - next - 1));
            next = close + 1;
        } else {
            while (next < text.size() && (std::isalnum(static_cast<unsigned char>(text[next])) || text[next] == '_'))
                name += text[next++];
        }
        if (name.empty()) {
            out += text[i];
            continue;
        }
        if (const char* value = std::getenv(name.c_str())) out += value;
        i = next - 1;
    }
    return out;
}

// KConfig and Xfce's rc files: spaces at either end dropped, backslash escapes.
std::string decodeEscaped(std::string_view raw, bool kconfig) {
    // Trimming comes before the escapes are resolved, so a space written as \s at either end
    // survives.
    const std::string_view t = trimmedSpaces(raw);
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '\\' || i + 1 >= t.size()) {
            out += t[i];
            continue;
        }
        const char e = t[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        case 's':
            if (kconfig) out += ' ';
            else out += "\\s";
            break;
        case 'x':
            // KConfig's form takes exactly two digits: \x41 gives 4 * 16 + 1 = 65, the letter A.
            // With fewer, or in an Xfce file, the escape is kept as text with its backslash.
            if (kconfig && i + 2 < t.size() && hexValue(t[i + 1]) >= 0 && hexValue(t[i + 2]) >= 0) {
                out += static_cast<char>(hexValue(t[i + 1]) * 16 + hexValue(t[i + 2]));
                i += 2;
                break;
            }
            [[fallthrough]];
        default:
            out += '\\';
            out += e;
        }
    }
    return out;
}

std::string encodeEscaped(std::string_view text, bool kconfig, bool expands) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case ' ':
            // Only the outer spaces need the escape, since reading trims nothing else; a text of
            // one space matches i == 0.
            if (kconfig && (i == 0 || i + 1 == text.size())) out += "\\s";
            else out += ' ';
            break;
        case '$':
            // expandVariables reads a doubled $ back as one; without the doubling, a folder named
            // $HOME would be read as the variable's value.
            out += expands ? "$$" : "$";
            break;
        default: out += c;
        }
    }
    return out;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % without two hex digits after it is kept, so a stored path that has a bare "100%" in
        // it still reads as written.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// As a file URL reads in its pretty form: spaces and non-ASCII as they are,
// only what would end or break the path encoded.
std::string fileUrl(std::string_view path) {
    std::string out = "file://";
    // Works on bytes: # is 35, so 35 / 16 = 2 and 35 % 16 = 3 give %23. Encoding % itself keeps a
    // folder named a%20b from being read back as "a b".
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '%' || c == '#' || c == '?' || u < 0x20 || u == 0x7F) {
            out += '%';
            out += "0123456789ABCDEF"[u / 16];
            out += "0123456789ABCDEF"[u % 16];
        } else {
            out += c;
        }
    }
    if (out.back() != '/') out += '/';
    return out;
}

} // namespace

// Nothing comes back for a qtIni value that is a list or of another type; the two escaped dialects
// always give a text. For KConfig the escapes are resolved first and the variables second, the
// latter only when the entry carries the $e marker; encodeConfigText relies on that order.
std::optional<std::string> decodeConfigText(ConfigDialect dialect, std::string_view raw, std::string_view markers) {
    switch (dialect) {
    case ConfigDialect::qtIni: return decodeQtIni(raw);
    case ConfigDialect::kconfig: {
        std::string text = decodeEscaped(raw, true);
        return markers.find("$e") != std::string_view::npos ? expandVariables(text) : text;
    }
    case ConfigDialect::xfceRc: return decodeEscaped(raw, false);
    }
    return std::nullopt;
}

std::string encodeConfigText(ConfigDialect dialect, std::string_view text, std::string_view markers) {
    switch (dialect) {
    case ConfigDialect::qtIni: return encodeQtIni(text);
    case ConfigDialect::kconfig: return encodeEscaped(text, true, markers.find("$e") != std::string_view::npos);
    case ConfigDialect::xfceRc: return encodeEscaped(text, false, false);
    }
    return std::string(text);
}

std::optional<bool> ToolTextPreferences::boolean(const std::string& key) const {
    const auto text = string(key);
    if (!text) return std::nullopt;
    return screenshotTextIsTrue(*text);
}

Expected<void, DefaultsWriteError> ToolTextPreferences::set(const std::optional<std::string>& value,
                                                            const std::string& key) {
    // A missing value becomes absent, which setAll takes as a request to remove the entry rather
    // than to store an empty text.
    return setAll({{key, value ? ScreenshotPreferenceValue::string(*value) : ScreenshotPreferenceValue::absent()}});
}

Expected<void, DefaultsWriteError> ToolTextPreferences::set(bool value, const std::string& key) {
    return setAll({{key, ScreenshotPreferenceValue::boolean(value)}});
}

// Both switches must read as true before target reports "file". There is no clipboard switch, so
// setAll refuses a clipboard target for this tool.
ToolConfigLayout ToolConfigLayout::flameshot() {
    return ToolConfigLayout{
        .toolName = "Flameshot",
        .fileLabel = "flameshot.ini",
        .dialect = ConfigDialect::qtIni,
        .folder = {"General", "savePath"},
        .folderForm = FolderForm::path,
        .fileSwitches = {{{"General", "savePathFixed"}, "true"}, {{"General", "saveAfterCopy"}, "true"}},
        .clipboardSwitch = std::nullopt,
        .folderMustExist = true,
        .readsChangesAtOnce = true,
    };
}

ToolConfigLayout ToolConfigLayout::spectacle(bool imageSaveGroup) {
    return ToolConfigLayout{
        .toolName = "Spectacle",
        .fileLabel = "spectaclerc",
        .dialect = ConfigDialect::kconfig,
        .folder = imageSaveGroup ? Entry{"ImageSave", "imageSaveLocation"} : Entry{"Save", "defaultSaveLocation"},
        .folderForm = FolderForm::fileUrl,
        .fileSwitches = {{{"General", "autoSaveImage"}, "true"}},
        .clipboardSwitch = std::nullopt,
        .folderMustExist = false,
        .readsChangesAtOnce = false,
    };
}

// Both targets share the entry action, so writing 1 for the file replaces 2 for the clipboard and
// the two cannot be on together.
ToolConfigLayout ToolConfigLayout::xfceScreenshooter() {
    return ToolConfigLayout{
        .toolName = "Xfce Screenshooter",
        .fileLabel = "xfce4-screenshooter",
        .dialect = ConfigDialect::xfceRc,
        .folder = {"", "screenshot_dir"},
        .folderForm = FolderForm::rawFileUrl,
        .fileSwitches = {{{"", "action"}, "1"}},
        .clipboardSwitch = Switch{{"", "action"}, "2"},
        .folderMustExist = false,
        .readsChangesAtOnce = false,
    };
}

ToolScreenshotPreferences::ToolScreenshotPreferences(ToolConfigLayout layout, OwnedConfigFile file)
    : layout_(std::move(layout)), file_(std::move(file)) {}

// A missing file is parsed as no bytes, unlike a refused one, which gives nothing. string calls
// this on each read, so changes the tool made itself are seen.
std::optional<ConfigFileLines> ToolScreenshotPreferences::lines() const {
    const auto contents = file_.read();
    if (contents.state == OwnedConfigFile::Contents::State::refused) return std::nullopt;
    return ConfigFileLines::parse(contents.bytes);
}

std::optional<std::string> ToolScreenshotPreferences::text(const ConfigFileLines& lines,
                                                           const ToolConfigLayout::Entry& entry) const {
    const auto raw = lines.rawValue(entry.group, entry.key);
    if (!raw) return std::nullopt;
    return decodeConfigText(layout_.dialect, *raw, lines.markers(entry.group, entry.key));
}

std::optional<std::string> ToolScreenshotPreferences::folder(const ConfigFileLines& lines) const {
    auto stored = text(lines, layout_.folder);
    if (!stored) return std::nullopt;
    const std::string_view t = *stored;
    switch (layout_.folderForm) {
    case ToolConfigLayout::FolderForm::path: return stored;
    case ToolConfigLayout::FolderForm::fileUrl:
        // A folder URL ends in "/"; the folder's path does not.
        if (t.substr(0, 7) == "file://") {
            std::string path = percentDecoded(t.substr(7));
            if (path.size() > 1 && path.back() == '/') path.pop_back();
            return path;
        }
        return stored;
    case ToolConfigLayout::FolderForm::rawFileUrl:
        if (t.substr(0, 7) == "file://") return std::string(t.substr(7));
        return stored;
    }
    return stored;
}

std::optional<std::string> ToolScreenshotPreferences::target(const ConfigFileLines& lines) const {
    auto isOn = [&](const ToolConfigLayout::Switch& s) {
        const auto value = text(lines, s.entry);
        return value && lowerCased(*value) == lowerCased(s.value);
    };
    bool allOn = !layout_.fileSwitches.empty();
    for (const auto& s : layout_.fileSwitches) allOn = allOn && isOn(s);
    if (allOn) return std::string("file");
    if (layout_.clipboardSwitch && isOn(*layout_.clipboardSwitch)) return std::string("clipboard");
    return std::nullopt;
}

// These names, such as "flameshot.ini:General/savePath", must be spelt exactly as toolEntry
// compares them. The find drops a repeat, which occurs where the file and clipboard switches share
// one entry.
std::vector<std::string> ToolScreenshotPreferences::toolKeys() const {
    std::vector<std::string> keys;
    auto add = [&](const ToolConfigLayout::Entry& entry) {
        std::string key = layout_.fileLabel + ":" + (entry.group.empty() ? "" : entry.group + "/") + entry.key;
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    };
    add(layout_.folder);
    for (const auto& s : layout_.fileSwitches) add(s.entry);
    if (layout_.clipboardSwitch) add(layout_.clipboardSwitch->entry);
    return keys;
}

// Returns a pointer into layout_, or null for a key that is not this tool's; it stays valid as
// long as layout_ is unchanged.
const ToolConfigLayout::Entry* ToolScreenshotPreferences::toolEntry(const std::string& key) const {
    const std::string prefix = layout_.fileLabel + ":";
    if (key.rfind(prefix, 0) != 0) return nullptr;
    auto matches = [&](const ToolConfigLayout::Entry& entry) {
        return key.substr(prefix.size()) == (entry.group.empty() ? "" : entry.group + "/") + entry.key;
    };
    if (matches(layout_.folder)) return &layout_.folder;
    for (const auto& s : layout_.fileSwitches)
        if (matches(s.entry)) return &s.entry;
    if (layout_.clipboardSwitch && matches(layout_.clipboardSwitch->entry)) return &layout_.clipboardSwitch->entry;
    return nullptr;
}

bool ToolScreenshotPreferences::holdsKey(const std::string& key) const {
    return isLocationKey(key) || isTargetKey(key) || toolEntry(key) != nullptr;
}

std::optional<std::string> ToolScreenshotPreferences::string(const std::string& key) const {
    const auto file = lines();
    if (!file) return std::nullopt;
    if (isLocationKey(key)) return folder(*file);
    if (isTargetKey(key)) return target(*file);
    // The tool's own keys give the raw text, undecoded, and setAll takes it the same way, so a
    // value read here can be put back as it was.
    if (const auto* entry = toolEntry(key)) return file->rawValue(entry->group, entry->key);
    return std::nullopt;
}

DefaultsWriteError ToolScreenshotPreferences::cannotStore(const std::string& what) const {
    return DefaultsWriteError{DefaultsWriteError::Cause::notEncodable, 0,
                              layout_.toolName + " has no setting for " + what};
}

std::string ToolScreenshotPreferences::encodedFolder(const ConfigFileLines& lines, const std::string& path) const {
    std::string stored = path;
    switch (layout_.folderForm) {
    case ToolConfigLayout::FolderForm::path: break;
    case ToolConfigLayout::FolderForm::fileUrl: stored = fileUrl(path); break;
    case ToolConfigLayout::FolderForm::rawFileUrl: stored = "file://" + path; break;
    }
    return encodeConfigText(layout_.dialect, stored, lines.markers(layout_.folder.group, layout_.folder.key));
}

// Checks all values before the file is touched: one refused value leaves the file as it was, even
// if earlier values were fine. Keys not held are skipped, not refused. The file is read again at
// the start, so entries that are not being set keep what the tool last stored.
Expected<void, DefaultsWriteError> ToolScreenshotPreferences::setAll(const Values& values) {
    const auto contents = file_.read();
    if (contents.state == OwnedConfigFile::Contents::State::refused)
        return unexpected(DefaultsWriteError{DefaultsWriteError::Cause::notWritable, 0,
                                             file_.path() + ": " + contents.reason});
    ConfigFileLines::ParseError parseError;
    auto parsed = ConfigFileLines::parse(contents.bytes, &parseError);
    if (!parsed)
        return unexpected(DefaultsWriteError{DefaultsWriteError::Cause::notReadable, 0,
                                             file_.path() + ": line " + std::to_string(parseError.line) +
                                                 " is not a setting, a group or a comment"});
    ConfigFileLines& lines = *parsed;

    // The final text of each entry, a later write of an entry replacing an
    // earlier one, so that each line is changed once, in place: a switch
    // that a target write removes and the tool's own entry puts back stays
    // where it was.
    std::vector<std::pair<const ToolConfigLayout::Entry*, std::optional<std::string>>> finals;
    // Compares group and key, not addresses, because two switches can name one entry through
    // separate objects. The address is kept until the plan is applied, so entry must be a part of
    // layout_ and not a temporary.
    auto plan = [&](const ToolConfigLayout::Entry& entry, std::optional<std::string> raw) {
        for (auto& [known, value] : finals)
            if (known->group == entry.group && known->key == entry.key) {
                value = std::move(raw);
                return;
            }
        finals.emplace_back(&entry, std::move(raw));
    };
    auto encoded = [&](const ToolConfigLayout::Entry& entry, const std::string& text) {
        return encodeConfigText(layout_.dialect, text, lines.markers(entry.group, entry.key));
    };
    std::optional<std::string> writtenFolder;
    for (const auto& [key, value] : values) {
        if (!holdsKey(key)) continue;
        const std::string* text = value.stringValue();
        if (value.isBool()) return unexpected(cannotStore("a true or false value under \"" + key + "\""));
        if (isLocationKey(key)) {
            if (text) {
                const std::string path = paths::standardizedPath(*text);
                plan(layout_.folder, encodedFolder(lines, path));
                // Remembered for making the folder later. A following value may still replace or
                // remove the entry, which is why the changed lines are read back and compared with
                // it before a folder is made.
                writtenFolder = path;
            } else {
                plan(layout_.folder, std::nullopt);
            }
        } else if (isTargetKey(key)) {
            const std::string wanted = text ? lowerCased(*text) : std::string();
            if (!text) {
                for (const auto& s : layout_.fileSwitches) plan(s.entry, std::nullopt);
                if (layout_.clipboardSwitch) plan(layout_.clipboardSwitch->entry, std::nullopt);
            } else if (wanted == "file") {
                for (const auto& s : layout_.fileSwitches) plan(s.entry, encoded(s.entry, s.value));
            } else if (wanted == "clipboard" && layout_.clipboardSwitch) {
                plan(layout_.clipboardSwitch->entry,
                     encoded(layout_.clipboardSwitch->entry, layout_.clipboardSwitch->value));
            } else {
                return unexpected(cannotStore("sending screenshots to \"" + *text + "\""));
            }
        } else if (const auto* entry = toolEntry(key)) {
            // Taken as raw text without encoding, matching what string gives for such a key.
            plan(*entry, text ? std::optional<std::string>(*text) : std::nullopt);
        }
    }
    for (const auto& [entry, raw] : finals) {
        if (raw) lines.setRawValue(entry->group, entry->key, *raw);
        else lines.remove(entry->group, entry->key);
    }

    const std::string bytes = lines.bytes();
    // Without a difference nothing is written, so the file keeps its time stamp and a tool
    // watching it is not woken.
    if (bytes == contents.bytes) return {};
    // The tool ignores a folder that is not there, so the folder Tavrelo set is made first.
    if (layout_.folderMustExist && writtenFolder && folder(lines) == writtenFolder &&
        !defaultDirectoryExists(*writtenFolder)) {
        // The folder comes before the settings file: if it cannot be made, the file is not changed
        // to name it. The error_code form returns the failure instead of throwing.
        std::error_code error;
        std::filesystem::create_directories(*writtenFolder, error);
        if (error)
            return unexpected(DefaultsWriteError{DefaultsWriteError::Cause::folderNotCreated, error.value(),
                                                 *writtenFolder + " cannot be made for " + layout_.toolName});
    }
    const bool existed = contents.state == OwnedConfigFile::Contents::State::read;
    return file_.replace(bytes, existed ? std::optional<mode_t>(contents.mode) : std::nullopt);
}

FixedFolderScreenshotPreferences::FixedFolderScreenshotPreferences(std::string toolName, std::string folder,
                                                                   std::function<bool()> clipboardOnly)
    : toolName_(std::move(toolName)), folder_(std::move(folder)), clipboardOnly_(std::move(clipboardOnly)) {}

bool FixedFolderScreenshotPreferences::holdsKey(const std::string& key) const {
    return isLocationKey(key) || isTargetKey(key);
}

// clipboardOnly_ is asked on each call for the target, so a changed lockdown shows at once. It is
// tested first because calling an empty std::function throws.
std::optional<std::string> FixedFolderScreenshotPreferences::string(const std::string& key) const {
    if (isLocationKey(key)) return folder_;
    if (isTargetKey(key)) return std::string(clipboardOnly_ && clipboardOnly_() ? "clipboard" : "file");
    return std::nullopt;
}

// Accepts a write only if it asks for what already holds, so saving unchanged settings succeeds.
// "File" passes while the target is "file"; another folder, or a value without a text such as a
// removal, is refused.
Expected<void, DefaultsWriteError> FixedFolderScreenshotPreferences::setAll(const Values& values) {
    for (const auto& [key, value] : values) {
        if (!holdsKey(key)) continue;
        const std::string* text = value.stringValue();
        const auto current = string(key);
        const bool same = text && current &&
                          (isLocationKey(key) ? paths::standardizedPath(*text) == paths::standardizedPath(*current)
                                              : lowerCased(*text) == *current);
        if (!same) {
            const std::string what = isLocationKey(key) ? "saves screenshots to " + folder_ + " and nowhere else"
                                                        : "has no setting for where screenshots go";
            return unexpected(DefaultsWriteError{DefaultsWriteError::Cause::notWritable, 0, toolName_ + " " + what});
        }
    }
    return {};
}

} // namespace tavrelo
