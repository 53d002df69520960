/*
 * Keeps the editing history by moving whole documents between the current one and two stacks.
 * apply() and endInteraction() both record through push(), which also drops the redo steps. undo()
 * and redo() close an open gesture first, then swap the current document with the newest entry of
 * one stack and append the old one to the other.
 */
#include "Editing/AnnotationSession.h"

#include <utility>

namespace tavrelo {

AnnotationSession::AnnotationSession(AnnotationDocument document, std::optional<AnnotationDocument> exportedDocument)
    : document_(std::move(document)), exportedDocument_(std::move(exportedDocument)) {}

bool AnnotationSession::hasUnexportedChanges() const {
    if (!exportedDocument_) return !document_.isEmpty();
    return document_ != *exportedDocument_;
}

bool AnnotationSession::apply(const Change& change) {
    AnnotationDocument changed = document_;
    change(changed);
    if (changed == document_) return false;
    push(std::exchange(document_, std::move(changed)));
    return true;
}

void AnnotationSession::beginInteraction() {
    if (!interactionStart_) interactionStart_ = document_;
}

void AnnotationSession::updateInteraction(const Change& change) {
    beginInteraction();
    change(document_);
}

void AnnotationSession::endInteraction() {
    if (!interactionStart_) return;
    AnnotationDocument start = std::move(*interactionStart_);
    // Moving out of an optional leaves it engaged, so without the reset the gesture would still
    // count as open.
    interactionStart_.reset();
    if (document_ != start) push(std::move(start));
}

void AnnotationSession::cancelInteraction() {
    if (interactionStart_) document_ = std::move(*interactionStart_);
    interactionStart_.reset();
}

void AnnotationSession::undo() {
    // When the open gesture changed something, its start has just been pushed, so this undo takes
    // back the gesture itself.
    endInteraction();
    if (undoStack_.empty()) return;
    redoStack_.push_back(std::exchange(document_, std::move(undoStack_.back())));
    undoStack_.pop_back();
}

void AnnotationSession::redo() {
    // Closing a gesture that changed the document empties the redo stack, and the redo then does
    // nothing.
    endInteraction();
    if (redoStack_.empty()) return;
    // A plain append: redo never trims the undo history nor empties the redo one.
    undoStack_.push_back(std::exchange(document_, std::move(redoStack_.back())));
    redoStack_.pop_back();
}

void AnnotationSession::markExported() {
    exportedDocument_ = document_;
}

void AnnotationSession::push(AnnotationDocument previous) {
    undoStack_.push_back(std::move(previous));
    while (undoStack_.size() > maximumUndoSteps) undoStack_.pop_front();
    redoStack_.clear();
}

} // namespace tavrelo
