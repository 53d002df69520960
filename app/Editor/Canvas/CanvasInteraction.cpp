/*
 * Turns presses, moves, releases and keys into edits of the current tab's annotation session. A
 * press either finishes its work at once or stores a drag, move updates what that drag names, and
 * release or escape closes it. Drags that change the document open a session interaction at the
 * press, and release ends or cancels it, while a recognition drag lives only in recognitionRect_
 * and the overlay callback. When the live-text layer accepts a press, it receives the moves and
 * the release instead. Each drag remembers its tab and is dropped at the next move or release if
 * another tab is selected.
 */
#include "Editor/Canvas/CanvasInteraction.h"

#include "Editing/AnnotationGeometry.h"
#include "Editing/AnnotationSession.h"
#include "Editor/Canvas/CanvasGeometry.h"
#include "Editor/Canvas/LiveTextLayer.h"
#include "Editor/EditorModel.h"
#include "Platform/Clipboard.h"
#include "Preferences/PreferencesModel.h"

#include <cmath>

namespace tavrelo::app {

namespace {

/// Changes the first annotation with `id`, inside the open interaction.
void updateAnnotation(AnnotationSession& s, const Uuid& id, const std::function<void(Annotation&)>& change) {
    // Needs an interaction opened earlier by beginInteraction. The return leaves only the lambda,
    // and an id that isn't in the list changes no annotation.
    s.updateInteraction([&](AnnotationDocument& d) {
        auto& list = d.annotations.mutate();
        for (Annotation& a : list) {
            if (a.id() == id) {
                change(a);
                return;
            }
        }
    });
}

// The result points into the document's own list, so copy the annotation before any edit that
// could change that list, as pressSelect does.
const Annotation* findAnnotation(const AnnotationDocument& d, const Uuid& id) {
    for (const Annotation& a : *d.annotations)
        if (a.id() == id) return &a;
    return nullptr;
}

// Joins several lambdas into one visitor for std::visit. A drag kind added to the variant without
// a matching lambda then fails to compile instead of being ignored.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

CanvasInteraction::CanvasInteraction(EditorModel& model, CanvasActions actions, QObject* parent)
    : QObject(parent), model_(&model), actions_(std::move(actions)) {}

const AnnotationDocument* CanvasInteraction::document() const {
    if (!model_) return nullptr;
    const AnnotationSession* session = model_->currentSession();
    return session ? &session->document() : nullptr;
}

// A missing model counts as having left, so callers that go on after a false result may use
// model_.
bool CanvasInteraction::dragLeftItsTab() const {
    return !model_ || model_->selectedID() != dragTab_;
}

void CanvasInteraction::beginDrag(Drag drag) {
    drag_ = std::move(drag);
    dragTab_ = model_->selectedID();
}

// Clears only the state kept here and lets the layer go; it makes no session call, so an open
// interaction is neither ended nor cancelled by it. The region is reset before overlayChanged_ so
// that a repaint finds it gone.
void CanvasInteraction::abandonDrag() {
    drag_.reset();
    dragTab_.reset();
    if (layerHasPointer_ && layer_) layer_->pointerRelease();
    layerHasPointer_ = false;
    if (recognitionRect_) {
        recognitionRect_.reset();
        overlayChanged_();
    }
}

void CanvasInteraction::press(Point p, int clickCount, double m) {
    if (!model_) return;
    const AnnotationDocument* doc = document();
    if (!doc) return;
    const EditorTool tool = model_->tool();
    switch (tool) {
    case EditorTool::select: pressSelect(*doc, p, clickCount, m); return;
    case EditorTool::text: model_->setTextRequest(TextEditRequest{Uuid::random(), p, std::nullopt, Text()}); return;
    case EditorTool::counter: pressCounter(*doc, p); return;
    case EditorTool::crop:
        // Only opens the interaction: the document's crop stays as it was until the first move
        // writes a new one.
        model_->edit([](AnnotationSession& s) { s.beginInteraction(); });
        beginDrag(Cropping{p});
        return;
    case EditorTool::recognizeText:
        if (layer_ && layer_->supported()) {
            // A press the layer declines clears its text selection and starts no drag, so the
            // moves that follow do nothing.
            if (layer_->pointerPress(p, clickCount))
                layerHasPointer_ = true;
            else
                layer_->resetSelection();
            return;
        }
        recognitionRect_ = Rect(p.x, p.y, 0, 0);
        beginDrag(Recognizing{p});
        overlayChanged_();
        return;
    default: break;
    }
    const std::optional<Annotation> created = newAnnotation(tool, p, model_->styleFor(tool));
    if (!created) return;
    // The new annotation enters the document at the press, inside the interaction, so moves can
    // find it by id and a cancel at release can take it back. beginInteraction has to come before
    // updateInteraction.
    model_->edit([&](AnnotationSession& s) {
        s.beginInteraction();
        s.updateInteraction([&](AnnotationDocument& d) { d.annotations.mutate().push_back(*created); });
    });
    if (tool == EditorTool::freehand)
        beginDrag(Freehand{created->id()});
    else
        beginDrag(Creating{created->id()});
}

// Tests the handles of the selected annotation before any annotation, because handles stick out
// beyond the bounds and could otherwise lose the press to a neighbour. Without a handle hit, the
// press selects what lies under p, or clears the selection.
void CanvasInteraction::pressSelect(const AnnotationDocument& doc, Point p, int clickCount, double m) {
    if (const auto& selected = model_->selectedAnnotationID()) {
        if (const Annotation* a = findAnnotation(doc, *selected)) {
            const std::vector<Rect> handles = handleRects(*a, m);
            for (std::size_t i = 0; i < handles.size(); ++i) {
                // The negative inset widens the target by a margin of 2 screen pixels, which is 1
                // image pixel at m = 2. Where the handles of a small annotation overlap, the
                // lowest index wins.
                if (!handles[i].insetBy(-2 / m).contains(p)) continue;
                // Copied before the edit, as `a` points into the document. The drag also keeps
                // this copy as the base of every later resize.
                const Annotation original = *a;
                model_->edit([](AnnotationSession& s) { s.beginInteraction(); });
                beginDrag(Resizing{original.id(), static_cast<int>(i), original});
                return;
            }
        }
    }
    // The tolerance is 6 screen pixels: 12 image pixels at m = 0.5, 3 at m = 2.
    const std::optional<Annotation> hit = annotationAt(doc, p, 6 / m);
    if (!hit) {
        model_->setSelectedAnnotationID(std::nullopt);
        return;
    }
    model_->setSelectedAnnotationID(hit->id());
    // The second click on a text asks for its editor and returns before an interaction is opened,
    // so no move drag runs beneath the editing.
    if (clickCount == 2) {
        if (const auto* text = hit->shape.as<AnnotationShape::Text>()) {
            model_->setTextRequest(TextEditRequest{Uuid::random(), p, hit->id(), text->string});
            return;
        }
    }
    model_->edit([](AnnotationSession& s) { s.beginInteraction(); });
    beginDrag(Moving{hit->id(), p});
}

// Adds the counter in one apply, with no drag to follow. The number is taken from the document
// before the counter is in it, and the selection is set only once the annotation exists.
void CanvasInteraction::pressCounter(const AnnotationDocument& doc, Point p) {
    const Annotation counter(Uuid::random(), AnnotationShape::Counter{p, nextCounterNumber(doc)},
                             model_->styleFor(EditorTool::counter));
    model_->edit([&](AnnotationSession& s) {
        s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(counter); });
    });
    model_->setSelectedAnnotationID(counter.id());
}

