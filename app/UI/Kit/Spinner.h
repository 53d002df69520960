#pragma once
// An indeterminate progress indicator: a rotating arc, 16 × 16. Its timer runs
// only while it is visible; with animations off it holds one fixed frame.

#include <QBasicTimer>
#include <QWidget>

namespace tavrelo::app {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }
    bool isSpinning() const { return timer_.isActive(); }

    /// One frame of the arc in `rect`, turned `angle` degrees: for views that
    /// paint many spinners with one timer (a table's cells).
    static void paint(class QPainter& painter, const QRectF& rect, int angle);
    /// The angle the next frame turns to, and the frame interval in ms.
    static int nextAngle(int angle);
    static constexpr int frameInterval = 33; // one turn per second in 30 steps
    /// The held frame when animations are off.
    static constexpr int fixedAngle = 90;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer timer_;
    int angle_ = 0;
};

} // namespace tavrelo::app
