// The batch run: start, the event pump that brings coalesced progress to the
// rows, the end of a run, quitting during one, and revealing its outputs.

#include "Converter/ConverterModel.h"

#include "Async/ThreadInbox.h"
#include "Foundation/MainThread.h"

#include <QPointer>

#include <algorithm>
#include <coroutine>
#include <utility>

namespace tavrelo::app {

/// What the pump and its flush timer share; both run on the main thread.
struct ConverterModel::PumpState {
    QPointer<ConverterModel> model;
    std::shared_ptr<const ContinuousClock> clock;
    std::shared_ptr<Sleeper> sleeper;
    std::vector<BatchEvent> pending;
    std::chrono::nanoseconds lastFlush{};
    bool timerArmed = false;
    /// Ends the timer's sleep: the run has ended or the model is going.
    std::stop_source stop;
    /// Rung when the stream has ended and the run was finished.
    std::shared_ptr<Wakeup> ended = std::make_shared<Wakeup>();

    void flush() {
        std::vector<BatchEvent> batch;
        batch.swap(pending);
        lastFlush = clock->now();
        if (model) model->apply(batch);
    }

    /// The stream has ended: the rest goes to the model with the run's end.
    void finish() {
        stop.request_stop();
        std::vector<BatchEvent> rest;
        rest.swap(pending);
        if (model) model->finishRun(rest);
        ended->ring(true);
    }
};

namespace {

using PumpState = ConverterModel::PumpState;

/// Flushes the pending events once `flushInterval` has passed since the last
/// flush, so a lone event (a large file's start) shows without waiting for
/// another one.
QCoro::Task<void> flushTimer(std::shared_ptr<PumpState> state) {
    while (!state->pending.empty()) {
        const auto remaining = state->lastFlush + ConverterModel::flushInterval - state->clock->now();
        if (remaining > std::chrono::nanoseconds::zero()) {
            const bool slept = co_await state->sleeper->sleep(remaining, state->stop.get_token());
            if (!slept) break;
            continue;
        }
        state->flush();
    }
    state->timerArmed = false;
}

/// Resumes the coroutine from the event loop, after what is queued there.
struct NextEventLoopTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> coroutine) const { ThreadInbox::current()->resume(coroutine); }
    void await_resume() const noexcept {}
};

/// The most events the pump takes in one go: events that are already waiting
/// are taken without returning to the event loop, and thousands of them (a
/// flood of small files) would hold the main thread for tens of milliseconds.
constexpr int eventsPerTurn = 256;

/// Takes the job's events in arrival order and hands them to the model in
/// batches at most every `flushInterval`; the rest when the stream ends. Runs
/// to the end of the stream even when the model has gone, applying nothing.
QCoro::Task<void> pumpEvents(AsyncChannel<BatchEvent>::Receiver events, std::shared_ptr<PumpState> state) {
    state->lastFlush = state->clock->now();
    int taken = 0;
    while (true) {
        if (++taken % eventsPerTurn == 0) co_await NextEventLoopTurn{};
        std::optional<BatchEvent> event = co_await events.next();
        if (!event) break;
        state->pending.push_back(std::move(*event));
        if (state->clock->now() - state->lastFlush >= ConverterModel::flushInterval) {
            state->flush();
        } else if (!state->timerArmed) {
            state->timerArmed = true;
            flushTimer(state);
        }
    }
    state->finish();
}

} // namespace

std::optional<ConverterModel::JobHandle> ConverterModel::job() const {
    if (!isRunning_ || !jobCancel_) return std::nullopt;
    return JobHandle{jobCancel_};
}

void ConverterModel::start() {
    assertMainThread();
    if (!canStart()) return;
    QList<int> reset;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].status == RowStatus::pending()) continue;
        rows_[i].status = RowStatus::pending();
        reset.push_back(static_cast<int>(i));
    }
    if (!reset.isEmpty()) Q_EMIT rowStatusesChanged(reset);
    setProcessedCount(0);
    setSummary(std::nullopt);
    flushCount_ = 0;
    setIsRunning(true);

    // Copied now: later changes of the settings reach only later runs.
    BatchSettings batch{settings_.options(),
                        settings_.useOutputFolder ? BatchOutputLocation::inFolder(*outputFolderURL())
                                                  : BatchOutputLocation::besideOriginals(),
                        settings_.preserveFolderStructure};
    lastRunOutput_ = batch.output;
    // The copies made ahead (runItems_, the items of the first rows), and
    // those of any rows they do not cover yet.
    std::vector<BatchInputItem> items = std::exchange(runItems_, {});
    items.reserve(rows_.size());
    for (std::size_t i = items.size(); i < rows_.size(); ++i) items.push_back(rows_[i].item);

    BatchJob job = services_.runBatch(std::move(items), std::move(batch));
    // Copies for the next run, made while this one runs.
    scheduleRunItemsRefill();
    jobCancel_ = job.cancelAction;
    jobWait_ = job.waitAction;
    auto state = std::make_shared<PumpState>();
    state->model = this;
    state->clock = services_.clock;
    state->sleeper = services_.sleeper;
    pump_ = state;
    pumpEvents(std::move(job.events), std::move(state));
}

