/*
 * Converts a draft to and from JSON, and answers whether it holds unexported changes by building a
 * temporary AnnotationSession from its two documents, so that the session's rule is not repeated
 * here.
 */
#include "Persistence/AnnotationDraft.h"

#include "Editing/AnnotationSession.h"

namespace tavrelo {

bool AnnotationDraft::hasUnexportedChanges() const {
    return AnnotationSession(document, exportedDocument).hasUnexportedChanges();
}

Json AnnotationDraft::toJson() const {
    Json out{{"document", document.toJson()}};
    if (exportedDocument) out["exportedDocument"] = exportedDocument->toJson();
    return out;
}

AnnotationDraft AnnotationDraft::decode(const JsonIn& in) {
    return AnnotationDraft{in.get<AnnotationDocument>("document"),
                           in.getOptional<AnnotationDocument>("exportedDocument")};
}

} // namespace tavrelo
