#pragma once
// The style of the editor's tool and of the selected annotation: the style
// new annotations get, whether shapes are filled, and the restyling of the
// selection.
//
// Continuous changes (the colour panel, the size slider's wheel, keys and
// page clicks) write `style` live and restyle the selection once, after they
// pause for `restyleDelay` on the injected sleeper, so a burst is one undo
// step. A drag of the slider's knob restyles once, when it is let go. A
// waiting restyle goes to the annotation selected when its changes began; it
// lands at once when a change of another kind begins, when any other style
// change or edit of the selection comes, and when the model's selection or
// tab changes (the model calls applyPendingRestyle()).
//
// Main thread only. A plain part of EditorModel: its changes are reported
// through `Notify`, and it edits the selection only through `Host`.
// Destroying it stops the waiting restyle's sleep.

// moc never sees this header, but the JSON library's headers are kept out of
// what it may include all the same.
#ifndef Q_MOC_RUN
#include "Editing/AnnotationSession.h"
#include "Editor/EditorTool.h"
#include "Models/AnnotationStyle.h"
#endif

#include "Editor/UuidMetaType.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tavrelo {
class Sleeper;
} // namespace tavrelo

namespace tavrelo::app {

class StyleEditor {
public:
    /// Continuous changes restyle the selection this long after the last one.
    static constexpr std::chrono::milliseconds restyleDelay{300};

    /// Which size the slider sets.
    enum class Size { lineWidth, fontSize };

    /// Called after the field of the same name was written.
    struct Notify {
        std::function<void()> styleChanged = [] {};
        std::function<void()> fillShapesChanged = [] {};
    };
    /// The editor's selection and its edit gateway.
    struct Host {
        std::function<std::optional<Uuid>()> selectedTab = [] { return std::nullopt; };
        std::function<std::optional<Uuid>()> selectedAnnotationID = [] { return std::nullopt; };
        std::function<std::optional<Annotation>()> selectedAnnotation = [] { return std::nullopt; };
        /// Changes the session of `tab`; nothing without one.
        std::function<void(const std::optional<Uuid>& tab, const std::function<void(AnnotationSession&)>& change)>
            editTab = [](const std::optional<Uuid>&, const std::function<void(AnnotationSession&)>&) {};
    };

    StyleEditor(Sleeper& sleeper, Notify notify, Host host);
    ~StyleEditor();
    StyleEditor(const StyleEditor&) = delete;
    StyleEditor& operator=(const StyleEditor&) = delete;

    const AnnotationStyle& style() const { return style_; }
    bool fillShapes() const { return fillShapes_; }
    /// The style a new annotation of `tool` gets: `style` with a fill only for
    /// rectangles and ellipses while shapes are filled (the stroke colour).
    AnnotationStyle styleFor(EditorTool tool) const;
    /// Whether a restyle is waiting.
    bool hasPendingRestyle() const { return pending_.has_value(); }

    /// `style`, then the selected annotation, as one step; always notifies.
    void setStyle(const std::function<void(AnnotationStyle&)>& change);
    /// For a change that began before the selection moved on: `style`, then
    /// annotation `annotation` of tab `tab`, selected or not, as one step
    /// (never a redaction). Without an annotation only `style` changes.
    void setStyleOf(const std::optional<Uuid>& tab, const std::optional<Uuid>& annotation,
                    const std::function<void(AnnotationStyle&)>& change);
    void setShapeFill(bool fill);
    void setStrokeColor(RGBAColor color);
    /// For the colour panel's continuous changes.
    void setStrokeColorLive(RGBAColor color);
    /// The slider's knob was pressed: the restyle waits for its release.
    void beginSizeDrag();
    /// The slider moved to `value`; `dragging` while its knob is held.
    void setSizeLive(Size size, double value, bool dragging);
    /// The knob was let go: the selection is restyled now.
    void endSizeDrag() { applyPendingRestyle(); }
    /// Applies a waiting restyle now, if there is one.
    void applyPendingRestyle();

private:
    /// Continuous changes waiting to restyle the annotation selected when
    /// they began. A colour carries its value; a size is taken from `style`
    /// when it lands.
    struct PendingRestyle {
        enum class Kind { colour, size };
        Kind kind;
        RGBAColor color;
        std::optional<Uuid> tab;
        std::optional<Uuid> annotation;
        std::stop_source stop;
    };

    void setStyleValue(AnnotationStyle style);
    /// Runs `change` on `style`, then on the annotation `annotation` of tab `tab` (never a redaction).
    void restyle(const std::function<void(AnnotationStyle&)>& change, const std::optional<Uuid>& tab,
                 const std::optional<Uuid>& annotation);
    /// Lands a waiting restyle of another kind, then makes sure one of `kind` waits.
    PendingRestyle& pendingOfKind(PendingRestyle::Kind kind);
    /// Restarts the quiet time of the waiting restyle.
    void restartQuietTime();
    QCoro::Task<void> restyleAfterDelay(std::stop_token stop);
    static std::function<void(AnnotationStyle&)> strokeColorChange(RGBAColor color);

    Sleeper& sleeper_;
    Notify notify_;
    Host host_;
    AnnotationStyle style_ = AnnotationStyle::kDefault;
    bool fillShapes_ = false;
    std::optional<PendingRestyle> pending_;
    /// Expires with this object: a sleep that ends after it does nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace tavrelo::app
