/*
 * Looks annotations up by id and wraps a change to one of them in a function that runs inside
 * `session.apply`.
 */
#include "Editor/AnnotationEdits.h"

#include <algorithm>

namespace tavrelo::app {

namespace {

/// The first annotation with this id, or nothing.
Annotation* firstWithID(std::vector<Annotation>& annotations, const Uuid& id) {
    const auto it =
        std::find_if(annotations.begin(), annotations.end(), [&](const Annotation& a) { return a.id() == id; });
    return it == annotations.end() ? nullptr : &*it;
}

} // namespace

bool containsAnnotation(const AnnotationDocument& document, const Uuid& id, bool (*test)(const Annotation&)) {
    const auto& annotations = *document.annotations;
    const auto it =
        std::find_if(annotations.begin(), annotations.end(), [&](const Annotation& a) { return a.id() == id; });
    return it != annotations.end() && test(*it);
}

std::function<void(AnnotationSession&)>
changeAnnotation(Uuid id, bool (*applies)(const Annotation&),
                 std::function<void(std::vector<Annotation>&, Annotation&)> change) {
    return [id, applies, change = std::move(change)](AnnotationSession& session) {
        session.apply([&](AnnotationDocument& document) {
            // Tested before mutate(), so a missing id or a refused annotation leaves without
            // asking for a writable list. It also makes the dereference below valid: both lookups
            // take the first match, so firstWithID cannot return null here.
            if (!containsAnnotation(document, id, applies)) return;
            auto& annotations = document.annotations.mutate();
            change(annotations, *firstWithID(annotations, id));
        });
    };
}

} // namespace tavrelo::app
