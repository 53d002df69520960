/*
 * Builds the text key that tells one file from another between looks, and the hash that goes with
 * snapshot equality.
 */
#include "CaptureMonitor/FileSnapshot.h"

#include "Foundation/Hash.h"

#include <charconv>

namespace tavrelo {

std::string identitySecondsText(double seconds) {
    char buffer[512]; // the longest fixed form of a double is a little over 300 characters
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // Fixed notation gives a whole number no point, so 12 comes out as "12" and becomes "12.0".
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string FileSnapshot::identity() const {
    if (!fingerprint.fileNumber) return "path:" + path;
    const double created = creationDate ? creationDate->secondsSinceReferenceDate : 0.0;
    return "ino:" + std::to_string(*fingerprint.fileNumber) + ":" + identitySecondsText(created);
}

// Feeds in the same three fields the defaulted == compares; a field added to one belongs in both.
std::size_t hashValue(const FileSnapshot& s) {
    std::optional<double> created;
    if (s.creationDate) created = s.creationDate->secondsSinceReferenceDate;
    return hashFields(s.path, s.fingerprint, created);
}

} // namespace tavrelo
