#pragma once
// The one object through which the application drives capture monitoring, and
// the one the views observe. It is made of two parts with headers of their own:
// CaptureWatching, the watcher's lifecycle (which folder, the ordered start and
// stop of the pipeline, the status, the pipeline's events, the checkpoint), and
// ScreenshotSetup (the screenshot settings, the folders, the test capture).
// Their background work is counted and its sleeps cut at each wake by one
// CaptureTasks. The controller forwards to them and re-emits their signals.
//
// Main thread only. Sleeps (retry, heartbeat, test timeout) run to a deadline
// on the continuous clock and are interrupted at every wake, so a suspend does
// not stretch them. shutdown() must be awaited before the event loop ends.

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Capture/CaptureServices.h"
#include "Capture/CaptureTasks.h"
#include "Capture/CaptureWatching.h"
#include "Capture/ScreenshotSetup.h"
#endif

#include <QObject>

#include <memory>

namespace tavrelo::app {

class CaptureController : public QObject {
    Q_OBJECT
public:
    using Timing = CaptureTiming;
    using Services = CaptureServices;
    using IntakeFactory = CaptureServices::IntakeFactory;
    /// A capture, catch-up or live, with the original's file as the pipeline found it.
    using CaptureCallback = CaptureWatching::CaptureCallback;

    CaptureController(PreferencesModel& preferences, std::shared_ptr<HistoryRepository> history,
                      const ScreenshotLocationResolver& resolver, ScreenshotSystemSettings& systemSettings,
                      Services services, QObject* parent = nullptr);
    ~CaptureController() override;

    /// Called on every accepted capture, on the main thread.
    CaptureCallback onCapture;

    CaptureWatching& watching() { return watching_; }
    ScreenshotSetup& setup() { return setup_; }

    // ---- watching (observed state) ----
    const WatcherStatus& status() const { return watching_.status(); }
    const std::optional<RoutingWarning>& lastWarning() const { return watching_.lastWarning(); }
    const TestCaptureState& testCapture() const { return setup_.testCapture(); }
    const std::optional<std::string>& activeFolder() const { return watching_.activeFolder(); }
    /// The views' "Retry" clears it before applying the preferences again.
    void setActiveFolder(std::optional<std::string> folder) { watching_.setActiveFolder(std::move(folder)); }

    /// Begins observing the preferences and the system events, then applies the preferences.
    void start() { watching_.start(); }
    void applyPreferences() { watching_.applyPreferences(); }
    void handleWake() { watching_.handleWake(); }
    void retryIfUnavailable() { watching_.retryIfUnavailable(); }
    /// Stops watching and ends every task of the controller; await before the event loop ends.
    QCoro::Task<void> shutdown();
    /// What the pipeline asks before routing a capture (any thread).
    CaptureRoutingSettings routingSettings() const { return watching_.routingSettings(); }

    // ---- checkpoint ----
    void saveCheckpoint(const std::string& folder) { watching_.saveCheckpoint(folder); }
    std::optional<Date> checkpoint(const std::string& folder) const { return watching_.checkpoint(folder); }
    /// At quit: only while watching.
    void saveCheckpoint() { watching_.saveCheckpoint(); }

    // ---- screenshot settings and folders ----
    const ScreenshotLocation& systemLocation() const { return setup_.systemLocation(); }
    void setSystemLocation(ScreenshotLocation location) { setup_.setSystemLocation(std::move(location)); }
    bool showsFloatingThumbnail() const { return setup_.showsFloatingThumbnail(); }
    /// The description of the last failed write of the screenshot settings;
    /// cleared by the next successful one.
    const std::optional<std::string>& lastSettingsWriteError() const { return setup_.lastSettingsWriteError(); }
    bool setupConfirmed() const { return watching_.setupConfirmed(); }
    /// Reads the settings into systemLocation and showsFloatingThumbnail; writes nothing.
    void refreshSystemState() { setup_.refreshSystemState(); }
    bool systemSavesToWatchedFolder() const { return setup_.systemSavesToWatchedFolder(); }
    std::string dedicatedFolder() const { return setup_.dedicatedFolder(); }
    const ScreenshotFolderAdvisor& folderAdvisor() const { return setup_.folderAdvisor(); }
    const ScreenshotSystemSettings& systemSettings() const { return setup_.systemSettings(); }
    std::string recommendedFolder() const { return setup_.recommendedFolder(); }
    void setShowsFloatingThumbnail(bool shows) { setup_.setShowsFloatingThumbnail(shows); }
    /// See ScreenshotSetup::adoptFolder.
    Expected<void, std::error_code> adoptFolder(const std::string& folder, bool configureScreenshotSettings,
                                                bool instantEditor) {
        return setup_.adoptFolder(folder, configureScreenshotSettings, instantEditor);
    }
    void restoreSystemSettings() { setup_.restoreSystemSettings(); }
    void saveSystemScreenshotsToWatchedFolder() { setup_.saveSystemScreenshotsToWatchedFolder(); }
    void useSystemFolder() { setup_.useSystemFolder(); }
    QCoro::Task<void> chooseSourceFolder() { return setup_.chooseSourceFolder(); }
    QCoro::Task<void> chooseDestinationFolder() { return setup_.chooseDestinationFolder(); }
    /// A permission problem here is a file permission: shows the watched folder.
    void openFilesAndFoldersPrivacySettings() { setup_.openFilesAndFoldersPrivacySettings(); }

    // ---- test capture ----
    void beginTestCapture() { setup_.beginTestCapture(); }
    void setTestCapture(TestCaptureState state) { setup_.setTestCapture(std::move(state)); }

Q_SIGNALS:
    void statusChanged();
    void lastWarningChanged();
    void testCaptureChanged();
    void systemLocationChanged();
    void showsFloatingThumbnailChanged();
    void lastSettingsWriteErrorChanged();

private:
    // In this order: the parts refer to the services and the tasks, the set-up to the watcher.
    const Services services_;
    CaptureTasks tasks_;
    CaptureWatching watching_;
    ScreenshotSetup setup_;
};

} // namespace tavrelo::app
