// The one edit gateway on a tab's session, undo and redo, the style part's
// way into the model (StyleEditor keeps the style and restyles the selection
// only through editTab()), and text commits.

#include "Editor/EditorModel.h"

#include "Editor/AnnotationEdits.h"
#include "Foundation/MainThread.h"
#include "Rendering/AnnotationRenderer.h"

#include <algorithm>

namespace tavrelo::app {

// Acts on the tab selected at the moment of the call; with none selected, editTab() returns at
// once and nothing is emitted.
void EditorModel::edit(const std::function<void(AnnotationSession&)>& change) {
    assertMainThread();
    editTab(selectedID_, change);
}

// Signals and schedules a draft after each change that reaches a session, even one that left the
// document as it was, so callers need not report whether they altered anything.
void EditorModel::editTab(const std::optional<Uuid>& tabID, const std::function<void(AnnotationSession&)>& change) {
    if (!tabID) return;
    // Copied because edit() passes selectedID_ itself by reference: a change or a slot that moves
    // the selection would otherwise redirect the signal and the draft to another tab.
    const Uuid id = *tabID;
    const auto it = sessions_.find(id);
    // Without a loaded session the change is dropped silently: no signal, no save.
    if (it == sessions_.end()) return;
    // Changed in place: the cost of an edit does not grow with the undo history.
    change(it->second.session);
    Q_EMIT sessionChanged(id);
    draftScheduler_.schedule(id);
}

void EditorModel::undo() {
    // A restyle still waiting must enter the session before the step back; applied afterwards, it
    // would alter the document that undo just restored.
    styleEditor_.applyPendingRestyle();
    edit([](AnnotationSession& s) { s.undo(); });
    // The restored document may no longer hold the selected annotation.
    setSelectedAnnotationID(std::nullopt);
}

void EditorModel::redo() {
    styleEditor_.applyPendingRestyle();
    edit([](AnnotationSession& s) { s.redo(); });
    setSelectedAnnotationID(std::nullopt);
}

void EditorModel::deleteSelectedAnnotation() {
    // Comes before the selection is read and cleared, while the waiting restyle still has its
    // annotation.
    styleEditor_.applyPendingRestyle();
    if (!selectedAnnotationID_) return;
    const Uuid target = *selectedAnnotationID_;
    edit([target](AnnotationSession& s) {
        s.apply([&](AnnotationDocument& d) {
            // An annotation already gone leaves the list alone: mutate() is not called.
            if (!containsAnnotation(d, target, [](const Annotation&) { return true; })) return;
            std::erase_if(d.annotations.mutate(), [&](const Annotation& a) { return a.id() == target; });
        });
    });
    setSelectedAnnotationID(std::nullopt);
}

void EditorModel::discardAnnotations() {
    styleEditor_.applyPendingRestyle();
    edit([](AnnotationSession& s) {
        s.apply([](AnnotationDocument& d) {
            // Annotations and crop go in one apply(), and a list that is already empty is not
            // replaced.
            if (!d.annotations->empty()) d.annotations = std::vector<Annotation>{};
            d.crop.reset();
        });
    });
    setSelectedAnnotationID(std::nullopt);
}

void EditorModel::removeCrop() {
    edit([](AnnotationSession& s) { s.apply([](AnnotationDocument& d) { d.crop.reset(); }); });
}

StyleEditor::Notify EditorModel::styleNotify() {
    return {
        .styleChanged = [this] { Q_EMIT styleChanged(); },
        .fillShapesChanged = [this] { Q_EMIT fillShapesChanged(); },
    };
}

// Each callback reads the model when called, not when the host is built. editTab takes the tab
// explicitly, so a restyle can reach a tab that is no longer selected.
StyleEditor::Host EditorModel::styleHost() {
    return {
        .selectedTab = [this] { return selectedID_; },
        .selectedAnnotationID = [this] { return selectedAnnotationID_; },
        .selectedAnnotation = [this] { return selectedAnnotation(); },
        .editTab = [this](const std::optional<Uuid>& tab,
                          const std::function<void(AnnotationSession&)>& change) { editTab(tab, change); },
    };
}

// Blank text adds nothing for a new request and deletes the annotation for an existing one.
void EditorModel::commitText(const TextEditRequest& request) {
    assertMainThread();
    const QString text = trimmedWhitespace(request.text.toQString());
    if (!request.annotationID) {
        if (!text.isEmpty()) {
            // Built outside the edit so its id is still at hand for the selection below.
            const Annotation added(
                Uuid::random(),
                AnnotationShape::Text{Rect(request.point, AnnotationRenderer::textSize(text, style().fontSize)),
                                      Text::fromQString(text)},
                style());
            edit([&](AnnotationSession& s) {
                s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(added); });
            });
            // Selected even when no session took it.
            setSelectedAnnotationID(added.id());
        }
    } else {
        const auto isText = [](const Annotation& a) { return a.shape.is<AnnotationShape::Text>(); };
        edit(changeAnnotation(
            *request.annotationID, isText, [&text](std::vector<Annotation>& annotations, Annotation& a) {
                if (text.isEmpty()) {
                    // A copy, since a refers into the vector: erase_if moves elements over it
                    // while comparing, and a must not be used afterwards.
                    const Uuid gone = a.id();
                    std::erase_if(annotations, [&](const Annotation& x) { return x.id() == gone; });
                    return;
                }
                const Point origin = a.shape.as<AnnotationShape::Text>()->frame.origin();
                // Measured with the annotation's own font size, not the current style's: text made
                // at 24 stays 24 while the style says 40.
                a.shape = AnnotationShape::Text{Rect(origin, AnnotationRenderer::textSize(text, a.style.fontSize)),
                                                Text::fromQString(text)};
            }));
    }
    setTextRequest(std::nullopt);
}

} // namespace tavrelo::app
