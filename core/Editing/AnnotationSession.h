#pragma once
// The editing state of one annotated capture: the current document, the
// document as it was last exported, a bounded undo history, a redo history
// and the start of an open pointer gesture. A plain value: every operation is
// a synchronous change of the session itself.
//
// A one-shot change is one apply(). A pointer gesture that creates, moves or
// resizes an annotation or draws the crop is one interaction: begin at mouse
// down, update on every drag step, end at mouse up (one undo step however
// many updates it had), cancel when the gesture is abandoned.
//
// Undo steps are whole documents; documents share their annotations until one
// of them changes, so a step costs little beyond what it changed.

#include "Models/AnnotationDocument.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace tavrelo {

class AnnotationSession {
public:
    /// The undo history never holds more steps than this; recording one more
    /// drops the oldest.
    static constexpr std::size_t maximumUndoSteps = 200;

    /// Changes a document in place.
    using Change = std::function<void(AnnotationDocument&)>;

    explicit AnnotationSession(AnnotationDocument document,
                               std::optional<AnnotationDocument> exportedDocument = std::nullopt);

    const AnnotationDocument& document() const { return document_; }
    const std::optional<AnnotationDocument>& exportedDocument() const { return exportedDocument_; }

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }

    /// Without an export: whether the document holds any annotation or a crop.
    /// After one: whether the document differs from what was exported. The
    /// live document counts, even in the middle of a gesture.
    bool hasUnexportedChanges() const;

    /// Runs the change on a copy; when the copy differs, the old document
    /// becomes an undo step and the copy the document (true). An unchanged
    /// result records nothing and keeps the redo history (false). Does not look
    /// at an open interaction.
    bool apply(const Change& change);

    /// Remembers the document as the gesture's start; a second call while a
    /// gesture is open keeps the first start.
    void beginInteraction();
    /// Opens a gesture when none is open, then changes the document directly.
    /// Records nothing and leaves the redo history alone.
    void updateInteraction(const Change& change);
    /// Closes the gesture: when the document differs from its start, the start
    /// becomes one undo step. Nothing happens when no gesture is open.
    void endInteraction();
    /// Closes the gesture and puts back the document it started from.
    void cancelInteraction();

    /// Both first close an open gesture as endInteraction() does; they do
    /// nothing when there is nothing to undo or redo.
    void undo();
    void redo();

    /// The current document becomes the exported one; the histories are kept.
    void markExported();

    friend bool operator==(const AnnotationSession&, const AnnotationSession&) = default;

private:
    /// Records one undo step. The only place where the redo history is
    /// emptied and where steps are discarded.
    void push(AnnotationDocument previous);

    AnnotationDocument document_;
    std::optional<AnnotationDocument> exportedDocument_;
    std::deque<AnnotationDocument> undoStack_; ///< oldest first
    std::deque<AnnotationDocument> redoStack_; ///< the next redo is the last
    std::optional<AnnotationDocument> interactionStart_;
};

} // namespace tavrelo
