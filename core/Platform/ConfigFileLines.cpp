/*
 * Cuts a settings file into lines, changes single entries and joins the lines again. parse feeds
 * each line to classify together with the group in force, and the lookups then compare the group
 * and key stored in each line. Edits work on the same vector of lines, and bytes() writes every
 * line's text and ending back, so a file that was not edited comes out byte for byte.
 */
#include "Platform/ConfigFileLines.h"

namespace tavrelo {

namespace {

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// `group` is the group in force before this line; only a header replaces it. `t` is a view into
// `text`, so everything needed from it has to be copied out before `text` is moved into the line.
std::optional<ConfigFileLines::Line> ConfigFileLines::classify(std::string text, const std::string& group) {
    Line line;
    line.group = group;
    const std::string_view t = trimmed(text);
    if (t.empty() || t.front() == '#' || t.front() == ';') {
        line.text = std::move(text);
        return line;
    }
    if (t.front() == '[') {
        if (t.back() != ']') return std::nullopt;
        line.kind = Kind::header;
        // Only the outer brackets go: "[a][b]" is the group "a][b", which setRawValue would write
        // back as "[a][b]".
        line.group = std::string(t.substr(1, t.size() - 2));
        line.text = std::move(text);
        return line;
    }
    const auto eq = text.find('=');
    if (eq == std::string::npos) return std::nullopt;
    std::string_view key = trimmed(std::string_view(text).substr(0, eq));
    // KConfig's options ("[$e]", "[$i]") follow the key; a locale ("[de]") makes it another key.
    std::size_t markersAt = key.size();
    // Takes the markers off from the right, one pair of brackets a turn. For "Name[$e][$i]"
    // markersAt goes from 12 to 8 to 4, giving the key "Name" and the markers "[$e][$i]";
    // "Name[de]" stops at once and stays whole.
    while (markersAt > 0 && key[markersAt - 1] == ']') {
        const auto open = key.rfind('[', markersAt - 1);
        if (open == std::string_view::npos || key.substr(open, 2) != "[$") break;
        markersAt = open;
    }
    line.kind = Kind::entry;
    line.key = std::string(key.substr(0, markersAt));
    line.markers = std::string(key.substr(markersAt));
    // Counted in the untrimmed text: in "  a = 1" the "=" is at 4 and valueAt is 5, so the raw
    // value is " 1", its space included.
    line.valueAt = eq + 1;
    line.text = std::move(text);
    return line;
}

std::optional<ConfigFileLines> ConfigFileLines::parse(std::string_view bytes, ParseError* error) {
    ConfigFileLines file;
    std::string group;
    std::size_t at = 0;
    int number = 0;
    auto failAt = [&](int line) -> std::optional<ConfigFileLines> {
        if (error) error->line = line;
        return std::nullopt;
    };
    if (bytes.find('\0') != std::string_view::npos) return failAt(0);
    while (at < bytes.size()) {
        ++number;
        const auto newline = bytes.find('\n', at);
        std::string text(bytes.substr(at, newline == std::string_view::npos ? std::string_view::npos : newline - at));
        std::string ending;
        if (newline != std::string_view::npos) {
            ending = "\n";
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
                ending = "\r\n";
            }
        }
        at = newline == std::string_view::npos ? bytes.size() : newline + 1;
        auto line = classify(std::move(text), group);
        if (!line) return failAt(number);
        line->ending = std::move(ending);
        if (line->kind == Kind::header) group = line->group;
        // The first line decides the ending of lines added later; if it has none, "\n" stays.
        if (file.lines_.empty() && !line->ending.empty()) file.ending_ = line->ending;
        file.lines_.push_back(std::move(*line));
    }
    return file;
}

// Searches from the end, so of duplicate entries the last one counts, even when the group's header
// appears more than once.
std::optional<std::size_t> ConfigFileLines::lastEntry(std::string_view group, std::string_view key) const {
    for (std::size_t i = lines_.size(); i-- > 0;) {
        const Line& line = lines_[i];
        if (line.kind == Kind::entry && line.group == group && line.key == key) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> ConfigFileLines::header(std::string_view group) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::header && lines_[i].group == group) return i;
    return std::nullopt;
}

std::optional<std::string> ConfigFileLines::rawValue(std::string_view group, std::string_view key) const {
    const auto i = lastEntry(group, key);
    if (!i) return std::nullopt;
    return lines_[*i].text.substr(lines_[*i].valueAt);
}

std::string ConfigFileLines::markers(std::string_view group, std::string_view key) const {
    const auto i = lastEntry(group, key);
    return i ? lines_[*i].markers : std::string();
}

ConfigFileLines::Line ConfigFileLines::entryLine(std::string_view group, std::string_view key,
                                                 std::string_view raw) const {
    Line line;
    line.kind = Kind::entry;
    line.group = std::string(group);
    line.key = std::string(key);
    line.text = std::string(key) + "=" + std::string(raw);
    line.valueAt = key.size() + 1;
    line.ending = ending_;
    return line;
}

// `raw` is written as given, neither escaped nor checked. Group, key and value must hold no line
// break, or the next parse would see additional lines.
void ConfigFileLines::setRawValue(std::string_view group, std::string_view key, std::string_view raw) {
    if (const auto i = lastEntry(group, key)) {
        Line& line = lines_[*i];
        line.text = line.text.substr(0, line.valueAt) + std::string(raw);
        return;
    }
    // A new line ends with the file's line ending; so must the line before it.
    auto insertAt = [&](std::size_t position, std::vector<Line> added) {
        // Without this, adding "b=2" after a last line "a=1" that has no ending would give
        // "a=1b=2".
        if (position > 0 && lines_[position - 1].ending.empty()) lines_[position - 1].ending = ending_;
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position), added.begin(), added.end());
    };
    const auto head = header(group);
    if (!head && !group.empty()) {
        std::vector<Line> added;
        // The separating blank line is left out when the file is empty or already ends in a blank
        // line.
        if (!lines_.empty() && !isBlank(lines_.back().text)) {
            Line blank;
            blank.group = lines_.back().group;
            blank.ending = ending_;
            added.push_back(blank);
        }
        Line title;
        title.kind = Kind::header;
        title.group = std::string(group);
        title.text = "[" + std::string(group) + "]";
        title.ending = ending_;
        added.push_back(title);
        added.push_back(entryLine(group, key, raw));
        insertAt(lines_.size(), std::move(added));
        return;
    }
    // After the group's last entry, or right after its header (the top of the
    // file for the lines before any header).
    std::size_t position = head ? *head + 1 : 0;
    // Moves only past entries, so blank lines and comments at the group's end stay below the new
    // line. With the header at 3, an entry at 4 and a blank line at 5, the new entry goes in at 5.
    for (std::size_t i = position; i < lines_.size() && lines_[i].kind != Kind::header; ++i)
        if (lines_[i].kind == Kind::entry) position = i + 1;
    insertAt(position, {entryLine(group, key, raw)});
}

void ConfigFileLines::remove(std::string_view group, std::string_view key) {
    bool removed = false;
    // Going backwards, an erase shifts only lines already visited.
    for (std::size_t i = lines_.size(); i-- > 0;) {
        const Line& line = lines_[i];
        if (line.kind == Kind::entry && line.group == group && line.key == key) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    // A group that was already empty is left alone when the key was not found, and the lines
    // before any header have no header to remove.
    if (!removed || group.empty()) return;
    const auto head = header(group);
    if (!head) return;
    const std::size_t next = *head + 1;
    // Any line other than a header right below, even a comment or a blank one, keeps the group.
    if (next < lines_.size() && lines_[next].kind != Kind::header) return;
    std::size_t first = *head;
    // Takes one blank line at most, such as the one setRawValue puts before a new group.
    if (first > 0 && lines_[first - 1].kind == Kind::other && isBlank(lines_[first - 1].text)) --first;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.begin() + static_cast<std::ptrdiff_t>(next));
}

std::string ConfigFileLines::bytes() const {
    std::string out;
    for (const Line& line : lines_) out += line.text + line.ending;
    return out;
}

} // namespace tavrelo
