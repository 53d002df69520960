#pragma once
// One look at a file of the watched folder, and the identity under which the
// intake tracks it across rescans, renames and polls.

#include "Foundation/Date.h"
#include "Models/FileFingerprint.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tavrelo {

struct FileSnapshot {
    /// The entry's standardised absolute path.
    std::string path;
    FileFingerprint fingerprint;
    /// The file's birth time; absent where the file system records none.
    std::optional<Date> creationDate;

    /// "ino:<inode>:<birth seconds since 2001>" ("0.0" without a birth time),
    /// or "path:<path>" without an inode number. Name, size and modification
    /// date take no part in the inode form: a rename or a content change keeps
    /// the identity, a file deleted and created again gets a new one. Only
    /// compared within one run, never stored.
    std::string identity() const;

    friend bool operator==(const FileSnapshot&, const FileSnapshot&) = default;
};

std::size_t hashValue(const FileSnapshot& snapshot);

/// Seconds as the shortest plain decimal that reads back to the same double,
/// never in exponent form, always with a digit after the point: 1.5 -> "1.5",
/// 700000000 -> "700000000.0", 1e-7 -> "0.0000001".
std::string identitySecondsText(double seconds);

} // namespace tavrelo

template <> struct std::hash<tavrelo::FileSnapshot> {
    std::size_t operator()(const tavrelo::FileSnapshot& s) const noexcept { return tavrelo::hashValue(s); }
};