void ConverterModel::apply(const std::vector<BatchEvent>& events) {
    assertMainThread();
    ++flushCount_;
    int ended = 0;
    std::vector<int> changed;
    // The summary is assigned after the rows it sums up have been announced.
    std::optional<BatchSummary> summary;
    const auto setStatus = [&](const Uuid& id, RowStatus status) {
        const auto found = indexByID_.find(id);
        if (found == indexByID_.end() || found->second < 0 || std::size_t(found->second) >= rows_.size()) return;
        Row& row = rows_[std::size_t(found->second)];
        if (row.status == status) return;
        row.status = std::move(status);
        changed.push_back(found->second);
    };
    for (const BatchEvent& event : events) {
        switch (event.kind()) {
        case BatchEvent::Kind::started: setStatus(event.id(), RowStatus::converting()); break;
        case BatchEvent::Kind::finished:
            setStatus(event.id(), RowStatus::done(*event.result()));
            ++ended;
            break;
        case BatchEvent::Kind::failed:
            setStatus(event.id(), RowStatus::failed(*event.error()));
            ++ended;
            break;
        case BatchEvent::Kind::cancelled:
            setStatus(event.id(), RowStatus::cancelled());
            ++ended;
            break;
        case BatchEvent::Kind::completed: summary = event.summary(); break;
        }
    }
    if (!changed.empty()) {
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        Q_EMIT rowStatusesChanged(QList<int>(changed.begin(), changed.end()));
    }
    if (summary) setSummary(std::move(summary));
    if (ended > 0) {
        processedCount_ += ended;
        Q_EMIT processedCountChanged();
    }
}

void ConverterModel::finishRun(const std::vector<BatchEvent>& events) {
    apply(events);
    endRunHandles();
    setIsRunning(false);
}

void ConverterModel::endRunHandles() {
    jobCancel_ = nullptr;
    jobWait_ = nullptr;
    pump_.reset();
}

void ConverterModel::stopPumpTimer() {
    if (pump_) pump_->stop.request_stop();
}

QCoro::Task<void> ConverterModel::finishForQuit(std::chrono::nanoseconds limit) {
    assertMainThread();
    if (!isRunning_ || !pump_) co_return;
    const std::shared_ptr<Wakeup> ended = pump_->ended;
    const std::shared_ptr<Sleeper> sleeper = services_.sleeper;
    if (jobCancel_) jobCancel_();
    std::stop_source stopTimer;
    // The limit rings the same alarm; the first ring counts.
    [](std::shared_ptr<Wakeup> alarm, std::shared_ptr<Sleeper> s, std::chrono::nanoseconds d,
       std::stop_token stop) -> QCoro::Task<void> {
        const bool slept = co_await s->sleep(d, stop);
        if (slept) alarm->ring(false);
    }(ended, sleeper, limit, stopTimer.get_token());
    const bool finished = co_await ended->wait({});
    (void)finished;
    stopTimer.request_stop();
}

void ConverterModel::revealOutputs() {
    assertMainThread();
    if (!services_.reveal) return;
    // Where the last run wrote; before any run, where the settings point.
    std::optional<BatchOutputLocation> location = lastRunOutput_;
    if (!location && settings_.useOutputFolder && outputFolderURL())
        location = BatchOutputLocation::inFolder(*outputFolderURL());
    if (location && location->kind == BatchOutputLocation::Kind::folder) {
        services_.reveal({location->folder});
        return;
    }
    std::vector<std::string> outputs;
    for (const Row& row : rows_) {
        if (outputs.size() >= std::size_t(revealLimit)) break;
        if (row.status.kind == RowStatus::Kind::done) outputs.push_back(row.status.result->output);
    }
    if (!outputs.empty()) services_.reveal(outputs);
}

} // namespace tavrelo::app
