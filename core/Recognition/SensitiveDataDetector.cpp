#include "Recognition/SensitiveDataDetector.h"

#include "Recognition/PhoneNumberRanges.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>

namespace tavrelo::SensitiveDataDetector {

namespace {

// Unicode properties make \d, \w and \b follow Unicode as a line's text may
// hold any script; matching stays case-sensitive. Each expression is compiled
// once per process (function-local statics are initialised thread-safely).
QRegularExpression compiled(const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

const QRegularExpression& emailPattern() {
    static const QRegularExpression re =
        compiled(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)*\.[A-Za-z]{2,})");
    return re;
}

const QRegularExpression& ibanPattern() {
    static const QRegularExpression re = compiled(R"(\b[A-Z]{2}\d{2}(?: ?[A-Z0-9]{4}){2,7}(?: ?[A-Z0-9]{1,4})?\b)");
    return re;
}

const QRegularExpression& cardPattern() {
    static const QRegularExpression re = compiled(R"(\b\d(?:[ \-]?\d){12,18}\b)");
    return re;
}

const QRegularExpression& ipPattern() {
    static const QRegularExpression re = compiled(R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)");
    return re;
}

// Published token formats, one alternative each, in this order:
// 1. code-hosting access tokens: personal, OAuth, user-to-server, server-to-server
//    and refresh tokens, and fine-grained personal tokens;
// 2. payment and AI service keys: secret, publishable and restricted keys, with an
//    optional live/test environment or project/vendor family infix;
// 3. team chat tokens: app, bot, config-refresh, user, refresh and session types;
// 4. cloud access key identifiers: long-term and temporary;
// 5. cloud platform API keys;
// 6. JSON Web Tokens, whose header {" encodes to "eyJ".
const QRegularExpression& secretPattern() {
    static const QRegularExpression re =
        compiled(R"(\b(?:ghp|gho|ghu|ghs|ghr|github_pat)_[A-Za-z0-9_]{20,})"
                 R"(|\b(?:sk|pk|rk)[-_](?:(?:live|test|proj|ant)[-_])?[A-Za-z0-9_-]{16,})"
                 R"(|\bxox[abeprs]-[A-Za-z0-9-]{10,})"
                 R"(|\b(?:AKIA|ASIA)[A-Z0-9]{16}\b)"
                 R"(|\bAIza[A-Za-z0-9_-]{35}\b)"
                 R"(|\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})");
    return re;
}

using Range = SensitiveMatch::Range;

std::vector<Range> patternRanges(const QRegularExpression& re, const QString& text) {
    std::vector<Range> ranges;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ranges.push_back({m.capturedStart(0), m.capturedEnd(0)});
    }
    return ranges;
}

bool overlaps(const Range& a, const Range& b) {
    const bool empty = a.lowerBound == a.upperBound || b.lowerBound == b.upperBound;
    return !empty && a.lowerBound < b.upperBound && b.lowerBound < a.upperBound;
}

/// The value of a digit character (any script), or -1.
int wholeNumberValue(char32_t cp) {
    return QChar::digitValue(cp);
}

} // namespace

std::vector<SensitiveMatch> matches(const QString& text) {
    struct Detector {
        SensitiveDataKind kind;
        std::function<std::vector<Range>(const QString&)> candidates;
        bool (*validator)(const QString&);
    };
    auto byPattern = [](const QRegularExpression& (*pattern)()) {
        return [pattern](const QString& t) { return patternRanges(pattern(), t); };
    };
    // Order of precedence: an earlier kind wins a span over a later one.
    const Detector detectors[] = {
        {SensitiveDataKind::secret, byPattern(secretPattern), nullptr},
        {SensitiveDataKind::email, byPattern(emailPattern), nullptr},
        {SensitiveDataKind::iban, byPattern(ibanPattern), isValidIBAN},
        {SensitiveDataKind::card, byPattern(cardPattern), isValidCard},
        {SensitiveDataKind::ipAddress, byPattern(ipPattern), isValidIPv4},
        {SensitiveDataKind::phone, detail::phoneRanges, nullptr},
    };

    std::vector<SensitiveMatch> accepted;
    for (const Detector& detector : detectors) {
        for (const Range& candidate : detector.candidates(text)) {
            if (detector.validator &&
                !detector.validator(text.sliced(candidate.lowerBound, candidate.upperBound - candidate.lowerBound)))
                continue;
            const bool clashes = std::any_of(accepted.begin(), accepted.end(),
                                             [&](const SensitiveMatch& m) { return overlaps(m.range, candidate); });
            if (!clashes) accepted.push_back({detector.kind, candidate});
        }
    }
    std::stable_sort(accepted.begin(), accepted.end(), [](const SensitiveMatch& a, const SensitiveMatch& b) {
        return a.range.lowerBound < b.range.lowerBound;
    });
    return accepted;
}

bool isValidIBAN(const QString& text) {
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace()) compact.append(c);
    }
    const QList<uint> chars = compact.toUpper().toUcs4();
    if (chars.size() < 15 || chars.size() > 34) return false;

    int remainder = 0;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[(i + 4) % chars.size()]; // first four moved to the end
        if (const int digit = wholeNumberValue(c); digit >= 0) {
            remainder = (remainder * 10 + digit) % 97;
        } else if (c >= U'A' && c <= U'Z') {
            remainder = (remainder * 100 + static_cast<int>(c - 55)) % 97;
        } else {
            return false;
        }
    }
    return remainder == 1;
}

bool isValidCard(const QString& text) {
    std::vector<int> digits;
    for (char32_t c : text.toUcs4()) {
        if (const int digit = wholeNumberValue(c); digit >= 0) digits.push_back(digit);
    }
    if (digits.size() < 13 || digits.size() > 19) return false;
    if (std::set<int>(digits.begin(), digits.end()).size() < 2) return false;

    int sum = 0;
    bool doubled = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int value = *it;
        if (doubled) {
            value *= 2;
            if (value > 9) value -= 9;
        }
        sum += value;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

bool isValidIPv4(const QString& text) {
    const QStringList pieces = text.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() != 4) return false;
    for (const QString& piece : pieces) {
        // A decimal integer as a number parser reads it: an optional sign, then
        // ASCII digits only; leading zeros allowed.
        QStringView digits(piece);
        if (digits.startsWith(u'+') || digits.startsWith(u'-')) digits = digits.sliced(1);
        if (digits.isEmpty()) return false;
        long value = 0;
        for (QChar c : digits) {
            if (c < u'0' || c > u'9') return false;
            value = std::min<long>(value * 10 + (c.unicode() - u'0'), 1000);
        }
        if (piece.startsWith(u'-')) value = -value;
        if (value < 0 || value > 255) return false;
    }
    return true;
}

} // namespace tavrelo::SensitiveDataDetector
