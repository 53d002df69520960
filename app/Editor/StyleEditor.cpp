/*
 * Holds the style that new annotations get and carries its changes over to an annotation through
 * the host. One-off changes land any waiting restyle, then write style_ and the annotation in one
 * go. Live changes write style_ at once and leave in pending_ a record of the tab and annotation
 * they were meant for, which applyPendingRestyle() lands later. Landing has to come before a
 * one-off write: an older colour still waiting would otherwise overwrite the newer one on the
 * annotation.
 */
#include "Editor/StyleEditor.h"

#include "Async/Sleeper.h"
#include "Editor/AnnotationEdits.h"
#include "Foundation/MainThread.h"

namespace tavrelo::app {

namespace {

bool isFillableAnnotation(const Annotation& a) {
    return a.shape.is<AnnotationShape::Rectangle>() || a.shape.is<AnnotationShape::Ellipse>();
}

} // namespace

StyleEditor::StyleEditor(Sleeper& sleeper, Notify notify, Host host)
    : sleeper_(sleeper), notify_(std::move(notify)), host_(std::move(host)) {}

StyleEditor::~StyleEditor() {
    // If this resumes the sleeping coroutine at once, alive_ has not expired yet, and the stop
    // check is what ends it.
    if (pending_) pending_->stop.request_stop();
}

void StyleEditor::setStyleValue(AnnotationStyle style) {
    if (style_ == style) return;
    style_ = style;
    notify_.styleChanged();
}

AnnotationStyle StyleEditor::styleFor(EditorTool tool) const {
    AnnotationStyle s = style_;
    const bool filled = fillShapes_ && (tool == EditorTool::rectangle || tool == EditorTool::ellipse);
    // Written in both cases, so a fill already in style_ never reaches a tool that should have
    // none.
    s.fillColor = filled ? std::optional(s.strokeColor) : std::nullopt;
    return s;
}

void StyleEditor::restyle(const std::function<void(AnnotationStyle&)>& change, const std::optional<Uuid>& tab,
                          const std::optional<Uuid>& annotation) {
    // The same function runs here and again on the annotation, so it must suit both styles.
    change(style_);
    notify_.styleChanged();
    if (!annotation) return;
    // Redactions keep their own fixed look.
    host_.editTab(tab, changeAnnotation(
                           *annotation, [](const Annotation& a) { return !a.shape.is<AnnotationShape::Redaction>(); },
                           [change](std::vector<Annotation>&, Annotation& a) { change(a.style); }));
}

void StyleEditor::setStyle(const std::function<void(AnnotationStyle&)>& change) {
    // The selection is read before setStyleOf() lands a waiting restyle, so nothing that landing
    // sets off can redirect this change.
    setStyleOf(host_.selectedTab(), host_.selectedAnnotationID(), change);
}

void StyleEditor::setStyleOf(const std::optional<Uuid>& tab, const std::optional<Uuid>& annotation,
                             const std::function<void(AnnotationStyle&)>& change) {
    assertMainThread();
    applyPendingRestyle();
    restyle(change, tab, annotation);
}

std::function<void(AnnotationStyle&)> StyleEditor::strokeColorChange(RGBAColor color) {
    // A fill follows the stroke where there is one; nothing unfilled becomes filled.
    return [color](AnnotationStyle& s) {
        s.strokeColor = color;
        if (s.fillColor) s.fillColor = color;
    };
}

void StyleEditor::setStrokeColor(RGBAColor color) { setStyle(strokeColorChange(color)); }

// The reference points into pending_ and is good only until that record lands.
StyleEditor::PendingRestyle& StyleEditor::pendingOfKind(PendingRestyle::Kind kind) {
    // Changes of another kind are a burst of their own: the waiting one lands first.
    if (pending_ && pending_->kind != kind) applyPendingRestyle();
    // The restyle goes to what was selected when the changes began, whenever it lands.
    if (!pending_) pending_.emplace(PendingRestyle{kind, {}, host_.selectedTab(), host_.selectedAnnotationID(), {}});
    return *pending_;
}

// Needs a waiting restyle. A stopped source cannot be used again, hence the new one. Changes at 0,
// 100 and 200 ms stop two sleeps and land once, at about 500 ms.
void StyleEditor::restartQuietTime() {
    pending_->stop.request_stop();
    pending_->stop = std::stop_source();
    (void)restyleAfterDelay(pending_->stop.get_token());
}

void StyleEditor::setStrokeColorLive(RGBAColor color) {
    assertMainThread();
    // Each colour replaces the waiting one: red, then blue within the delay, puts only blue on the
    // annotation.
    pendingOfKind(PendingRestyle::Kind::colour).color = color;
    AnnotationStyle next = style_;
    next.strokeColor = color;
    setStyleValue(next);
    restartQuietTime();
}

void StyleEditor::beginSizeDrag() {
    assertMainThread();
    // A press starts a burst of its own: one still waiting lands first.
    applyPendingRestyle();
    // No sleep is started, so holding the knob still lands nothing.
    pending_.emplace(
        PendingRestyle{PendingRestyle::Kind::size, {}, host_.selectedTab(), host_.selectedAnnotationID(), {}});
}

void StyleEditor::setSizeLive(Size size, double value, bool dragging) {
    assertMainThread();
    if (!dragging) {
        // The record stores no size: the landing reads it from style_, which restyle() writes
        // below.
        pendingOfKind(PendingRestyle::Kind::size);
        restartQuietTime();
    } else if (pending_ && pending_->kind != PendingRestyle::Kind::size) {
        applyPendingRestyle();
    }
    // Live: `style` only; the annotation follows when the restyle lands.
    restyle([size, value](AnnotationStyle& s) { (size == Size::fontSize ? s.fontSize : s.lineWidth) = value; },
            std::nullopt, std::nullopt);
}

QCoro::Task<void> StyleEditor::restyleAfterDelay(std::stop_token stop) {
    // Kept in the coroutine's own frame, because members may be gone after the wait.
    const std::weak_ptr<char> alive = alive_;
    Sleeper& sleeper = sleeper_;
    const bool slept = co_await sleeper.sleep(restyleDelay, stop);
    // A sleep that ended just as it was stopped still counts as stopped.
    if (alive.expired() || !slept || stop.stop_requested()) co_return;
    applyPendingRestyle();
}

void StyleEditor::applyPendingRestyle() {
    if (!pending_) return;
    // Taken out and cleared before restyle() calls listeners and the host, so a nested call finds
    // nothing to land twice.
    PendingRestyle pending = std::move(*pending_);
    pending_.reset();
    pending.stop.request_stop();
    if (pending.kind == PendingRestyle::Kind::colour) {
        restyle(strokeColorChange(pending.color), pending.tab, pending.annotation);
        return;
    }
    // Both sizes go over, whichever one moved: with 8 and 18 in style_, the annotation ends at 8
    // and 18.
    const double lineWidth = style_.lineWidth;
    const double fontSize = style_.fontSize;
    restyle(
        [lineWidth, fontSize](AnnotationStyle& s) {
            s.lineWidth = lineWidth;
            s.fontSize = fontSize;
        },
        pending.tab, pending.annotation);
}

void StyleEditor::setShapeFill(bool fill) {
    assertMainThread();
    // Lands first so that the stroke read below is current: a waiting blue becomes the stroke,
    // then the fill.
    applyPendingRestyle();
    if (fillShapes_ != fill) {
        fillShapes_ = fill;
        notify_.fillShapesChanged();
    }
    // Reached even when the flag was already right, since the selected shape may differ from it.
    const auto selected = host_.selectedAnnotation();
    if (!selected || !isFillableAnnotation(*selected)) return;
    // Filled with its own stroke colour, not the style's.
    const RGBAColor stroke = selected->style.strokeColor;
    host_.editTab(host_.selectedTab(), changeAnnotation(selected->id(), isFillableAnnotation,
                                                         [fill, stroke](std::vector<Annotation>&, Annotation& a) {
                                                             a.style.fillColor =
                                                                 fill ? std::optional(stroke) : std::nullopt;
                                                         }));
}

} // namespace tavrelo::app
