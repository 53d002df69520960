#pragma once
// Text as written (UTF-8 bytes) whose equality is Unicode canonical
// equivalence: "é" precomposed equals "e" + combining acute, and both hash alike.
// Use it for every text field of a record. File-system operations compare
// bytes and use std::string instead.

#include <QString>

#include <string>
#include <string_view>

namespace tavrelo {

class Text {
public:
    Text() = default;
    Text(std::string utf8) : utf8_(std::move(utf8)) {}
    Text(const char* utf8) : utf8_(utf8) {}
    Text(std::string_view utf8) : utf8_(utf8) {}
    static Text fromQString(const QString& s) { return Text(s.toStdString()); }

    const std::string& str() const { return utf8_; }
    QString toQString() const { return QString::fromStdString(utf8_); }
    bool empty() const { return utf8_.empty(); }

    /// The NFC form, used for comparison and hashing.
    std::string normalized() const;

    friend bool operator==(const Text& a, const Text& b);

private:
    std::string utf8_;
};

std::size_t hashValue(const Text& text);

/// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

/// Whitespace and newlines removed from both ends (Unicode White_Space).
QString trimmedWhitespace(const QString& s);
/// Only spaces (U+0020) and tabs (U+0009) removed from both ends.
QString trimmedSpacesAndTabs(const QString& s);

} // namespace tavrelo

template <>
struct std::hash<tavrelo::Text> {
    std::size_t operator()(const tavrelo::Text& t) const noexcept { return tavrelo::hashValue(t); }
};
