/*
 * Compares and hashes text by its NFC form, checks UTF-8 and trims Qt strings. Equality and
 * hashing both rest on normalized(), so they must change together.
 */
#include "Foundation/Text.h"

#include <algorithm>
#include <functional>

namespace tavrelo {

static bool isAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Text::normalized() const {
    // ASCII is already in NFC; skip the round trip through QString.
    if (isAscii(utf8_)) return utf8_;
    return QString::fromStdString(utf8_).normalized(QString::NormalizationForm_C).toStdString();
}

// Two shortcuts avoid normalizing: equal bytes are equal text, and two differing ASCII strings
// cannot be equivalent, since ASCII is its own NFC form.
bool operator==(const Text& a, const Text& b) {
    if (a.utf8_ == b.utf8_) return true;
    if (isAscii(a.utf8_) && isAscii(b.utf8_)) return false;
    return a.normalized() == b.normalized();
}

std::size_t hashValue(const Text& text) { return std::hash<std::string>{}(text.normalized()); }

bool isValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // Decodes the bytes C3 A9 as 3, then 3 * 64 + 0x29, giving U+00E9. C0 and C1 are left out
        // because they could start only overlong forms, and leads above F4 would pass U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The lead byte alone does not rule out these cases: E0 80 80 has the right shape but
        // decodes to 0, an overlong form.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

QString trimmedWhitespace(const QString& s) { return s.trimmed(); }

// Text made up of blanks alone leaves start equal to end and gives an empty string.
QString trimmedSpacesAndTabs(const QString& s) {
    qsizetype start = 0, end = s.size();
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && isBlank(s[start])) ++start;
    while (end > start && isBlank(s[end - 1])) --end;
    return s.mid(start, end - start);
}

} // namespace tavrelo
