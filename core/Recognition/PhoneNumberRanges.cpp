#include "Recognition/PhoneNumberRanges.h"

#include <QLocale>
#include <QStringView>

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <limits>
#include <string>

namespace tavrelo::detail {

namespace {

// The matcher works on UTF-8 and reports byte offsets; the rest of a line is
// counted in UTF-16 units. The text is encoded here, code point by code point,
// remembering the UTF-16 offset of every byte that starts a code point, so a
// non-ASCII prefix cannot shift the reported ranges.
struct Utf8WithOffsets {
    std::string bytes;
    std::vector<qsizetype> utf16At; ///< per byte offset (and the end): UTF-16 offset, or -1 inside a code point
};

void appendUtf8(Utf8WithOffsets& out, char32_t cp, qsizetype utf16Offset) {
    out.utf16At.push_back(utf16Offset);
    if (cp < 0x80) {
        out.bytes.push_back(static_cast<char>(cp));
        return;
    }
    if (cp < 0x800) {
        out.bytes.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    } else if (cp < 0x10000) {
        out.bytes.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.utf16At.push_back(-1);
    } else {
        out.bytes.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.bytes.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.bytes.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.utf16At.push_back(-1);
        out.utf16At.push_back(-1);
    }
    out.bytes.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    out.utf16At.push_back(-1);
}

Utf8WithOffsets encode(const QString& text) {
    Utf8WithOffsets out;
    out.bytes.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1]), i);
            i += 2;
        } else {
            // A lone surrogate cannot be encoded: it stands as U+FFFD, one unit wide.
            appendUtf8(out, c.isSurrogate() ? U'\uFFFD' : char32_t(c.unicode()), i);
            i += 1;
        }
    }
    out.utf16At.push_back(n);
    return out;
}

std::string regionCode() {
    const QString code = QLocale::territoryToCode(QLocale::system().territory());
    if (code.size() == 2 && code != u"ZZ") return code.toStdString();
    return "US";
}

qsizetype numeralCount(QStringView span) {
    qsizetype count = 0;
    for (char32_t cp : span.toUcs4()) {
        if (QChar::isNumber(cp)) ++count;
    }
    return count;
}

} // namespace

std::vector<SensitiveMatch::Range> phoneRanges(const QString& text) {
    using i18n::phonenumbers::PhoneNumberMatch;
    using i18n::phonenumbers::PhoneNumberMatcher;
    using i18n::phonenumbers::PhoneNumberUtil;

    std::vector<SensitiveMatch::Range> ranges;
    if (text.isEmpty()) return ranges;
    const Utf8WithOffsets utf8 = encode(text);
    PhoneNumberMatcher matcher(*PhoneNumberUtil::GetInstance(), utf8.bytes, regionCode(), PhoneNumberMatcher::POSSIBLE,
                               std::numeric_limits<int>::max());
    PhoneNumberMatch match;
    while (matcher.HasNext() && matcher.Next(&match)) {
        const long long start = match.start();
        const long long end = start + match.length();
        if (start < 0 || end < start || end > static_cast<long long>(utf8.bytes.size())) continue;
        const qsizetype lower = utf8.utf16At[static_cast<std::size_t>(start)];
        const qsizetype upper = utf8.utf16At[static_cast<std::size_t>(end)];
        if (lower < 0 || upper < 0) continue; // not on a character boundary
        if (numeralCount(QStringView(text).sliced(lower, upper - lower)) < 7) continue;
        ranges.push_back({lower, upper});
    }
    return ranges;
}

} // namespace tavrelo::detail
