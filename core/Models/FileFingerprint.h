#pragma once
// Identifies a screenshot file by size, content modification date and file
// number. Equal fingerprints mean the same capture, so the date compares
// exactly and a fingerprint with a file number never equals one without.

#include "Foundation/Date.h"
#include "Foundation/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavrelo {

struct FileFingerprint {
    std::int64_t fileSize = 0;
    Date contentModificationDate;
    /// The inode number, when known. Values above 2^63 occur and must survive JSON.
    std::optional<std::uint64_t> fileNumber;

    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;

    Json toJson() const;
    static FileFingerprint decode(const JsonIn& in);
};

std::size_t hashValue(const FileFingerprint& fingerprint);

} // namespace tavrelo

template <>
struct std::hash<tavrelo::FileFingerprint> {
    std::size_t operator()(const tavrelo::FileFingerprint& f) const noexcept { return tavrelo::hashValue(f); }
};
