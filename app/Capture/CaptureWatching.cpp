// The watcher's lifecycle: which folder, the ordered start and stop of the
// pipeline, the pipeline's events, the retry of a vanished folder, wake and mount.

#include "Capture/CaptureWatching.h"

#include "Capture/SystemEvents.h"
#include "Platform/Clipboard.h"
#include "Foundation/Overloaded.h"
#include "CaptureMonitor/ScreenshotLocation.h"
#include "Foundation/Paths.h"
#include "Logging/Log.h"
#include "Persistence/FileReferences.h"

#include <QTimer>

namespace tavrelo::app {

CaptureWatching::CaptureWatching(PreferencesModel& preferences, std::shared_ptr<HistoryRepository> history,
                                 const CaptureServices& services, CaptureTasks& tasks)
    : preferences_(preferences), history_(std::move(history)), services_(services), tasks_(tasks),
      checkpoint_(services_.defaults), routing_(std::make_shared<RoutingSnapshot>(services_.bookmarks)) {
    CaptureIntakeService::IsKnown isKnown = knownFileCheck(history_);
    std::shared_ptr<CaptureIntake> intake = services_.makeIntake(std::move(isKnown));
    // The routing callback holds the snapshot, not the watcher, so the pipeline can still call it
    // after the watcher is destroyed.
    pipeline_ = makeActor<CapturePipeline>(
        std::move(intake), services_.fileRouting, history_, [routing = routing_] { return routingFrom(routing); },
        services_.bookmarks);
    renewRoutingSnapshot();
    connect(&preferences_, &PreferencesModel::preferencesChanged, this, [this] {
        renewRoutingSnapshot();
        // Before start() a change only refreshes the snapshot; the folder is chosen when start()
        // applies the preferences.
        if (started_) observePreferences();
    });
}

CaptureWatching::~CaptureWatching() {
    {
        // From here on a routing question gets default settings instead of the last known ones.
        std::lock_guard lock(routing_->mutex);
        routing_->alive = false;
    }
    // Every task holds the watcher weakly: interrupted, it finds it gone and ends.
    for (CaptureTasks::Handle* handle : {&events_, &retry_, &heartbeat_}) handle->cancel();
}

// ---- routing settings, asked on the pipeline's thread ----

void CaptureWatching::renewRoutingSnapshot() {
    const AppPreferences& p = preferences_.preferences();
    // Both fields change under one lock, so the pipeline never pairs a new handling with an old
    // destination.
    std::lock_guard lock(routing_->mutex);
    routing_->handling = p.originalHandling;
    routing_->destination = p.destinationFolder;
}

CaptureRoutingSettings CaptureWatching::settingsOf(const RoutingSnapshot& snapshot) {
    CaptureRoutingSettings settings;
    std::optional<StoredFileReference> destination;
    {
        // Only the copy happens under the lock. Resolving the reference may take a while, and
        // holding the mutex through it would block the main thread in renewRoutingSnapshot().
        std::lock_guard lock(snapshot.mutex);
        if (!snapshot.alive) return settings;
        settings.handling = snapshot.handling;
        destination = snapshot.destination;
    }
    if (destination) {
        const auto resolved = FileReferences::resolve(*destination, *snapshot.bookmarks);
        // A destination that no longer resolves falls back to its stored URL rather than being
        // dropped.
        settings.destination = resolved ? resolved->url : destination->url();
    }
    return settings;
}

CaptureRoutingSettings CaptureWatching::routingSettings() const { return settingsOf(*routing_); }

QCoro::Task<CaptureRoutingSettings> CaptureWatching::routingFrom(std::shared_ptr<RoutingSnapshot> snapshot) {
    const CaptureRoutingSettings settings = settingsOf(*snapshot);
    co_return settings;
}

// ---- deciding what to watch ----

void CaptureWatching::start() {
    // A second call would connect the system signals twice and handle each wake and mount twice.
    if (started_) return;
    started_ = true;
    connect(&services_.systemEvents, &SystemEvents::didWake, this, &CaptureWatching::handleWake);
    connect(&services_.systemEvents, &SystemEvents::didMount, this, &CaptureWatching::retryIfUnavailable);
    applyPreferences();
}

void CaptureWatching::observePreferences() {
    // Several changes in one turn of the event loop lead to a single applyPreferences(). The flag
    // is cleared before that call, so a change made during it, such as the refreshed reference in
    // resolveFolder(), can arm another pass. started_ is checked again because stop() may run
    // before the timer fires.
    if (applyArmed_) return;
    applyArmed_ = true;
    QTimer::singleShot(0, this, [this] {
        applyArmed_ = false;
        if (started_) applyPreferences();
    });
}

void CaptureWatching::applyPreferences() {
    const AppPreferences p = preferences_.preferences();
    // Each half has its own override: with onboarding unfinished and watching switched off, a
    // confirmed setup plus a waiting test still gives (false || true) && (false || true), so the
    // folder is watched.
    const bool allowed = (p.hasCompletedOnboarding || setupConfirmed_) && (p.watchingEnabled || watchingForTest_);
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
    // Unrelated preference changes end here without restarting the pipeline. It also holds after a
    // failed start, which leaves the folder active, so whoever wants another attempt must reset
    // activeFolder_ first.
    if (activeFolder_ == folder) return;
    startWatching(folder);
}

std::string CaptureWatching::resolveFolder(const StoredFileReference& reference) {
    const auto resolution = FileReferences::resolve(reference, *services_.bookmarks);
    if (!resolution) return reference.url();
    // A refreshed reference is written back so the next resolve starts from it; the comparison
    // avoids a preferences update when nothing changed.
    if (resolution->updatedReference && *resolution->updatedReference != reference) {
        const StoredFileReference updated = *resolution->updatedReference;
        preferences_.update([&](AppPreferences& p) { p.sourceFolder = updated; });
    }
    return resolution->url;
}

void CaptureWatching::startWatching(const std::string& folder) {
    // Must come first: it saves the checkpoint while activeFolder_ and status_ still describe the
    // previous folder, and queues that folder's stop ahead of the new start.
    stopWatching();
    activeFolder_ = folder;
    setStatus(WatcherStatus::starting(folder));
    chain_.enqueue([self = QPointer(this), folder] { return startOperation(self, folder); });
}

QCoro::Task<void> CaptureWatching::startOperation(QPointer<CaptureWatching> self, std::string folder) {
    // When folder B replaces A before A's operation gets its turn, A's operation ends here without
    // touching the pipeline.
    if (!self || self->activeFolder_ != folder) co_return;
    const std::optional<Date> since = self->checkpoint(folder);
    // An own share keeps the pipeline alive across the await, during which the watcher may be
    // destroyed.
    const std::shared_ptr<CapturePipeline> pipeline = self->pipeline_;
    auto started = co_await pipeline->start(folder, since);
    // Superseded by a later request: change nothing (a dropped stream ends by itself).
    if (!self || self->activeFolder_ != folder) co_return;
    if (!started) {
        // A denied permission is not retried on a timer, unlike the other errors, which are
        // treated as a folder that may come back.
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
    self->tasks_.track(consumeEvents(self, std::move(*started), folder, stop));
}

void CaptureWatching::stopWatching() {
    // The checkpoint is saved only from the watching state, so a folder whose start failed or is
    // still running does not get its checkpoint moved forward.
    if (activeFolder_ && status_.is(WatcherStatus::Kind::watching)) saveCheckpoint(*activeFolder_);
    heartbeat_.cancel();
    events_.cancel();
    retry_.cancel();
    // With no active folder there is no stop to queue, but the three handles above are cancelled
    // regardless, since a retry can be pending without one.
    if (!activeFolder_) return;
    activeFolder_.reset();
    chain_.enqueue([pipeline = pipeline_] { return pipeline->stop(); });
}

// ---- the pipeline's events ----

QCoro::Task<void> CaptureWatching::consumeEvents(QPointer<CaptureWatching> self, CapturePipeline::Events events,
                                                   std::string folder, std::stop_token stop) {
    while (auto event = co_await events.next(stop)) {
        // The watcher is checked for each event because it can disappear while the loop waits for
        // the next one.
        if (self) self->handle(*event, folder);
    }
}

void CaptureWatching::handle(const PipelineEvent& event, const std::string& folder) {
    std::visit(Overloaded{
                   [](const PipelineEvent::Rejected&) {},
                   [&](const PipelineEvent::FolderUnavailable&) {
                       // stopWatching() cancels retry_, so the new retry has to be scheduled after
                       // it. It also clears activeFolder_, which is why the folder is passed along
                       // by value of the event loop's own copy.
                       stopWatching();
                       setStatus(WatcherStatus::folderUnavailable(folder));
                       scheduleRetry(folder);
                   },
                   [&](const PipelineEvent::PermissionDenied&) { setStatus(WatcherStatus::permissionDenied(folder)); },
                   [&](const PipelineEvent::Captured& captured) {
                       // Catch-up captures are only reported: they move no checkpoint, change no
                       // warning and leave the clipboard alone.
                       if (captured.isCatchUp) {
                           if (onCapture) onCapture(captured);
                           return;
                       }
                       handleLiveCapture(captured, folder);
                   },
               },
               event.value());
}

void CaptureWatching::handleLiveCapture(const PipelineEvent::Captured& captured, const std::string& folder) {
    saveCheckpoint(folder);
    setLastWarning(captured.warning);
    // The pipeline found the original when it made the record: copied from there.
    if (preferences_.preferences().copyOriginalToClipboard && captured.originalFile) {
        // A failed copy is logged, and the capture is still reported below.
        if (!services_.clipboard.copyImageFile(QString::fromStdString(*captured.originalFile)))
            qCCritical(Log::capture(), "Could not copy capture to clipboard");
    }
    if (onCapture) onCapture(captured);
}

// ---- coming back: retry, wake, mount ----

void CaptureWatching::scheduleRetry(const std::string& folder) {
    // Renewing ends any earlier retry loop, so at most one is live. The first check comes after
    // one full interval, 5 s by default.
    const std::stop_token stop = retry_.renew();
    tasks_.repeatEvery(services_.timing.retry, stop, [self = QPointer(this), folder] {
        if (!self) return false;
        // A file of that name does not count.
        if (!defaultDirectoryExists(folder)) return true;
        // After a failed start the folder is still the active one, and applyPreferences() would
        // return early without this reset. The loop ends either way: another failed start
        // schedules its own retry.
        self->activeFolder_.reset();
        self->applyPreferences();
        return false;
    });
}

void CaptureWatching::handleWake() {
    // Comes first so that retry and heartbeat loops measure their deadlines again, whatever the
    // status.
    tasks_.interruptSleeps();
    if (status_.is(WatcherStatus::Kind::watching)) {
        // A running pipeline is kept and asked to look again. The rescan is counted by tasks_
        // rather than queued on chain_, so CaptureWatching::whenIdle() does not wait for it.
        tasks_.track(pipeline_->rescan());
        return;
    }
    retryIfUnavailable();
}

void CaptureWatching::retryIfUnavailable() {
    // A wake or mount can bring back a missing folder, but leaves the off, no-folder and
    // permission-denied states as they are.
    if (!status_.is(WatcherStatus::Kind::folderUnavailable)) return;
    activeFolder_.reset();
    applyPreferences();
}

void CaptureWatching::stop() {
    // Cleared first, so an applyPreferences() already armed on the timer does nothing. The
    // preferences connection stays and keeps the routing snapshot current.
    started_ = false;
    disconnect(&services_.systemEvents, nullptr, this, nullptr);
    stopWatching();
}

QCoro::Task<void> CaptureWatching::whenIdle() { return chain_.whenIdle(); }

// ---- observed state ----

void CaptureWatching::setStatus(WatcherStatus status) {
    // Setting an equal status emits nothing, so repeated calls to applyPreferences() do not make
    // the views refresh.
    if (status == status_) return;
    status_ = std::move(status);
    Q_EMIT statusChanged();
}

void CaptureWatching::setLastWarning(std::optional<RoutingWarning> warning) {
    if (warning == lastWarning_) return;
    lastWarning_ = warning;
    Q_EMIT lastWarningChanged();
}

} // namespace tavrelo::app
