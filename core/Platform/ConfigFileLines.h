#pragma once
// Another program's "key=value" settings file (an INI file of Qt, a KConfig
// file, an Xfce rc file), edited line by line: a change touches only the lines
// of the keys involved and keeps every other byte, comments, order, other
// groups, markers such as KConfig's "[$e]", the program's own escapes and the
// line endings. Reading and writing values in the program's own escaping is
// left to the caller; here values are the bytes after "=".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrelo {

class ConfigFileLines {
public:
    /// Where a line the parser cannot place is, for the error.
    struct ParseError {
        int line = 0; ///< 1-based
    };

    /// Splits `bytes` into lines. A line that is blank, a comment ("#" or ";"
    /// first), a group header ("[...]") or an entry ("key=value") parses;
    /// anything else, or a NUL byte, fails.
    static std::optional<ConfigFileLines> parse(std::string_view bytes, ParseError* error = nullptr);

    /// The bytes after "=" of `key` in `group` ("" for the lines before any
    /// header), of its last occurrence; nothing when there is none. A key
    /// carrying markers ("key[$e]") matches its bare name; a localised key
    /// ("key[de]") does not.
    std::optional<std::string> rawValue(std::string_view group, std::string_view key) const;
    /// The markers of the key's last occurrence ("[$e]"), or "".
    std::string markers(std::string_view group, std::string_view key) const;

    /// Replaces the value of the key's last occurrence, keeping its key text
    /// and everything up to and including "="; a missing key goes after the
    /// group's last entry, a missing group at the end of the file after a blank line.
    void setRawValue(std::string_view group, std::string_view key, std::string_view raw);
    /// Removes every occurrence of the key; a group left with no line at all
    /// goes too, with the blank line before it.
    void remove(std::string_view group, std::string_view key);

    std::string bytes() const;

private:
    enum class Kind { other, header, entry };
    struct Line {
        std::string text; ///< without the line ending
        std::string ending;
        Kind kind = Kind::other;
        std::string group;       ///< the group the line is in (a header: its own)
        std::string key;         ///< an entry's bare key
        std::string markers;     ///< an entry's "[$...]" markers
        std::size_t valueAt = 0; ///< an entry's first byte after "="
    };

    static std::optional<Line> classify(std::string text, const std::string& group);
    std::optional<std::size_t> lastEntry(std::string_view group, std::string_view key) const;
    std::optional<std::size_t> header(std::string_view group) const;
    Line entryLine(std::string_view group, std::string_view key, std::string_view raw) const;

    std::vector<Line> lines_;
    std::string ending_ = "\n"; ///< of new lines: the file's own
};

} // namespace tavrelo
