#pragma once
// The stored unsaved state of one capture: the document as last edited and as
// last exported. The undo history is never stored.

#include "Foundation/Json.h"
#include "Models/AnnotationDocument.h"

#include <optional>

namespace tavrelo {

struct AnnotationDraft {
    AnnotationDocument document;
    /// Absent when nothing was exported yet.
    std::optional<AnnotationDocument> exportedDocument;

    friend bool operator==(const AnnotationDraft&, const AnnotationDraft&) = default;

    /// Nothing worth a file: no annotations or crop now, and none at the last export.
    bool isNothingToKeep() const { return document.isEmpty() && (!exportedDocument || exportedDocument->isEmpty()); }
    /// Whether an editing session restored from this draft would show edits
    /// not yet exported.
    bool hasUnexportedChanges() const;

    /// {"document":…,"exportedDocument":…}; "exportedDocument" left out when absent.
    Json toJson() const;
    /// "document" required; a missing or null "exportedDocument" is none; other keys ignored.
    static AnnotationDraft decode(const JsonIn& in);
};

} // namespace tavrelo
