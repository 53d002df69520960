#pragma once
// One floating preview: a frameless, stay-on-top tool window that shows
// without being activated and never takes the keyboard (the user keeps typing
// where they were), holding a PreviewContent. Its window title, also its
// accessible name, is "New screenshot", so tools can find it.
//
// It fades and slides in and out (fades only with reduced motion) and counts
// down to its own closing: a single-shot timer started with `remaining`,
// paused while the pointer is over it, when what is left is kept (at least
// 1.5 s) from the injected clock.
//
// On X11 the window is placed exactly where it is moved and stays inactive.
// Wayland compositors place top-level windows themselves and refuse focus
// changes: there the panel appears where the compositor puts it.

#include "Async/Clock.h"
#include "Capture/Preview/PreviewTiming.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class QAbstractAnimation;
class QPropertyAnimation;

namespace tavrelo::app {

class PreviewContent;

class PreviewPanel : public QWidget {
    Q_OBJECT
public:
    PreviewPanel(QImage thumbnail, QString imagePath, const PreviewTiming& timing, const ContinuousClock& clock);
    ~PreviewPanel() override;

    PreviewContent* content() const { return content_; }
    double imageHeight() const;

    /// Where the stack wants the panel; moves it there (animated when asked
    /// and animations are on). During the entrance the slide ends there instead.
    void moveTo(QPoint position, bool animated);
    QPoint laidOutPosition() const { return laidOut_; }

    /// Shows the panel transparent (and 30 px to the right unless
    /// `reduceMotion`) and brings it to its laid-out place, fully opaque.
    void present(bool reduceMotion);
    /// Stops the countdown, fades (and slides) out, then hides and deletes itself.
    void dismiss(bool reduceMotion);
    bool isDismissing() const { return dismissing_; }

    /// The countdown: `remaining` before the timeout, then `onTimeout` runs.
    void setRemaining(std::chrono::milliseconds remaining) { remaining_ = remaining; }
    std::chrono::milliseconds remaining() const { return remaining_; }
    void setOnTimeout(std::function<void()> onTimeout) { onTimeout_ = std::move(onTimeout); }
    void startCountdown();
    /// True: keep what is left (at least leastAfterPause) and stop. False:
    /// start again with that, when a timeout is set and none is pending.
    void setPaused(bool paused);
    bool isCountingDown() const { return hideTimer_.isActive(); }
    int countdownInterval() const { return hideTimer_.interval(); }

Q_SIGNALS:
    void editRequested();
    void copyRequested();
    void closeRequested();

private:
    void stop(QPointer<QAbstractAnimation>& animation);

    const PreviewTiming& timing_;
    const ContinuousClock& clock_;
    PreviewContent* content_;
    QTimer hideTimer_;
    std::chrono::nanoseconds timerStarted_;
    std::chrono::milliseconds remaining_{0};
    std::function<void()> onTimeout_;
    QPoint laidOut_;
    /// Fading (and sliding) in; its slide, when there is one, ends at laidOut_.
    QPointer<QAbstractAnimation> entrance_;
    QPointer<QPropertyAnimation> entranceSlide_;
    /// Moving to a new place in the stack.
    QPointer<QAbstractAnimation> travel_;
    bool dismissing_ = false;
};

} // namespace tavrelo::app
