#include "UI/Kit/SwitchButton.h"

#include "UI/Kit/Animations.h"
#include "UI/Theme.h"

#include <QPainter>

namespace tavrelo::app {

SwitchButton::SwitchButton(QWidget* parent) : HoverButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    animation_.setDuration(120);
    animation_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toReal();
        update();
    });
}

void SwitchButton::checkStateSet() {
    // Set from code: the knob is where the state says, at once.
    animation_.stop();
    position_ = isChecked() ? 1 : 0;
    update();
}

void SwitchButton::nextCheckState() {
    HoverButton::nextCheckState();
    moveKnob();
}

void SwitchButton::moveKnob() {
    const qreal target = isChecked() ? 1 : 0;
    animation_.stop();
    if (!Animations::enabled()) {
        position_ = target;
        update();
        return;
    }
    animation_.setStartValue(position_);
    animation_.setEndValue(target);
    animation_.start();
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QColor off = Theme::primaryText();
    off.setAlphaF(isHovered() ? 0.2f : 0.14f);
    QColor on = Theme::accent();
    // The fill follows the knob, so a sliding knob blends the two colours.
    QColor fill = off;
    if (position_ > 0) {
        fill = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * position_),
                                float(off.greenF() + (on.greenF() - off.greenF()) * position_),
                                float(off.blueF() + (on.blueF() - off.blueF()) * position_),
                                float(off.alphaF() + (on.alphaF() - off.alphaF()) * position_));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    if (hasFocus()) {
        QColor ring = Theme::accent();
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
    const qreal knob = track.height() - 4;
    const qreal x = track.left() + 2 + (track.width() - 4 - knob) * position_;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace tavrelo::app
