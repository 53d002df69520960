#pragma once
// Every way out of the application ends here: "Quit Tavrelo", SIGTERM,
// SIGINT, SIGHUP, the session's logout and, as the last resort, the event
// loop's aboutToQuit.
//
// The termination steps come first, synchronously and in order: the watch
// checkpoint, then every pending draft written. Running them a second time
// does nothing. A full quit then raises its stop token (decodes and other
// long work on pool threads end at it), arms the process deadline, runs the
// asynchronous quit steps (the capture controller's shutdown, the converter's
// cancel-and-wait, ...) together, bounded by `quitLimit` less
// `exitAllowance`, closes every window and quits the event loop, so no
// coroutine frame is left suspended once the loop has ended. The process has
// ended by `quitLimit` after the quit began, whatever still runs (see
// QuitDeadline): the drafts and the checkpoint are on disk by then.

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace tavrelo {
class Interrupts;
}

namespace tavrelo::app {

class Termination : public QObject {
    Q_OBJECT
public:
    /// From the quit's start to the process's end.
    static constexpr std::chrono::milliseconds quitLimit{2000};
    /// What the end of the loop and the destructors get after the quit steps.
    static constexpr std::chrono::milliseconds exitAllowance{500};

    struct Steps {
        std::function<void()> saveCheckpoint;
        std::function<void()> flushDrafts;
    };
    using QuitStep = std::function<QCoro::Task<void>()>;

    explicit Termination(QObject* parent = nullptr);

    void setSteps(Steps steps) { steps_ = std::move(steps); }
    /// An asynchronous step of the quit, started after the termination steps.
    void addQuitStep(QuitStep step) { quitSteps_.push_back(std::move(step)); }
    /// Replaces quitting the event loop (tests).
    void setQuitLoop(std::function<void()> quitLoop) { quitLoop_ = std::move(quitLoop); }
    /// The quit steps' limit (tests); the process deadline follows it, `exitAllowance` later.
    void setLimit(std::chrono::milliseconds limit) { limit_ = limit; }
    /// Called once, when the quit begins, with the time by which the process
    /// must have ended (main() arms a QuitDeadline with it).
    void setProcessDeadline(std::function<void(std::chrono::milliseconds)> arm) { armDeadline_ = std::move(arm); }
    /// Raised when the quit begins, after the termination steps: work that
    /// cannot be awaited (a decode on a pool thread) ends at it.
    std::stop_token stopToken() const { return stop_.get_token(); }

    /// The termination steps, once per process run.
    void runSteps();
    /// Whether the termination steps have run.
    bool stepsRan() const { return stepsRan_; }
    /// The termination steps, then the quit steps, then the windows closed and
    /// the loop quit. A second call does nothing.
    void quit();
    bool isQuitting() const { return quitting_; }
    /// Starts listening to `interrupts`: each signal it delivers (SIGINT,
    /// SIGTERM, SIGHUP) is logged and quits.
    void quitOnSignals(Interrupts& interrupts);

Q_SIGNALS:
    /// The quit steps have ended (or their time ran out); the loop quits next.
    void finished();

private:
    struct Progress {
        int pending = 0;
        bool finished = false;
    };
    static QCoro::Task<void> runQuitStep(QPointer<Termination> self, std::shared_ptr<Progress> progress,
                                         QuitStep step);
    void finish(const std::shared_ptr<Progress>& progress);

    Steps steps_;
    std::vector<QuitStep> quitSteps_;
    std::function<void()> quitLoop_;
    std::function<void(std::chrono::milliseconds)> armDeadline_;
    std::stop_source stop_;
    std::chrono::milliseconds limit_ = quitLimit - exitAllowance;
    bool stepsRan_ = false;
    bool quitting_ = false;
};

} // namespace tavrelo::app
