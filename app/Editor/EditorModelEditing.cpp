// The one edit gateway on a tab's session, undo and redo, the style for new
// annotations and the restyling of the selected one, and text commits.

#include "Editor/EditorModel.h"

#include "Async/Sleeper.h"
#include "Foundation/MainThread.h"
#include "Rendering/AnnotationRenderer.h"

#include <QPointer>

#include <algorithm>

namespace tavrelo::app {

namespace {

/// The first annotation with this id, or nothing.
Annotation* find(std::vector<Annotation>& annotations, const Uuid& id) {
    const auto it =
        std::find_if(annotations.begin(), annotations.end(), [&](const Annotation& a) { return a.id() == id; });
    return it == annotations.end() ? nullptr : &*it;
}

bool contains(const AnnotationDocument& document, const Uuid& id, bool (*test)(const Annotation&)) {
    const auto& annotations = *document.annotations;
    const auto it =
        std::find_if(annotations.begin(), annotations.end(), [&](const Annotation& a) { return a.id() == id; });
    return it != annotations.end() && test(*it);
}

/// One undo step changing the first annotation with this id, when `applies`
/// accepts it; otherwise the document stays as it is (no step).
std::function<void(AnnotationSession&)>
changeAnnotation(Uuid id, bool (*applies)(const Annotation&),
                 std::function<void(std::vector<Annotation>&, Annotation&)> change) {
    return [id, applies, change = std::move(change)](AnnotationSession& session) {
        session.apply([&](AnnotationDocument& document) {
            if (!contains(document, id, applies)) return;
            auto& annotations = document.annotations.mutate();
            change(annotations, *find(annotations, id));
        });
    };
}

bool isFillable(const Annotation& a) {
    return a.shape.is<AnnotationShape::Rectangle>() || a.shape.is<AnnotationShape::Ellipse>();
}

} // namespace

void EditorModel::edit(const std::function<void(AnnotationSession&)>& change) {
    assertMainThread();
    editTab(selectedID_, change);
}

void EditorModel::editTab(const std::optional<Uuid>& tabID, const std::function<void(AnnotationSession&)>& change) {
    if (!tabID) return;
    const Uuid id = *tabID;
    const auto it = sessions_.find(id);
    // Without a loaded session the change is dropped silently: no signal, no save.
    if (it == sessions_.end()) return;
    // Changed in place: the cost of an edit does not grow with the undo history.
    change(it->second.session);
    Q_EMIT sessionChanged(id);
    scheduleDraftSave(id);
}

void EditorModel::undo() {
    applyPendingRestyle();
    edit([](AnnotationSession& s) { s.undo(); });
    setSelectedAnnotationID(std::nullopt);
}

void EditorModel::redo() {
    applyPendingRestyle();
    edit([](AnnotationSession& s) { s.redo(); });
    setSelectedAnnotationID(std::nullopt);
}

void EditorModel::deleteSelectedAnnotation() {
    applyPendingRestyle();
    if (!selectedAnnotationID_) return;
    const Uuid target = *selectedAnnotationID_;
    edit([target](AnnotationSession& s) {
        s.apply([&](AnnotationDocument& d) {
            if (!contains(d, target, [](const Annotation&) { return true; })) return;
            std::erase_if(d.annotations.mutate(), [&](const Annotation& a) { return a.id() == target; });
        });
    });
    setSelectedAnnotationID(std::nullopt);
}

void EditorModel::discardAnnotations() {
    applyPendingRestyle();
    edit([](AnnotationSession& s) {
        s.apply([](AnnotationDocument& d) {
            if (!d.annotations->empty()) d.annotations = std::vector<Annotation>{};
            d.crop.reset();
        });
    });
    setSelectedAnnotationID(std::nullopt);
}

void EditorModel::removeCrop() {
    edit([](AnnotationSession& s) { s.apply([](AnnotationDocument& d) { d.crop.reset(); }); });
}

void EditorModel::setStyleValue(AnnotationStyle style) {
    if (style_ == style) return;
    style_ = style;
    Q_EMIT styleChanged();
}

void EditorModel::setFillShapes(bool fill) {
    if (fillShapes_ == fill) return;
    fillShapes_ = fill;
    Q_EMIT fillShapesChanged();
}

AnnotationStyle EditorModel::styleFor(EditorTool tool) const {
    AnnotationStyle s = style_;
    const bool filled = fillShapes_ && (tool == EditorTool::rectangle || tool == EditorTool::ellipse);
    s.fillColor = filled ? std::optional(s.strokeColor) : std::nullopt;
    return s;
}

void EditorModel::restyle(const std::function<void(AnnotationStyle&)>& change, const std::optional<Uuid>& tabID,
                          const std::optional<Uuid>& annotation) {
    change(style_);
    Q_EMIT styleChanged();
    if (!annotation) return;
    // Redactions keep their own fixed look.
    editTab(tabID, changeAnnotation(
                       *annotation, [](const Annotation& a) { return !a.shape.is<AnnotationShape::Redaction>(); },
                       [change](std::vector<Annotation>&, Annotation& a) { change(a.style); }));
}

void EditorModel::setStyle(const std::function<void(AnnotationStyle&)>& change) {
    setStyleOf(selectedID_, selectedAnnotationID_, change);
}

void EditorModel::setStyleOf(const std::optional<Uuid>& tab, const std::optional<Uuid>& annotation,
                             const std::function<void(AnnotationStyle&)>& change) {
    assertMainThread();
    applyPendingRestyle();
    restyle(change, tab, annotation);
}

std::function<void(AnnotationStyle&)> EditorModel::strokeColorChange(RGBAColor color) {
    // A fill follows the stroke where there is one; nothing unfilled becomes filled.
    return [color](AnnotationStyle& s) {
        s.strokeColor = color;
        if (s.fillColor) s.fillColor = color;
    };
}

void EditorModel::setStrokeColor(RGBAColor color) {
    assertMainThread();
    applyPendingRestyle();
    restyle(strokeColorChange(color), selectedID_, selectedAnnotationID_);
}

void EditorModel::setStrokeColorLive(RGBAColor color) {
    assertMainThread();
    AnnotationStyle next = style_;
    next.strokeColor = color;
    setStyleValue(next);
    // The restyle goes to what was selected when the changes began, whenever it lands.
    if (!pendingRestyle_) pendingRestyle_.emplace(PendingRestyle{color, selectedID_, selectedAnnotationID_, {}});
    pendingRestyle_->stop.request_stop();
    pendingRestyle_->stop = std::stop_source();
    pendingRestyle_->color = color;
    (void)restyleAfterDelay(pendingRestyle_->stop.get_token());
}

QCoro::Task<void> EditorModel::restyleAfterDelay(std::stop_token stop) {
    QPointer<EditorModel> self(this);
    Sleeper& sleeper = services_.sleeper;
    const bool slept = co_await sleeper.sleep(colourRestyleDelay, stop);
    // A sleep that ended just as it was stopped still counts as stopped.
    if (!self || !slept || stop.stop_requested()) co_return;
    applyPendingRestyle();
}

void EditorModel::applyPendingRestyle() {
    if (!pendingRestyle_) return;
    PendingRestyle pending = std::move(*pendingRestyle_);
    pendingRestyle_.reset();
    pending.stop.request_stop();
    restyle(strokeColorChange(pending.color), pending.tab, pending.annotation);
}

void EditorModel::setShapeFill(bool fill) {
    assertMainThread();
    applyPendingRestyle();
    setFillShapes(fill);
    const auto selected = selectedAnnotation();
    if (!selected || !isFillable(*selected)) return;
    // Filled with its own stroke colour, not the style's.
    const RGBAColor stroke = selected->style.strokeColor;
    edit(changeAnnotation(selected->id(), isFillable, [fill, stroke](std::vector<Annotation>&, Annotation& a) {
        a.style.fillColor = fill ? std::optional(stroke) : std::nullopt;
    }));
}

void EditorModel::commitText(const TextEditRequest& request) {
    assertMainThread();
    const QString text = trimmedWhitespace(request.text.toQString());
    if (!request.annotationID) {
        if (!text.isEmpty()) {
            const Annotation added(
                Uuid::random(),
                AnnotationShape::Text{Rect(request.point, AnnotationRenderer::textSize(text, style_.fontSize)),
                                      Text::fromQString(text)},
                style_);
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
                    const Uuid gone = a.id();
                    std::erase_if(annotations, [&](const Annotation& x) { return x.id() == gone; });
                    return;
                }
                const Point origin = a.shape.as<AnnotationShape::Text>()->frame.origin();
                a.shape = AnnotationShape::Text{Rect(origin, AnnotationRenderer::textSize(text, a.style.fontSize)),
                                                Text::fromQString(text)};
            }));
    }
    setTextRequest(std::nullopt);
}

} // namespace tavrelo::app
