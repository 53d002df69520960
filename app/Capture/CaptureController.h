#pragma once
// The one object through which the application drives capture monitoring: it
// decides from the preferences whether and which folder is watched, starts and
// stops the capture pipeline strictly in the order asked, keeps the status the
// views show, answers every pipeline event, keeps the watch checkpoint, and
// owns the rules around the screenshot settings and the test capture.
//
// Main thread only. Calls into the pipeline go through one SerialTaskChain, so
// a stop queued after a start runs after that start returned; work started for
// a folder that is no longer the active one changes nothing. Sleeps (retry,
// heartbeat, test timeout) run to a deadline on the continuous clock and are
// interrupted at every wake, so a suspend does not stretch them. shutdown()
// must be awaited before the event loop ends.

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Capture/SerialTaskChain.h"
#include "Capture/SystemEvents.h"
#include "Capture/TestCaptureState.h"
#include "Capture/WatchCheckpoint.h"
#include "Capture/WatcherStatus.h"

#include "Async/Clock.h"
#include "Async/Sleeper.h"
#include "CaptureMonitor/CaptureIntake.h"
#include "CaptureMonitor/CapturePipeline.h"
#include "CaptureMonitor/ScreenshotFolderAdvisor.h"
#include "CaptureMonitor/ScreenshotLocation.h"
#include "CaptureMonitor/ScreenshotSystemSettings.h"
#include "CaptureMonitor/UserFolders.h"
#include "Models/CaptureRecord.h"
#include "Persistence/BookmarkProvider.h"
#include "Platform/ScreenshotToolApplier.h"
#include "Preferences/PreferencesModel.h"
#endif

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

namespace tavrelo::app {

class FileDialogs;
class FileManager;

class CaptureController : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::nanoseconds retry = std::chrono::seconds(5);
        std::chrono::nanoseconds heartbeat = std::chrono::seconds(30);
        std::chrono::nanoseconds testTimeout = std::chrono::seconds(90);
    };
    using IntakeFactory = std::function<std::shared_ptr<CaptureIntake>(CaptureIntakeService::IsKnown)>;
    using CopyImageFile = std::function<bool(const QString& path)>;
    using CaptureCallback = std::function<void(const CaptureRecord&, bool isCatchUp)>;

    /// What the controller takes from the platform; the environment fills it.
    struct Services {
        DefaultsDomain& defaults; ///< the application's domain, for the checkpoint
        UserFolders folders;
        ScreenshotToolApplier& applier;
        SystemEvents& systemEvents;
        FileDialogs& dialogs;
        FileManager& fileManager;
        const ContinuousClock& clock;
        Sleeper& sleeper;
        /// Every file reference the controller and its pipeline make or resolve.
        std::shared_ptr<const BookmarkProvider> bookmarks;
        /// The folder intake; the environment's is CoreServices::makeIntake.
        IntakeFactory makeIntake;
        /// How the pipeline copies and moves new screenshots; the
        /// environment's is CoreServices::fileRouting().
        FileRoutingService fileRouting;
        /// Empty: the system clipboard.
        CopyImageFile copyImageFile = {};
        Timing timing = {};
        std::function<Date()> now = [] { return Date::now(); };
    };

    CaptureController(PreferencesModel& preferences, std::shared_ptr<HistoryRepository> history,
                      const ScreenshotLocationResolver& resolver, ScreenshotSystemSettings& systemSettings,
                      Services services, QObject* parent = nullptr);
    ~CaptureController() override;

    /// Called on every accepted capture, on the main thread.
    CaptureCallback onCapture;

    // ---- watching (observed state) ----
    const WatcherStatus& status() const { return status_; }
    const std::optional<RoutingWarning>& lastWarning() const { return lastWarning_; }
    const TestCaptureState& testCapture() const { return testCapture_; }
    const std::optional<std::string>& activeFolder() const { return activeFolder_; }
    /// The views' "Retry" clears it before applying the preferences again.
    void setActiveFolder(std::optional<std::string> folder) { activeFolder_ = std::move(folder); }

    /// Begins observing the preferences and the system events, then applies the preferences.
    void start();
    void applyPreferences();
    void handleWake();
    void retryIfUnavailable();
    /// Stops watching and ends every task of the controller; await before the event loop ends.
    QCoro::Task<void> shutdown();
    /// What the pipeline asks before routing a capture (any thread).
    CaptureRoutingSettings routingSettings() const;

    // ---- checkpoint ----
    void saveCheckpoint(const std::string& folder);
    std::optional<Date> checkpoint(const std::string& folder) const;
    /// At quit: only while watching.
    void saveCheckpoint();

    // ---- screenshot settings and folders ----
    const ScreenshotLocation& systemLocation() const { return systemLocation_; }
    void setSystemLocation(ScreenshotLocation location);
    bool showsFloatingThumbnail() const { return showsFloatingThumbnail_; }
    /// The description of the last failed write of the screenshot settings;
    /// cleared by the next successful one.
    const std::optional<std::string>& lastSettingsWriteError() const { return lastSettingsWriteError_; }
    bool setupConfirmed() const { return setupConfirmed_; }
    /// Reads the settings into systemLocation and showsFloatingThumbnail; writes nothing.
    void refreshSystemState();
    bool systemSavesToWatchedFolder() const;
    std::string dedicatedFolder() const;
    const ScreenshotFolderAdvisor& folderAdvisor() const { return folderAdvisor_; }
    const ScreenshotSystemSettings& systemSettings() const { return systemSettings_; }
    std::string recommendedFolder() const;
    void setShowsFloatingThumbnail(bool shows);
    /// Takes `folder` as the watched folder; with `configureScreenshotSettings`
    /// creates it first (its error is returned before anything changed) and
    /// points the screenshot settings at it.
    Expected<void, std::error_code> adoptFolder(const std::string& folder, bool configureScreenshotSettings,
                                                bool instantEditor);
    void restoreSystemSettings();
    void saveSystemScreenshotsToWatchedFolder();
    void useSystemFolder();
    QCoro::Task<void> chooseSourceFolder();
    QCoro::Task<void> chooseDestinationFolder();
    /// A permission problem here is a file permission: shows the watched folder.
    void openFilesAndFoldersPrivacySettings();

    // ---- test capture ----
    void beginTestCapture();
    void setTestCapture(TestCaptureState state);

