/*
 * Turns an arc by a fixed step at each timer tick and paints it over a fainter full circle.
 * Showing the widget starts the timer and hiding it stops it. The static functions take the angle
 * as an argument and touch no widget state.
 */
#include "UI/Kit/Spinner.h"

#include "UI/Kit/Animations.h"
#include "UI/Theme.h"

#include <QPainter>
#include <QTimerEvent>

namespace tavrelo::app {
namespace {
constexpr int step = 12; // degrees per frame
} // namespace

// Wraps within a turn: 348 + 12 gives 0.
int Spinner::nextAngle(int angle) { return (angle + step) % 360; }

void Spinner::paint(QPainter& painter, const QRectF& rect, int angle) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect.adjusted(2, 2, -2, -2);
    QColor track = Theme::secondaryText();
    track.setAlphaF(track.alphaF() * 0.35f);
    painter.setPen(QPen(track, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);
    // The start angle is negated so that growing angles turn the arc clockwise; at 90 it starts at
    // six o'clock and spans 100 degrees.
    painter.setPen(QPen(Theme::secondaryText(), 2.0, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles run counter-clockwise in 1/16 degrees.
    painter.drawArc(box, -angle * 16, 100 * 16);
    painter.restore();
}

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The setting is read at each show, not at each tick.
    if (Animations::enabled())
        timer_.start(frameInterval, this);
    else
        angle_ = fixedAngle;
}

void Spinner::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void Spinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
    angle_ = nextAngle(angle_);
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), angle_);
}

} // namespace tavrelo::app
