#pragma once
// A small on/off switch: a rounded track (the accent colour when on) with a
// round knob that slides to the on side. Checkable; clicking or Space toggles
// it. The knob slides in 120 ms, or jumps while Animations are off. Reached
// with Tab, like the kit's other controls, and then drawn with a focus ring.

#include "UI/Kit/HoverButton.h"

class QVariantAnimation;

namespace tavrelo::app {

class SwitchButton : public HoverButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent = nullptr);

    /// Where the knob is drawn: 0 at the off end, 1 at the on end.
    qreal knobPosition() const { return knob_; }

    /// The track; the widget is 2 pixels larger on each side, for the focus ring.
    static QSize trackSize() { return {32, 18}; }
    QRect trackRect() const;

    QSize sizeHint() const override { return trackSize() + QSize(4, 4); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void moveKnob();

    qreal knob_ = 0;
    QVariantAnimation* slide_;
};

} // namespace tavrelo::app