Q_SIGNALS:
    void statusChanged();
    void lastWarningChanged();
    void testCaptureChanged();
    void systemLocationChanged();
    void showsFloatingThumbnailChanged();
    void lastSettingsWriteErrorChanged();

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
    /// A task that can be cancelled and that shutdown() waits for.
    struct TaskHandle {
        std::optional<std::stop_source> stop;
        void cancel() {
            if (stop) stop->request_stop();
            stop.reset();
        }
        std::stop_token renew() {
            cancel();
            stop.emplace();
            return stop->get_token();
        }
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
    /// Counts a started task until it ends, for shutdown().
    void track(QCoro::Task<void> task);
    static QCoro::Task<void> finishTracked(std::shared_ptr<PendingTasks> pending, QCoro::Task<void> task);
    void completeTestCapture(const CaptureRecord& record);

    static QCoro::Task<void> startOperation(QPointer<CaptureController> self, std::string folder);
    static QCoro::Task<void> consumeEvents(QPointer<CaptureController> self, CapturePipeline::Events events,
                                           std::string folder, std::stop_token stop);
    /// Sleeps `interval` at a time and runs `step` after each sleep, until
    /// `step` says to stop, the task is cancelled or the controller is gone.
    static QCoro::Task<void> repeatEvery(QPointer<CaptureController> self, std::chrono::nanoseconds Timing::*interval,
                                         std::stop_token stop, std::function<bool(CaptureController&)> step);
    /// Sleeps until `interval` has passed on the continuous clock, starting
    /// again after each wake; false when `stop` was requested or the controller went.
    static QCoro::Task<bool> sleepFor(QPointer<CaptureController> self, std::chrono::nanoseconds interval,
                                      std::stop_token stop);

    enum class Remembered { cannotChange, storedBefore, storedNow };
    /// Remembers the backup before the first change; cannotChange (nothing may
    /// change) when it could not be kept; storedNow when this call stored it.
    Remembered rememberSystemSettings();
    /// Drops the backup that the same operation stored when its write failed.
    void forgetBackupAfterFailedWrite(Remembered remembered, bool written);
    /// Logs a failed write, keeps its description, refreshes; a success clears the description.
    void settingsWritten(const Expected<void, DefaultsWriteError>& result, const char* what);
    void setLastSettingsWriteError(std::optional<std::string> error);
    static QCoro::Task<void> chooseFolder(QPointer<CaptureController> self,
                                          std::optional<StoredFileReference> AppPreferences::*field, QString message,
                                          std::optional<std::string> start);
    void storeFolderPreference(std::optional<StoredFileReference> AppPreferences::*field, const std::string& folder);

    void setStatus(WatcherStatus status);
    void setLastWarning(std::optional<RoutingWarning> warning);

    PreferencesModel& preferences_;
    std::shared_ptr<HistoryRepository> history_;
    const ScreenshotLocationResolver& resolver_;
    ScreenshotSystemSettings& systemSettings_;
    Services services_;
    ScreenshotFolderAdvisor folderAdvisor_;
    WatchCheckpoint checkpoint_;
    std::shared_ptr<RoutingSnapshot> routing_;
    std::shared_ptr<CapturePipeline> pipeline_;

    WatcherStatus status_;
    ScreenshotLocation systemLocation_;
    bool showsFloatingThumbnail_ = true;
    std::optional<RoutingWarning> lastWarning_;
    TestCaptureState testCapture_;
    std::optional<std::string> lastSettingsWriteError_;
    bool setupConfirmed_ = false;
    std::optional<std::string> activeFolder_;
    bool started_ = false;
    bool applyArmed_ = false;

    SerialTaskChain chain_;
    std::shared_ptr<PendingTasks> tasks_ = std::make_shared<PendingTasks>();
    TaskHandle events_;
    TaskHandle retry_;
    TaskHandle heartbeat_;
    TaskHandle testTimeout_;
    std::stop_source wake_; ///< renewed at each wake, interrupting every sleep
};

} // namespace tavrelo::app
