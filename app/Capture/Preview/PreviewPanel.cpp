/*
 * Drives a preview window through entrance, moves in the stack, countdown and departure. moveTo()
 * records the target in laidOut_, which present() then reads, so a position must be given before
 * the panel is presented. Entrance and travel both animate the window's position, so each step
 * stops or redirects what is already running. Once dismiss() has set dismissing_, later moves only
 * update laidOut_ and the countdown cannot resume from a hover.
 */
#include "Capture/Preview/PreviewPanel.h"

#include "Capture/Preview/PreviewContent.h"
#include "UI/Kit/Animations.h"
#include "UI/Wording.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>

namespace tavrelo::app {
namespace {

QPropertyAnimation* animate(QWidget* target, const char* property, const QVariant& from, const QVariant& to,
                            std::chrono::milliseconds duration, QParallelAnimationGroup* group) {
    auto* animation = new QPropertyAnimation(target, property, group);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(animation);
    return animation;
}

} // namespace

// Keeps references to `timing` and `clock`, so both must outlive the panel.
PreviewPanel::PreviewPanel(QImage thumbnail, QString imagePath, const PreviewTiming& timing,
                           const ContinuousClock& clock)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      timing_(timing), clock_(clock), timerStarted_(clock.now()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    const QString title = Wording::text("New screenshot");
    setWindowTitle(title);
    setAccessibleName(title);

    content_ = new PreviewContent(std::move(thumbnail), std::move(imagePath), this);
    setFixedSize(content_->sizeHint());
    content_->setGeometry(rect());
    connect(content_, &PreviewContent::editRequested, this, &PreviewPanel::editRequested);
    connect(content_, &PreviewContent::copyRequested, this, &PreviewPanel::copyRequested);
    connect(content_, &PreviewContent::closeRequested, this, &PreviewPanel::closeRequested);
    // The pointer entering arrives as true and pauses the countdown; leaving arrives as false and
    // resumes it.
    connect(content_, &PreviewContent::hoverChanged, this, &PreviewPanel::setPaused);

    hideTimer_.setSingleShot(true);
    // onTimeout_ is looked up when the timer fires, so it may be set, replaced or cleared after
    // construction.
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        if (onTimeout_) onTimeout_();
    });
}

PreviewPanel::~PreviewPanel() = default;

double PreviewPanel::imageHeight() const {
    return content_->imageHeight();
}

void PreviewPanel::stop(QPointer<QAbstractAnimation>& animation) {
    if (animation) {
        // stop() leaves the animated properties at their current values, from which the next
        // animation can continue. Deleting at once, rather than waiting for DeleteWhenStopped to
        // do it from the event loop, also takes a group's child animations, which clears
        // entranceSlide_. An animation that ended by itself has already nulled its QPointer.
        animation->stop();
        delete animation.data();
    }
    animation = nullptr;
}

void PreviewPanel::moveTo(QPoint position, bool animated) {
    laidOut_ = position;
    if (dismissing_) return;
    // Retargeting the slide keeps a single animation on "pos". With reduced motion there is no
    // slide, so the move goes on below while the fade continues.
    if (entrance_ && entranceSlide_ && entrance_->state() == QAbstractAnimation::Running) {
        entranceSlide_->setEndValue(position);
        return;
    }
    stop(travel_);
    if (!animated || !Animations::enabled()) {
        move(position);
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    animate(this, "pos", pos(), position, timing_.relayout, group);
    travel_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PreviewPanel::present(bool reduceMotion) {
    stop(entrance_);
    stop(travel_);
    const QPoint start = reduceMotion ? laidOut_ : laidOut_ + QPoint(timing_.slideDistance, 0);
    if (!Animations::enabled()) {
        move(laidOut_);
        setWindowOpacity(1.0);
        show();
        return;
    }
    // Transparency and start position are set before show(), or the panel would flash opaque at
    // its final place. With a slide distance of 30, a panel laid out at x = 1584 starts at 1614.
    setWindowOpacity(0.0);
    move(start);
    // Shown, never activated or raised: the flags keep it above other windows.
    show();
    auto* group = new QParallelAnimationGroup(this);
    animate(this, "windowOpacity", 0.0, 1.0, reduceMotion ? timing_.presentReducedMotion : timing_.present, group);
    if (!reduceMotion) entranceSlide_ = animate(this, "pos", start, laidOut_, timing_.present, group);
    entrance_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PreviewPanel::dismiss(bool reduceMotion) {
    hideTimer_.stop();
    onTimeout_ = nullptr;
    dismissing_ = true;
    stop(entrance_);
    stop(travel_);
    auto finish = [this] {
        hide();
        // Deletion waits for the event loop, because the dismissal may have been started from one
        // of the panel's own signals or its timer.
        deleteLater();
    };
    if (!Animations::enabled() || !isVisible()) {
        finish();
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    // Starts from the current opacity, so a panel dismissed halfway through its entrance fades on
    // from there without a jump.
    animate(this, "windowOpacity", windowOpacity(), 0.0, timing_.dismiss, group);
    if (!reduceMotion) animate(this, "pos", pos(), pos() + QPoint(timing_.slideDistance, 0), timing_.dismiss, group);
    connect(group, &QAbstractAnimation::finished, this, finish);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PreviewPanel::startCountdown() {
    timerStarted_ = clock_.now();
    hideTimer_.start(static_cast<int>(remaining_.count()));
}

void PreviewPanel::setPaused(bool paused) {
    if (paused) {
        if (!hideTimer_.isActive()) return;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - timerStarted_);
        // From 6000 ms, a pause after 2000 keeps 4000; a pause after 5200 would leave 800 and is
        // raised to 1500. When no timer is running, the return above leaves remaining_ untouched.
        remaining_ = std::max(timing_.leastAfterPause, remaining_ - elapsed);
        hideTimer_.stop();
        return;
    }
    if (!hideTimer_.isActive() && onTimeout_ && !dismissing_) startCountdown();
}

} // namespace tavrelo::app
