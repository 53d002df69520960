#pragma once
// Carries out what the user chose for each new screenshot: leave it where the
// screenshot tool saved it, copy it into the destination folder, or move it
// there. A routed file never overwrites another file, never shows half-written
// under its final name, counts only once its copy was checked, and a moved
// original is removed only while it is still the file that was accepted.
//
// Holds no state; safe from any thread. Nothing is logged here: the pipeline
// logs and turns failures into warnings.

#include "Files/TemporaryFile.h"
#include "Foundation/Expected.h"
#include "Models/FileFingerprint.h"
#include "Models/PreferenceEnums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace tavrelo {

enum class RoutingError {
    destinationUnavailable, ///< missing, not a folder, not writable, the copy failed, or no free name
    copyVerificationFailed, ///< the copy's size was not confirmed equal to the original's, or the
                            ///< source is no longer the accepted file
    originalChanged,        ///< the original is gone or differs from its fingerprint; it stays
};

/// A non-fatal note delivered with a capture; the texts shown for each belong to the application.
enum class RoutingWarning {
    noDestinationConfigured,
    destinationIsSourceFolder,
    copyFailed,
    originalNotRemoved,
};

/// The case's name: "noDestinationConfigured", "destinationIsSourceFolder", ...
const char* routingWarningName(RoutingWarning warning);

/// The handling that really applies to a capture, with the reason when a copy
/// or move was turned into keeping the file in place.
struct EffectiveHandling {
    OriginalHandling handling = OriginalHandling::keepInPlace;
    std::optional<RoutingWarning> warning;
    friend bool operator==(const EffectiveHandling&, const EffectiveHandling&) = default;
};

/// Why removeOriginal() left the file: it changed (RoutingError::originalChanged),
/// or the system refused to remove it.
using OriginalRemovalError = std::variant<RoutingError, std::error_code>;

class FileRoutingService {
public:
    /// Routed screenshots take their own name or one numbered 1 ... 999.
    static constexpr int maximumAttempt = 999;

    /// `calls` is where the copy's flush and close and the final exclusive rename
    /// go (CoreServices::fileRouting() gives the real ones); tests replace them
    /// to make the volume fail or to let another writer take a name just before
    /// it is used. They must outlive the service and every copy of it.
    explicit FileRoutingService(const FileCalls& calls) : calls_(&calls) {}

    /// Keep in place stays; without a destination, or with the source folder
    /// itself as destination, a copy or move becomes keeping in place with a
    /// warning. Two folders are the same when both exist and have the same
    /// device and inode (so a link to the source folder counts as it); when
    /// either is missing, when their canonical paths are equal as exact text.
    /// Letter case matters: ~/Shots and ~/shots are different folders here.
    static EffectiveHandling effectiveHandling(OriginalHandling chosen, const std::string& sourceFolder,
                                               const std::optional<std::string>& destinationFolder);

    /// Copies `source` into `destinationFolder` under its own name or the first
    /// free numbered variant and returns the new file's path. The bytes go to a
    /// ".tavrelo-<UUID>.tmp" file in the destination first (mode and times of the
    /// source, flushed to disk) and reach their name by an exclusive rename.
    ///
    /// The source is opened without following links and must be a regular file;
    /// when `expectedFileNumber` is given (the accepted file's inode) it must be
    /// that file, so a file swapped for a link to some private file after it was
    /// accepted is never copied out. The copy counts only when the source is not
    /// empty and the copy has its size. Every failure removes the temporary file;
    /// the source is never changed.
    Expected<std::string, RoutingError> copyVerified(const std::string& source, const std::string& destinationFolder,
                                                     std::optional<std::uint64_t> expectedFileNumber = {}) const;

    /// The path tried at `attempt`: the name itself below 1, else stem-N.ext,
    /// the stem cut at a character boundary where the name would pass 255 bytes.
    static std::string candidateName(std::string_view fileName, int attempt, const std::string& folder);

    /// Removes the original of a moved capture when a fresh look still finds a
    /// capture candidate there with the accepted size and modification date.
    /// The inode is deliberately not compared, so a same-sized file written in
    /// its place within the same modification time is removed too.
    Expected<void, OriginalRemovalError> removeOriginal(const std::string& path, const FileFingerprint& expected) const;

private:
    const FileCalls* calls_;
};

} // namespace tavrelo