void CanvasInteraction::move(Point p, double m) {
    // The layer comes first: while it holds the pointer, no move reaches a drag.
    if (layerHasPointer_) {
        if (layer_) layer_->pointerMove(p);
        return;
    }
    if (!drag_) return;
    if (dragLeftItsTab()) {
        abandonDrag();
        return;
    }
    std::visit(Overloaded{
                   [&](const Creating& c) {
                       model_->edit([&](AnnotationSession& s) {
                           updateAnnotation(s, c.id, [&](Annotation& a) { a.shape = draggedShape(a.shape, p); });
                       });
                   },
                   [&](const Freehand& f) {
                       model_->edit([&](AnnotationSession& s) {
                           updateAnnotation(s, f.id, [&](Annotation& a) {
                               auto* stroke = a.shape.as<AnnotationShape::Freehand>();
                               if (!stroke) return;
                               // A stored document holds no longer stroke: what is drawn must read back.
                               if (stroke->points->size() >= AnnotationShape::Freehand::maximumPointCount) return;
                               // Drops points less than one screen pixel from the last one kept,
                               // so a slow hand doesn't fill the stroke: the limit is 0.5 image
                               // pixels at m = 2 and 2 at m = 0.5.
                               if (!stroke->points->empty() && distance(stroke->points->back(), p) < 1 / m) return;
                               stroke->points.mutate().push_back(p);
                           });
                       });
                   },
                   [&](Moving& mv) {
                       // Moves by the step since the last event, so mv.last must advance after
                       // each edit. From a press at x = 10, moves to 14 and 20 add 4 and 6, 10 in
                       // all.
                       const double dx = p.x - mv.last.x;
                       const double dy = p.y - mv.last.y;
                       model_->edit([&](AnnotationSession& s) {
                           updateAnnotation(s, mv.id, [&](Annotation& a) { a = translated(a, dx, dy); });
                       });
                       mv.last = p;
                   },
                   [&](const Resizing& r) {
                       // Each move starts again from the original, so rounding doesn't build up
                       // over a drag. With bounds from (10, 10) to (50, 50), handle 2 keeps (10,
                       // 10), and p = (70, 40) gives a target 60 wide and 30 high. Crossing the
                       // fixed corner still gives positive sides.
                       const Rect target = spanning(resizeFixedCorner(r.original.bounds(), r.handle), p);
                       model_->edit([&](AnnotationSession& s) {
                           updateAnnotation(s, r.id, [&](Annotation& a) { a = resized(r.original, target); });
                       });
                   },
                   [&](const Cropping& c) {
                       const Rect crop = spanning(c.start, p);
                       model_->edit([&](AnnotationSession& s) {
                           s.updateInteraction([&](AnnotationDocument& d) { d.crop = crop; });
                       });
                   },
                   [&](const Recognizing& r) {
                       recognitionRect_ = spanning(r.start, p);
                       overlayChanged_();
                   },
               },
               *drag_);
}

