#pragma once
// The "Drag" pill: pressing it and moving the pointer by the desktop's drag
// distance drags the edited image, flattened into a fresh PNG file, into
// another application, as the file's URL and its PNG bytes, for copying
// only. It always shows the resting look of a pill; without a session it is
// faded, disabled and shows no hand.
//
// The file is rendered off the main thread; the drag starts when it is
// ready, if the button is still held. No file: a beep, and no drag.
// prepareDrag() builds the drag without running it, for tests: QDrag::exec
// runs a nested loop that the offscreen platform never ends.

#include "UI/Kit/PillButton.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QDrag;

namespace tavrelo::app {

class EditorModel;

class DragOutButton : public PillButton {
    Q_OBJECT
public:
    using Beep = std::function<void()>;
    /// Runs a prepared drag; by default QDrag::exec with the copy action.
    using RunDrag = std::function<void(QDrag&)>;
    static constexpr int dragImageSide = 180;

    DragOutButton(EditorModel& model, QWidget* parent = nullptr, Beep beep = {}, RunDrag runDrag = {});

    /// The drag of the file at `path`: its URL, its bytes as image/png when it
    /// can be read, its image scaled down to at most 180 on the longer side
    /// (never enlarged), held at the image's centre. Parented to this button.
    QDrag* prepareDrag(const QString& path);

public Q_SLOTS:
    void refresh();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<void> drag();

    EditorModel& model_;
    Beep beep_;
    RunDrag runDrag_;
    /// Where the press that may start a drag went down; none once used or released.
    std::optional<QPoint> pressedAt_;
    bool held_ = false;
};

} // namespace tavrelo::app
