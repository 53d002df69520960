#pragma once
// The watcher's lifecycle: decides from the preferences whether and which
// folder is watched, starts and stops the capture pipeline strictly in the
// order asked, keeps the status the views show, answers every pipeline event,
// keeps the watch checkpoint and comes back after a lost folder, a wake or a
// mount. Part of CaptureController, which the views observe.
//
// Main thread only. Calls into the pipeline go through one SerialTaskChain, so
// a stop queued after a start runs after that start returned; work started for
// a folder that is no longer the active one changes nothing.

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Capture/CaptureServices.h"
#include "Capture/CaptureTasks.h"
#include "Capture/SerialTaskChain.h"
#include "Capture/WatchCheckpoint.h"
#include "Capture/WatcherStatus.h"

#include "CaptureMonitor/CapturePipeline.h"
#include "Models/CaptureRecord.h"
#include "Preferences/PreferencesModel.h"
#endif

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace tavrelo::app {

class CaptureWatching : public QObject {
    Q_OBJECT
public:
    /// Every accepted capture, catch-up or live, on the main thread.
    using CaptureCallback = std::function<void(const PipelineEvent::Captured&)>;

    CaptureWatching(PreferencesModel& preferences, std::shared_ptr<HistoryRepository> history,
                    const CaptureServices& services, CaptureTasks& tasks);
    ~CaptureWatching() override;

    CaptureCallback onCapture;

    const WatcherStatus& status() const { return status_; }
    const std::optional<RoutingWarning>& lastWarning() const { return lastWarning_; }
    const std::optional<std::string>& activeFolder() const { return activeFolder_; }
    /// The views' "Retry" clears it before applying the preferences again.
    void setActiveFolder(std::optional<std::string> folder) { activeFolder_ = std::move(folder); }

    /// Watching is allowed before onboarding completed once the user confirmed a folder.
    void confirmSetup() { setupConfirmed_ = true; }
    bool setupConfirmed() const { return setupConfirmed_; }
    /// While a test capture waits, the folder is watched even with watching
    /// switched off. Takes effect at the next applyPreferences().
    void setWatchingForTest(bool watching) { watchingForTest_ = watching; }

    /// Begins observing the preferences and the system events, then applies the preferences.
    void start();
    void applyPreferences();
    void handleWake();
    void retryIfUnavailable();
    /// Stops watching and observing; the pipeline's queued calls still run (whenIdle()).
    void stop();
    /// Finishes when every queued call into the pipeline has finished.
    QCoro::Task<void> whenIdle();
    /// What the pipeline asks before routing a capture (any thread).
    CaptureRoutingSettings routingSettings() const;

    // ---- checkpoint ----
    void saveCheckpoint(const std::string& folder);
    std::optional<Date> checkpoint(const std::string& folder) const;
    /// At quit: only while watching.
    void saveCheckpoint();

Q_SIGNALS:
    void statusChanged();
    void lastWarningChanged();

private:
    /// The routing settings as the pipeline's thread reads them.
    struct RoutingSnapshot {
        explicit RoutingSnapshot(std::shared_ptr<const BookmarkProvider> b) : bookmarks(std::move(b)) {}
        const std::shared_ptr<const BookmarkProvider> bookmarks;
        mutable std::mutex mutex;
        bool alive = true;
        OriginalHandling handling = OriginalHandling::keepInPlace;
        std::optional<StoredFileReference> destination;
    };

    static CaptureRoutingSettings settingsOf(const RoutingSnapshot& snapshot);
    static QCoro::Task<CaptureRoutingSettings> routingFrom(std::shared_ptr<RoutingSnapshot> snapshot);
    void renewRoutingSnapshot();
    void observePreferences();
    std::string resolveFolder(const StoredFileReference& reference);
    void startWatching(const std::string& folder);
    void stopWatching();
    void handle(const PipelineEvent& event, const std::string& folder);
    void handleLiveCapture(const PipelineEvent::Captured& captured, const std::string& folder);
    void scheduleRetry(const std::string& folder);
    void startHeartbeat(const std::string& folder);

    static QCoro::Task<void> startOperation(QPointer<CaptureWatching> self, std::string folder);
    static QCoro::Task<void> consumeEvents(QPointer<CaptureWatching> self, CapturePipeline::Events events,
                                           std::string folder, std::stop_token stop);

    void setStatus(WatcherStatus status);
    void setLastWarning(std::optional<RoutingWarning> warning);

    PreferencesModel& preferences_;
    std::shared_ptr<HistoryRepository> history_;
    const CaptureServices& services_;
    CaptureTasks& tasks_;
    WatchCheckpoint checkpoint_;
    std::shared_ptr<RoutingSnapshot> routing_;
    std::shared_ptr<CapturePipeline> pipeline_;

    WatcherStatus status_;
    std::optional<RoutingWarning> lastWarning_;
    std::optional<std::string> activeFolder_;
    bool setupConfirmed_ = false;
    bool watchingForTest_ = false;
    bool started_ = false;
    bool applyArmed_ = false;

    SerialTaskChain chain_;
    CaptureTasks::Handle events_;
    CaptureTasks::Handle retry_;
    CaptureTasks::Handle heartbeat_;
};

} // namespace tavrelo::app
