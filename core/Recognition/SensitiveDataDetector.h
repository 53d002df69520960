#pragma once
// Finds, in one line of text, the spans that hold personal or secret data:
// e-mail addresses, phone numbers, payment card numbers, IBANs, access tokens
// and API keys, and IPv4 addresses. Fixed regular expressions, check-digit
// validators and a phone-number matcher, with overlaps resolved by a fixed
// precedence. Pure functions, safe to call from any thread.
//
// Never log the analysed text or what was found in it.

#include "Recognition/SensitiveDataKind.h"

#include <QString>

#include <vector>

namespace tavrelo {

/// One found span. Positions are UTF-16 offsets into the analysed QString, the
/// units a recognised line's character boxes are counted in.
struct SensitiveMatch {
    struct Range {
        qsizetype lowerBound = 0; ///< inclusive
        qsizetype upperBound = 0; ///< exclusive
        friend bool operator==(const Range&, const Range&) = default;
    };
    SensitiveDataKind kind = SensitiveDataKind::email;
    Range range;

    friend bool operator==(const SensitiveMatch&, const SensitiveMatch&) = default;
};

namespace SensitiveDataDetector {

/// The spans found in `text`, sorted by their start. Kinds are tried in the order
/// secret, e-mail, IBAN, card, IP address, phone; a candidate that overlaps an
/// accepted span is dropped, and one that fails its check digits blocks nothing.
std::vector<SensitiveMatch> matches(const QString& text);

/// ISO 13616 IBAN with the ISO 7064 mod 97-10 check, whitespace ignored, any case.
bool isValidIBAN(const QString& text);
/// 13 to 19 digits (other characters ignored), not all the same digit, Luhn sum.
bool isValidCard(const QString& text);
/// Four non-empty dot-separated decimal numbers from 0 to 255; leading zeros allowed.
bool isValidIPv4(const QString& text);

} // namespace SensitiveDataDetector

} // namespace tavrelo
