// Watching: which folder, the ordered start and stop of the pipeline, the
// pipeline's events, the retry of a vanished folder, wake and mount.

#include "Capture/CaptureController.h"

#include "Platform/Clipboard.h"
#include "Foundation/Overloaded.h"
#include "Foundation/Paths.h"
#include "Logging/Log.h"
#include "Persistence/FileReferences.h"

#include <QTimer>

namespace tavrelo::app {

CaptureController::CaptureController(PreferencesModel& preferences, std::shared_ptr<HistoryRepository> history,
                                     const ScreenshotLocationResolver& resolver,
                                     ScreenshotSystemSettings& systemSettings, Services services, QObject* parent)
    : QObject(parent), preferences_(preferences), history_(std::move(history)), resolver_(resolver),
      systemSettings_(systemSettings), services_(std::move(services)), folderAdvisor_(services_.folders),
      checkpoint_(services_.defaults), routing_(std::make_shared<RoutingSnapshot>(services_.bookmarks)),
      systemLocation_(resolver_.resolve()),
      showsFloatingThumbnail_(systemSettings_.showsFloatingThumbnail()) {
    // Filled in once here, so handleLiveCapture() can call it without checking for an empty
    // function.
    if (!services_.copyImageFile) services_.copyImageFile = [](const QString& path) { return SystemClipboard().copyImageFile(path); };
    CaptureIntakeService::IsKnown isKnown = knownFileCheck(history_);
    std::shared_ptr<CaptureIntake> intake = services_.makeIntake(std::move(isKnown));
    // The pipeline gets the shared routing snapshot and not the controller, so a question from its
    // own thread stays valid after the controller is gone.
    pipeline_ = makeActor<CapturePipeline>(
        std::move(intake), services_.fileRouting, history_, [routing = routing_] { return routingFrom(routing); },
        services_.bookmarks);
    renewRoutingSnapshot();
    connect(&preferences_, &PreferencesModel::preferencesChanged, this, [this] {
        // The snapshot follows a change at once, started or not, while the choice of folder is put
        // off to a later turn.
        renewRoutingSnapshot();
        if (started_) observePreferences();
    });
}

CaptureController::~CaptureController() {
    {
        // Taking the lock waits for a reader that is just copying the snapshot. Later readers see
        // alive as false and get default settings.
        std::lock_guard lock(routing_->mutex);
        routing_->alive = false;
    }
    // Every task holds the controller weakly: interrupted, it finds it gone and ends.
    for (TaskHandle* handle : {&events_, &retry_, &heartbeat_, &testTimeout_}) handle->cancel();
    wake_.request_stop();
}

// The task is counted before it runs on, and finishTracked() holds the counter by shared pointer,
// so the entry is closed even if the controller has gone meanwhile. shutdown() relies on this
// count.
void CaptureController::track(QCoro::Task<void> task) {
    tasks_->begin();
    finishTracked(tasks_, std::move(task));
}

QCoro::Task<void> CaptureController::finishTracked(std::shared_ptr<PendingTasks> pending, QCoro::Task<void> task) {
    co_await std::move(task);
    pending->end();
}

// ---- routing settings, asked on the pipeline's thread ----

void CaptureController::renewRoutingSnapshot() {
    const AppPreferences& p = preferences_.preferences();
    std::lock_guard lock(routing_->mutex);
    routing_->handling = p.originalHandling;
    routing_->destination = p.destinationFolder;
}

// Copies the fields under the lock and resolves the destination after releasing it, so a slow
// lookup does not hold up the main thread in renewRoutingSnapshot(). If the reference does not
// resolve, its stored URL is used.
CaptureRoutingSettings CaptureController::settingsOf(const RoutingSnapshot& snapshot) {
    CaptureRoutingSettings settings;
    std::optional<StoredFileReference> destination;
    {
        std::lock_guard lock(snapshot.mutex);
        if (!snapshot.alive) return settings;
        settings.handling = snapshot.handling;
        destination = snapshot.destination;
    }
    if (destination) {
        const auto resolved = FileReferences::resolve(*destination, *snapshot.bookmarks);
        settings.destination = resolved ? resolved->url : destination->url();
    }
    return settings;
}

CaptureRoutingSettings CaptureController::routingSettings() const { return settingsOf(*routing_); }

QCoro::Task<CaptureRoutingSettings> CaptureController::routingFrom(std::shared_ptr<RoutingSnapshot> snapshot) {
    const CaptureRoutingSettings settings = settingsOf(*snapshot);
    co_return settings;
}

// ---- deciding what to watch ----

void CaptureController::start() {
    if (started_) return;
    started_ = true;
    connect(&services_.systemEvents, &SystemEvents::didWake, this, &CaptureController::handleWake);
    connect(&services_.systemEvents, &SystemEvents::didMount, this, &CaptureController::retryIfUnavailable);
    applyPreferences();
}

// Gathers several changes into one application: three changes in one turn arm one timer, and
// applyPreferences() runs once. Because it runs in a later turn, a preference update made by
// resolveFolder() does not call back into the application in progress.
void CaptureController::observePreferences() {
    if (applyArmed_) return;
    applyArmed_ = true;
    QTimer::singleShot(0, this, [this] {
        applyArmed_ = false;
        // Asked again, as shutdown() may have come between the arming and this turn.
        if (started_) applyPreferences();
    });
}

void CaptureController::applyPreferences() {
    // A copy, because resolveFolder() may update the preferences while this one is still being
    // read.
    const AppPreferences p = preferences_.preferences();
    // A waiting test counts as watching switched on. With onboarding completed and watchingEnabled
    // false, a waiting test gives true && (false || true), so the folder is watched; once the test
    // ends, the next application gives false and stops it.
    const bool allowed = (p.hasCompletedOnboarding || setupConfirmed_) &&
                         (p.watchingEnabled || testCapture_.is(TestCaptureState::Kind::waiting));
    if (!allowed) {
        stopWatching();
        setStatus(WatcherStatus::off());
        return;
    }
    if (!p.sourceFolder) {
        stopWatching();
        setStatus(WatcherStatus::noFolder());
        return;
    }
    const std::string folder = resolveFolder(*p.sourceFolder);
    // An unrelated preference change therefore does not restart the pipeline. To force a new start
    // for the same folder, activeFolder_ must be cleared first, as the retry paths do. After a
    // permission failure it stays set, so applying again does nothing by itself.
    if (activeFolder_ == folder) return;
    startWatching(folder);
}

std::string CaptureController::resolveFolder(const StoredFileReference& reference) {
    const auto resolution = FileReferences::resolve(reference, *services_.bookmarks);
    if (!resolution) return reference.url();
    // Stores a renewed reference only when it differs, which avoids a needless preference write at
    // each application.
    if (resolution->updatedReference && *resolution->updatedReference != reference) {
        const StoredFileReference updated = *resolution->updatedReference;
        preferences_.update([&](AppPreferences& p) { p.sourceFolder = updated; });
    }
    return resolution->url;
}

void CaptureController::startWatching(const std::string& folder) {
    // Queues the old folder's stop before the new folder's start is queued below. It also has to
    // precede the new activeFolder_, which it would otherwise clear.
    stopWatching();
    activeFolder_ = folder;
    setStatus(WatcherStatus::starting(folder));
    chain_.enqueue([self = QPointer(this), folder] { return startOperation(self, folder); });
}

QCoro::Task<void> CaptureController::startOperation(QPointer<CaptureController> self, std::string folder) {
    // A request can be outdated before its turn comes: if A and then B were asked for, A's
    // operation finds B in activeFolder_ and ends without starting the pipeline.
    if (!self || self->activeFolder_ != folder) co_return;
    const std::optional<Date> since = self->checkpoint(folder);
    // A local owner keeps the pipeline alive across the await, even if the controller is destroyed
    // during it.
    const std::shared_ptr<CapturePipeline> pipeline = self->pipeline_;
    auto started = co_await pipeline->start(folder, since);
    // Superseded by a later request: change nothing (a dropped stream ends by itself).
    if (!self || self->activeFolder_ != folder) co_return;
    if (!started) {
        // A permission failure is not retried on a timer; other failures are, since the folder may
        // come back.
        if (started.error() == DirectoryScanError::permissionDenied) {
            self->setStatus(WatcherStatus::permissionDenied(folder));
            co_return;
        }
        self->setStatus(WatcherStatus::folderUnavailable(folder));
        self->scheduleRetry(folder);
        co_return;
    }
    self->setStatus(WatcherStatus::watching(folder));
    self->startHeartbeat(folder);
    const std::stop_token stop = self->events_.renew();
    // Tracked as a task of its own and not awaited here: the stream lasts as long as the watching,
    // and waiting for it would keep this queued operation from ending.
    self->track(consumeEvents(self, std::move(*started), folder, stop));
}

void CaptureController::stopWatching() {
    // Reads status_ as it was during the watching, so callers must call stopWatching() before they
    // set a new status, or the checkpoint is not saved.
    if (activeFolder_ && status_.is(WatcherStatus::Kind::watching)) saveCheckpoint(*activeFolder_);
    heartbeat_.cancel();
    events_.cancel();
    retry_.cancel();
    if (!activeFolder_) return;
    activeFolder_.reset();
    // Captures the pipeline itself, so the queued stop does not depend on the controller.
    chain_.enqueue([pipeline = pipeline_] { return pipeline->stop(); });
}

// ---- the pipeline's events ----

QCoro::Task<void> CaptureController::consumeEvents(QPointer<CaptureController> self, CapturePipeline::Events events,
                                                   std::string folder, std::stop_token stop) {
    while (auto event = co_await events.next(stop)) {
        // The controller may have gone while the loop waited for the event.
        if (self) self->handle(*event, folder);
    }
}

void CaptureController::handle(const PipelineEvent& event, const std::string& folder) {
    std::visit(Overloaded{
                   [](const PipelineEvent::Rejected&) {},
                   [&](const PipelineEvent::FolderUnavailable&) {
                       // The order matters: stopWatching() saves the checkpoint while the status
                       // is still watching, and it cancels retry_, so the retry is scheduled last.
                       stopWatching();
                       setStatus(WatcherStatus::folderUnavailable(folder));
                       scheduleRetry(folder);
                   },
                   [&](const PipelineEvent::PermissionDenied&) { setStatus(WatcherStatus::permissionDenied(folder)); },
                   [&](const PipelineEvent::Captured& captured) {
                       // Catch-up captures go to the callback alone; they leave the checkpoint,
                       // the warning, the clipboard and a waiting test untouched.
                       if (captured.isCatchUp) {
                           if (onCapture) onCapture(captured.record, true);
                           return;
                       }
                       handleLiveCapture(captured, folder);
                   },
               },
               event.value());
}

void CaptureController::handleLiveCapture(const PipelineEvent::Captured& captured, const std::string& folder) {
    saveCheckpoint(folder);
    setLastWarning(captured.warning);
    if (preferences_.preferences().copyOriginalToClipboard) {
        if (const auto resolved = FileReferences::resolve(captured.record.original(), *services_.bookmarks)) {
            if (!services_.copyImageFile(QString::fromStdString(resolved->url)))
                qCCritical(Log::capture(), "Could not copy capture to clipboard");
        }
    }
    // Comes before the callback, which thus finds the test already succeeded. Completing it
    // applies the preferences again and can stop the watching if only the test had kept it on.
    if (testCapture_.is(TestCaptureState::Kind::waiting)) completeTestCapture(captured.record);
    if (onCapture) onCapture(captured.record, false);
}

// ---- coming back: retry, wake, mount ----

void CaptureController::scheduleRetry(const std::string& folder) {
    const std::stop_token stop = retry_.renew();
    track(repeatEvery(QPointer(this), &Timing::retry, stop, [folder](CaptureController& self) {
        // A file of that name does not count.
        if (!defaultDirectoryExists(folder)) return true;
        // Cleared because applyPreferences() returns early for the folder it already holds.
        self.activeFolder_.reset();
        self.applyPreferences();
        return false;
    }));
}

// Sleeps first, then runs the step, and goes on while the step returns true. A folder found again
// at the third check gives true, true, false, and the task ends there. A step that returns false
// at once, like the test's timeout, makes this a single delayed call. The controller and the token
// are checked again after each sleep, as both can change during it.
QCoro::Task<void> CaptureController::repeatEvery(QPointer<CaptureController> self,
                                                 std::chrono::nanoseconds Timing::*interval, std::stop_token stop,
                                                 std::function<bool(CaptureController&)> step) {
    while (self && !stop.stop_requested()) {
        const bool slept = co_await sleepFor(self, self->services_.timing.*interval, stop);
        if (!slept || !self || stop.stop_requested()) co_return;
        if (!step(*self)) co_return;
    }
}

QCoro::Task<bool> CaptureController::sleepFor(QPointer<CaptureController> self, std::chrono::nanoseconds interval,
                                              std::stop_token stop) {
    if (!self) co_return false;
    const ContinuousClock& clock = self->services_.clock;
    Sleeper& sleeper = self->services_.sleeper;
    // A fixed deadline keeps interruptions from lengthening the wait. For an interval of 10 s
    // interrupted when the clock has moved 4 s, the next round sleeps 6 s; if it has moved 12 s,
    // left is -2 s and the sleep counts as complete.
    const std::chrono::nanoseconds deadline = clock.now() + interval;
    while (true) {
        if (!self || stop.stop_requested()) co_return false;
        const std::chrono::nanoseconds left = deadline - clock.now();
        if (left <= std::chrono::nanoseconds(0)) co_return true;
        // Cut short by a cancel or a wake: after a wake the deadline may have passed.
        std::stop_source interrupt;
        std::stop_callback onCancel(stop, [&interrupt] { interrupt.request_stop(); });
        // The wake token is fetched anew in each round because handleWake() replaces its source.
        // Both callbacks are declared after interrupt and so are destroyed before it, which keeps
        // their reference valid.
        std::stop_callback onWake(self->wake_.get_token(), [&interrupt] { interrupt.request_stop(); });
        const bool slept = co_await sleeper.sleep(left, interrupt.get_token());
        (void)slept;
    }
}

void CaptureController::handleWake() {
    wake_.request_stop();
    // A stop source cannot be reset; without a new one, later sleeps would be interrupted as soon
    // as they began.
    wake_ = std::stop_source();
    if (status_.is(WatcherStatus::Kind::watching)) {
        track(pipeline_->rescan());
        return;
    }
    retryIfUnavailable();
}

void CaptureController::retryIfUnavailable() {
    // A mount or a wake acts only on a missing folder; the states off, starting and
    // permissionDenied are left alone.
    if (!status_.is(WatcherStatus::Kind::folderUnavailable)) return;
    activeFolder_.reset();
    applyPreferences();
}

QCoro::Task<void> CaptureController::shutdown() {
    // Cleared first, with the system events disconnected next, so that neither an armed preference
    // timer nor a wake starts the watching again during the awaits.
    started_ = false;
    disconnect(&services_.systemEvents, nullptr, this, nullptr);
    stopWatching();
    testTimeout_.cancel();
    // The pipeline's stop, queued by stopWatching(), finishes here before the tasks are waited
    // for.
    co_await chain_.whenIdle();
    const std::shared_ptr<PendingTasks> tasks = tasks_;
    co_await tasks->whenIdle();
}

// ---- observed state ----

void CaptureController::setStatus(WatcherStatus status) {
    // An equal status sends no signal. A new one is stored before the signal, so a slot that reads
    // status_ gets the new value.
    if (status == status_) return;
    status_ = std::move(status);
    Q_EMIT statusChanged();
}

void CaptureController::setLastWarning(std::optional<RoutingWarning> warning) {
    if (warning == lastWarning_) return;
    lastWarning_ = warning;
    Q_EMIT lastWarningChanged();
}

} // namespace tavrelo::app
