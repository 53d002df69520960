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