void CanvasInteraction::release(double m) {
    if (layerHasPointer_) {
        // Cleared before the layer is called, so the pointer no longer counts as the layer's
        // during that call.
        layerHasPointer_ = false;
        if (layer_) layer_->pointerRelease();
        return;
    }
    if (!drag_) return;
    if (dragLeftItsTab()) {
        abandonDrag();
        return;
    }
    // The drag is taken out and cleared before its finishing step, so anything that step calls
    // finds no drag in progress.
    const Drag drag = std::move(*drag_);
    drag_.reset();
    dragTab_.reset();
    std::visit(Overloaded{
                   [&](const Creating& c) { finishCreation(c.id, m); },
                   [&](const Freehand& f) { finishCreation(f.id, m); },
                   [&](const Moving&) { model_->edit([](AnnotationSession& s) { s.endInteraction(); }); },
                   [&](const Resizing&) { model_->edit([](AnnotationSession& s) { s.endInteraction(); }); },
                   [&](const Cropping&) {
                       const AnnotationDocument* doc = document();
                       const std::optional<Rect> crop = doc ? doc->crop : std::nullopt;
                       // The limit is 4 image pixels on both sides, whatever the magnification.
                       // After a click without a move this tests the crop the document already
                       // had.
                       const bool keep = crop && std::abs(crop->width) >= 4 && std::abs(crop->height) >= 4;
                       model_->edit([keep](AnnotationSession& s) {
                           if (keep)
                               s.endInteraction();
                           else
                               s.cancelInteraction();
                       });
                   },
                   [&](const Recognizing&) {
                       // Read before the reset, which would lose it. A region under 6 screen
                       // pixels on either side, such as one 2 image pixels wide at m = 2, is
                       // reported as no region.
                       const Rect region = recognitionRect_.value_or(Rect());
                       recognitionRect_.reset();
                       overlayChanged_();
                       if (region.width >= 6 / m && region.height >= 6 / m)
                           actions_.recognizeText(region);
                       else
                           actions_.recognizeText(std::nullopt);
                   },
               },
               drag);
}

