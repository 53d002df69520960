#pragma once
// One capture in the history: a screenshot taken in by the folder watcher or
// opened in the editor. Its identifier keys everything else the system keeps
// for the capture (editor tab, draft file, notification), so `id` and
// `capturedAt` are fixed at creation; the other fields may change.

#include "Foundation/Date.h"
#include "Foundation/Json.h"
#include "Foundation/Text.h"
#include "Foundation/Uuid.h"
#include "Models/CaptureSource.h"
#include "Models/FileFingerprint.h"
#include "Models/StoredFileReference.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace tavrelo {

class CaptureRecord {
public:
    CaptureRecord(Uuid id, Date capturedAt, StoredFileReference original,
                  std::optional<StoredFileReference> managedCopy, std::optional<FileFingerprint> fingerprint,
                  std::optional<Text> annotationsFileName, std::optional<Text> thumbnailFileName,
                  CaptureSource source, std::optional<Date> lastOpenedAt);

    const Uuid& id() const { return id_; }
    Date capturedAt() const { return capturedAt_; }

    /// The screenshot file; after a move into the destination folder, the moved file.
    const StoredFileReference& original() const { return original_; }
    void setOriginal(StoredFileReference original) { original_ = std::move(original); }

    /// The copy placed in the destination folder, when the capture was copied there.
    const std::optional<StoredFileReference>& managedCopy() const { return managedCopy_; }
    void setManagedCopy(std::optional<StoredFileReference> copy) { managedCopy_ = std::move(copy); }

    /// Measured by the watcher when it accepted the file; absent for imports.
    const std::optional<FileFingerprint>& fingerprint() const { return fingerprint_; }
    void setFingerprint(std::optional<FileFingerprint> fingerprint) { fingerprint_ = std::move(fingerprint); }

    const std::optional<Text>& annotationsFileName() const { return annotationsFileName_; }
    void setAnnotationsFileName(std::optional<Text> name) { annotationsFileName_ = std::move(name); }

    const std::optional<Text>& thumbnailFileName() const { return thumbnailFileName_; }
    void setThumbnailFileName(std::optional<Text> name) { thumbnailFileName_ = std::move(name); }

    CaptureSource source() const { return source_; }
    void setSource(CaptureSource source) { source_ = source; }

    const std::optional<Date>& lastOpenedAt() const { return lastOpenedAt_; }
    void setLastOpenedAt(std::optional<Date> date) { lastOpenedAt_ = date; }

    /// All nine fields, each by its own rule (texts under canonical equivalence, dates exactly).
    friend bool operator==(const CaptureRecord&, const CaptureRecord&) = default;

    Json toJson() const;
    static CaptureRecord decode(const JsonIn& in);

private:
    Uuid id_;
    Date capturedAt_;
    StoredFileReference original_;
    std::optional<StoredFileReference> managedCopy_;
    std::optional<FileFingerprint> fingerprint_;
    std::optional<Text> annotationsFileName_;
    std::optional<Text> thumbnailFileName_;
    CaptureSource source_;
    std::optional<Date> lastOpenedAt_;
};

std::size_t hashValue(const CaptureRecord& record);

} // namespace tavrelo

template <>
struct std::hash<tavrelo::CaptureRecord> {
    std::size_t operator()(const tavrelo::CaptureRecord& r) const noexcept { return tavrelo::hashValue(r); }
};
