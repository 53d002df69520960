#pragma once
// Edits of one annotation of a session, shared by the editor model and its
// style part: each finds the annotation by id and changes it as one undo
// step, or leaves the document as it is (no step).

#include "Editing/AnnotationSession.h"

#include <functional>
#include <vector>

namespace tavrelo::app {

/// Whether the document holds an annotation with this id that `test` accepts.
bool containsAnnotation(const AnnotationDocument& document, const Uuid& id, bool (*test)(const Annotation&));

/// One undo step changing the first annotation with this id, when `applies`
/// accepts it; otherwise the document stays as it is (no step).
std::function<void(AnnotationSession&)>
changeAnnotation(Uuid id, bool (*applies)(const Annotation&),
                 std::function<void(std::vector<Annotation>&, Annotation&)> change);

} // namespace tavrelo::app
