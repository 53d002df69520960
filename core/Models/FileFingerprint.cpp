/*
 * Converts file fingerprints to and from JSON and hashes them over the fields that equality
 * compares.
 */
#include "Models/FileFingerprint.h"

#include "Foundation/Hash.h"

namespace tavrelo {

Json FileFingerprint::toJson() const {
    Json out = Json::object();
    out["fileSize"] = fileSize;
    out["contentModificationDate"] = dateToJson(contentModificationDate);
    // An unknown number is left out and not written as 0, so it still differs from a known one
    // after reading.
    if (fileNumber) out["fileNumber"] = *fileNumber;
    return out;
}

FileFingerprint FileFingerprint::decode(const JsonIn& in) {
    FileFingerprint f;
    f.fileSize = in.get<std::int64_t>("fileSize");
    f.contentModificationDate = in.get<Date>("contentModificationDate");
    // Read as unsigned because numbers above 2^63 do not fit a signed 64-bit integer.
    f.fileNumber = in.getOptional<std::uint64_t>("fileNumber");
    return f;
}

std::size_t hashValue(const FileFingerprint& f) {
    return hashFields(f.fileSize, f.contentModificationDate.secondsSinceReferenceDate, f.fileNumber);
}

} // namespace tavrelo
