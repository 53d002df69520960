/*
 * Turns a failed settings write into one line of text: the cause, then the detail and the system's
 * error text where present.
 */
#include "Preferences/DefaultsDomain.h"

#include <cstring>

namespace tavrelo {

std::string DefaultsWriteError::message() const {
    std::string text;
    switch (cause) {
    case Cause::notEncodable: text = "The value cannot be stored"; break;
    case Cause::folderNotCreated:
    case Cause::notWritable: text = "The settings file cannot be written"; break;
    case Cause::unreadableFileKept:
        text = "The unreadable settings file cannot be moved aside, so it was not overwritten";
        break;
    case Cause::notReadable: text = "The settings file cannot be read, so it was not overwritten"; break;
    }
    // With detail "a.ini" and EACCES, notWritable reads: The settings file cannot be written
    // (a.ini): Permission denied.
    if (!detail.empty()) text += " (" + detail + ")";
    if (errorNumber != 0) text += ": " + std::string(std::strerror(errorNumber));
    return text;
}

} // namespace tavrelo