// Decides whether a drawn annotation stays. One side of 3 screen pixels is enough, so a level line
// of height 0 is kept; at m = 0.5 that means 6 image pixels. A freehand stroke is kept at any
// size, even a single dot. If the annotation is no longer found, the interaction is cancelled.
void CanvasInteraction::finishCreation(const Uuid& id, double m) {
    const AnnotationDocument* doc = document();
    const Annotation* a = doc ? findAnnotation(*doc, id) : nullptr;
    bool keep = false;
    if (a) {
        const Rect b = a->bounds().standardized();
        keep = b.width >= 3 / m || b.height >= 3 / m || a->shape.is<AnnotationShape::Freehand>();
    }
    model_->edit([keep](AnnotationSession& s) {
        if (keep)
            s.endInteraction();
        else
            s.cancelInteraction();
    });
    if (keep) model_->setSelectedAnnotationID(id);
}

// Undoes one thing per key press: a running drag first, then the selection, and only then is the
// window hidden. A recognition drag is separate because it opened no session interaction to
// cancel. Once the drag is cleared, the moves and release that still follow have no effect.
void CanvasInteraction::escape() {
    if (drag_ && std::holds_alternative<Recognizing>(*drag_)) {
        abandonDrag();
    } else if (drag_) {
        drag_.reset();
        dragTab_.reset();
        model_->edit([](AnnotationSession& s) { s.cancelInteraction(); });
    } else if (model_->selectedAnnotationID()) {
        model_->setSelectedAnnotationID(std::nullopt);
    } else {
        model_->hideWindow();
    }
}

// Returns true when the key was used. Escape, Delete and Return are handled before the modifier
// test, so they work with modifiers held, while tool letters need none of the four tested below.
bool CanvasInteraction::keyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    if (!model_) return false;
    switch (key) {
    case Qt::Key_Escape: escape(); return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete: deleteSelection(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return is swallowed during a drag, so a half-drawn annotation is never copied by it.
        if (isDragging()) return true;
        switch (model_->preferences().preferences().returnKeyAction) {
        case ReturnKeyAction::copyAndHide:
            // A repeated Return while the copy is still running starts no second one.
            if (!copyRunning_) (void)copyAndHide();
            break;
        case ReturnKeyAction::copyOnly: (void)actions_.copyResult(); break;
        case ReturnKeyAction::doNothing: break;
        }
        return true;
    default: break;
    }
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Caps Lock has no modifier bit: the letter is told by its lower-cased text.
    char letter = 0;
    // Typed text takes precedence over the key code, which serves only when the text is empty.
    // With Caps Lock on, "R" becomes 'r'; a character outside ASCII leaves the letter at 0, and
    // the key is reported as unused.
    if (!text.isEmpty()) {
        const QChar c = text.at(0).toLower();
        if (c.unicode() < 128) letter = static_cast<char>(c.unicode());
    } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        letter = static_cast<char>('a' + (key - Qt::Key_A));
    }
    if (!letter) return false;
    const std::optional<EditorTool> tool = editorToolForKey(letter);
    if (!tool) return false;
    // Choosing the active tool again still counts as handled, but doesn't set it a second time.
    if (model_->tool() != *tool) model_->setTool(*tool);
    return true;
}

QCoro::Task<void> CanvasInteraction::copyAndHide() {
    // This object may be destroyed while the copy is awaited, so the guarded pointer must be
    // tested before any member is touched. The model is tested again for the same reason, and a
    // failed copy leaves the window open.
    QPointer<CanvasInteraction> self(this);
    copyRunning_ = true;
    const bool copied = co_await actions_.copyResult();
    if (!self) co_return;
    copyRunning_ = false;
    if (copied && model_) model_->hideWindow();
}

void CanvasInteraction::copy() {
    if (!model_) return;
    // Text selected in the live-text layer goes to the clipboard only while the recognition tool
    // is active; with nothing selected, the call falls through to copying the result.
    if (model_->tool() == EditorTool::recognizeText && layer_ && layer_->supported()) {
        const QString selected = layer_->selectedText();
        if (!selected.isEmpty()) {
            model_->clipboard().setText(selected);
            return;
        }
    }
    (void)actions_.copyResult();
}

void CanvasInteraction::deleteSelection() {
    if (model_ && model_->selectedAnnotationID()) model_->deleteSelectedAnnotation();
}

} // namespace tavrelo::app
