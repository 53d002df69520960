/*
 * Creates folders and writes JSON files for the stores, turning each failure into a
 * PersistenceError whose message() gives readable text. createFolder() has to succeed before
 * writeJsonFile() is called on a path inside that folder.
 */
#include "Persistence/JsonFileWriting.h"

#include "Files/AtomicReplace.h"

#include <cstring>
#include <filesystem>

namespace tavrelo {

std::string PersistenceError::message() const {
    // The errno text wins over detail: ENOSPC with notWritable reads "Could not write the file: No
    // space left on device". Without an errno, as for notEncodable, detail is the reason.
    const std::string reason = errorNumber != 0 ? std::string(std::strerror(errorNumber)) : detail;
    switch (cause) {
    case Cause::folderNotCreated: return "Could not create the folder: " + reason;
    case Cause::notEncodable: return "Could not encode the data: " + reason;
    case Cause::notWritable: return "Could not write the file: " + reason;
    case Cause::unreadableFileKept: return "An unreadable file could not be moved aside: " + reason;
    case Cause::notReadable: return "Could not read the file: " + reason;
    }
    return reason;
}

Expected<void, PersistenceError> createFolder(const std::string& folder) {
    if (folder.empty()) return {}; // a bare file name lives in the working folder
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    std::filesystem::create_directories(folder, ec);
    if (ec) return unexpected(PersistenceError{PersistenceError::Cause::folderNotCreated, ec.value(), folder});
    return {};
}

Expected<void, PersistenceError> writeJsonFile(const std::string& path, const Json& value) {
    // Encoding comes first, so a value that cannot be encoded leaves the existing file untouched.
    auto text = encodeJson(value);
    if (!text) return unexpected(PersistenceError{PersistenceError::Cause::notEncodable, 0, text.error().description});
    auto written = atomicReplace(path, *text);
    if (!written)
        return unexpected(PersistenceError{PersistenceError::Cause::notWritable, written.error().errorNumber,
                                           written.error().message()});
    return {};
}

} // namespace tavrelo
