#pragma once
// An on/off switch: a checkable button drawn as a small rounded track (the
// accent colour when on, a neutral fill when off) with a white knob that
// slides to the side of its state. It takes focus from the keyboard only; the
// knob jumps when animations are off.

#include "UI/Kit/HoverButton.h"

#include <QVariantAnimation>

namespace tavrelo::app {

class SwitchButton : public HoverButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {32, 18}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    /// Where the knob is: 0 at the off side, 1 at the on side.
    qreal knobPosition() const { return position_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void moveKnob();
    qreal position_ = 0;
    QVariantAnimation animation_;
};

} // namespace tavrelo::app
