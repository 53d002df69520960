#pragma once
// The screenshot set-up around the watcher: the system's screenshot settings
// (backed up before the first change, read back after each), the choice of the
// watched and destination folders, and the test capture (watch the source
// folder for a while, even with watching switched off, and report the first
// live capture). Part of CaptureController, which the views observe.
//
// Main thread only.

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Capture/CaptureServices.h"
#include "Capture/CaptureTasks.h"
#include "Capture/TestCaptureState.h"

#include "CaptureMonitor/ScreenshotFolderAdvisor.h"
#include "CaptureMonitor/ScreenshotLocation.h"
#include "CaptureMonitor/ScreenshotSystemSettings.h"
#include "Models/CaptureRecord.h"
#include "Preferences/PreferencesModel.h"
#endif

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>
#include <system_error>

namespace tavrelo::app {

class CaptureWatching;

class ScreenshotSetup : public QObject {
    Q_OBJECT
public:
    ScreenshotSetup(PreferencesModel& preferences, const ScreenshotLocationResolver& resolver,
                    ScreenshotSystemSettings& systemSettings, const CaptureServices& services,
                    CaptureWatching& watching, CaptureTasks& tasks);
    ~ScreenshotSetup() override { testTimeout_.cancel(); }

    // ---- screenshot settings and folders ----
    const ScreenshotLocation& systemLocation() const { return systemLocation_; }
    void setSystemLocation(ScreenshotLocation location);
    bool showsFloatingThumbnail() const { return showsFloatingThumbnail_; }
    /// The description of the last failed write of the screenshot settings;
    /// cleared by the next successful one.
    const std::optional<std::string>& lastSettingsWriteError() const { return lastSettingsWriteError_; }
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
    const TestCaptureState& testCapture() const { return testCapture_; }
    void beginTestCapture();
    void setTestCapture(TestCaptureState state);
    /// A live capture arrived: completes a waiting test.
    void liveCaptureArrived(const CaptureRecord& record);
    /// At shutdown: the test's timeout ends.
    void cancelTestTimeout() { testTimeout_.cancel(); }

Q_SIGNALS:
    void testCaptureChanged();
    void systemLocationChanged();
    void showsFloatingThumbnailChanged();
    void lastSettingsWriteErrorChanged();

private:
    enum class Remembered { cannotChange, storedBefore, storedNow };
    /// Remembers the backup before the first change; cannotChange (nothing may
    /// change) when it could not be kept; storedNow when this call stored it.
    Remembered rememberSystemSettings();
    /// Drops the backup that the same operation stored when its write failed.
    void forgetBackupAfterFailedWrite(Remembered remembered, bool written);
    /// Logs a failed write, keeps its description, refreshes; a success clears the description.
    void settingsWritten(const Expected<void, DefaultsWriteError>& result, const char* what);
    void setLastSettingsWriteError(std::optional<std::string> error);
    static QCoro::Task<void> chooseFolder(QPointer<ScreenshotSetup> self,
                                          std::optional<StoredFileReference> AppPreferences::*field, QString message,
                                          std::optional<std::string> start);
    void storeFolderPreference(std::optional<StoredFileReference> AppPreferences::*field, const std::string& folder);

    PreferencesModel& preferences_;
    const ScreenshotLocationResolver& resolver_;
    ScreenshotSystemSettings& systemSettings_;
    const CaptureServices& services_;
    CaptureWatching& watching_;
    CaptureTasks& tasks_;
    ScreenshotFolderAdvisor folderAdvisor_;

    ScreenshotLocation systemLocation_;
    bool showsFloatingThumbnail_ = true;
    std::optional<std::string> lastSettingsWriteError_;
    TestCaptureState testCapture_;
    CaptureTasks::Handle testTimeout_;
};

} // namespace tavrelo::app
