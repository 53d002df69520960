/*
 * Takes the program from a request to quit to the end of its event loop. quit() runs the
 * synchronous steps, then starts the quit steps side by side. They share one Progress, and
 * whichever comes first, the last step's end or the time limit, gets through finish(); the other
 * finds the flag set and returns. The flags and the counter are plain variables, so calls and step
 * completions belong on this object's thread.
 */
#include "App/Termination.h"

#include "Async/Interrupts.h"
#include "Logging/Log.h"

#include <QApplication>
#include <QTimer>

namespace tavrelo::app {

Termination::Termination(QObject* parent) : QObject(parent), quitLoop_([] { QCoreApplication::quit(); }) {}

void Termination::runSteps() {
    if (stepsRan_) return;
    // Set before the steps run, so a step that leads back here returns at once.
    stepsRan_ = true;
    // The checkpoint first: it names the last moment watched, which the drafts do not depend on.
    if (steps_.saveCheckpoint) steps_.saveCheckpoint();
    if (steps_.flushDrafts) steps_.flushDrafts();
}

void Termination::quit() {
    if (quitting_) return;
    quitting_ = true;
    runSteps();
    stop_.request_stop();
    // With the defaults this is 1500 + 500 = 2000 ms, the whole quitLimit.
    if (armDeadline_) armDeadline_(limit_ + exitAllowance);
    auto progress = std::make_shared<Progress>();
    // The full count is set before the first step starts: a step that finishes without suspending
    // counts down inside the loop below, and must not reach zero while others wait to start.
    progress->pending = static_cast<int>(quitSteps_.size());
    QTimer::singleShot(limit_, this, [this, progress] {
        if (progress->finished) return;
        qCWarning(Log::app(), "Quit steps still running after %lld ms; quitting anyway",
                  static_cast<long long>(limit_.count()));
        finish(progress);
    });
    if (quitSteps_.empty()) {
        // Still in a later turn: the caller (a menu's click) returns first.
        QTimer::singleShot(0, this, [this, progress] { finish(progress); });
        return;
    }
    for (const auto& step : quitSteps_) runQuitStep(this, progress, step);
}

void Termination::quitOnSignals(Interrupts& interrupts) {
    interrupts.listen([self = QPointer<Termination>(this)](int signal) {
        qCInfo(Log::app(), "Signal %d received; quitting", signal);
        if (self) self->quit();
    });
}

QCoro::Task<void> Termination::runQuitStep(QPointer<Termination> self, std::shared_ptr<Progress> progress,
                                           QuitStep step) {
    co_await step();
    if (--progress->pending == 0 && self) self->finish(progress);
}

void Termination::finish(const std::shared_ptr<Progress>& progress) {
    if (progress->finished) return;
    progress->finished = true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::closeAllWindows();
    Q_EMIT finished();
    quitLoop_();
}

} // namespace tavrelo::app
