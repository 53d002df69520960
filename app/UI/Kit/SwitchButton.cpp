/*
 * Draws a sliding switch whose position is knob_, from 0 for off to 1 for on. A change of the
 * checked state leads to moveKnob(), which either jumps to the new end or starts slide_, whose
 * valueChanged handler writes knob_ and asks for a repaint. paintEvent() derives both the knob's
 * place and the track's colour from knob_, so they move together.
 */
#include "UI/Kit/SwitchButton.h"

#include "UI/Kit/Animations.h"
#include "UI/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace tavrelo::app {

SwitchButton::SwitchButton(QWidget* parent) : HoverButton(parent), slide_(new QVariantAnimation(this)) {
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    slide_->setDuration(120);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        knob_ = value.toReal();
        update();
    });
}

// setChecked() (a re-sync from a model) and a click both end here or in
// nextCheckState(): the knob follows the checked state either way.
void SwitchButton::checkStateSet() {
    HoverButton::checkStateSet();
    moveKnob();
}

void SwitchButton::nextCheckState() {
    // The base call flips the state, which moveKnob() then reads through isChecked().
    HoverButton::nextCheckState();
    moveKnob();
}

void SwitchButton::moveKnob() {
    const qreal target = isChecked() ? 1.0 : 0.0;
    // Stopped first, so that a slide still running cannot overwrite knob_ after a jump.
    slide_->stop();
    // qFuzzyCompare() compares relatively and is of no use next to 0, so both sides are shifted by
    // 1.
    if (!Animations::enabled() || !isVisible() || qFuzzyCompare(knob_ + 1, target + 1)) {
        knob_ = target;
        update();
        return;
    }
    // Starts from where the knob is now, so a switch reversed halfway does not jump.
    slide_->setStartValue(knob_);
    slide_->setEndValue(target);
    slide_->start();
}

QRect SwitchButton::trackRect() const {
    const QSize size = trackSize();
    return {QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF track = trackRect();
    const qreal radius = track.height() / 2.0;

    // Off: a translucent grey that reads on the panel in both schemes.
    QColor off = Theme::primaryText();
    off.setAlphaF(isHovered() && isEnabled() ? 0.22f : 0.16f);
    QColor on = Theme::accent();
    QColor fill = off;
    // Blends each channel, alpha included: with an opaque accent and an off alpha of 0.16, knob_
    // at 0.5 gives 0.58.
    fill.setRedF(off.redF() + (on.redF() - off.redF()) * knob_);
    fill.setGreenF(off.greenF() + (on.greenF() - off.greenF()) * knob_);
    fill.setBlueF(off.blueF() + (on.blueF() - off.blueF()) * knob_);
    fill.setAlphaF(off.alphaF() + (on.alphaF() - off.alphaF()) * knob_);
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    painter.fillPath(path, fill);
    if (isDown()) painter.fillPath(path, Theme::color(ThemeColor::hover));

    if (hasFocus()) {
        QColor ring = Theme::accent();
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 2));
        // The two-pixel pen is centred one pixel outside the track, so the ring touches its edge.
        // It must come before the white brush is set, or it would be filled.
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }

    const qreal inset = 2;
    const qreal diameter = track.height() - 2 * inset;
    // A track of 36 by 20 gives a diameter of 16 and a travel of 16: the knob's left edge runs
    // from 2 to 18, leaving two pixels at either end.
    const qreal travel = track.width() - 2 * inset - diameter;
    const QRectF knob(track.left() + inset + travel * knob_, track.top() + inset, diameter, diameter);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

} // namespace tavrelo::app
