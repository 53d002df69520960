// The screenshot settings (backup once, refresh after each change) and the
// choice of the watched and destination folders.
//
// Here the screenshot settings are Tavrelo's own store: writing them can fail
// (a read-only or full home folder). A failed write is logged, its description
// kept for the Screenshots page, and the observed copies are read back from
// what is stored, so the views never show a value that was not kept.

#include "Capture/ScreenshotSetup.h"

#include "Capture/CaptureWatching.h"

#include "Platform/FileDialogs.h"
#include "Platform/FileManager.h"
#include "Foundation/Paths.h"
#include "Logging/Log.h"
#include "Persistence/FileReferences.h"
#include "UI/Wording.h"

#include <filesystem>

namespace tavrelo::app {

// The later initialisers read resolver_, services_ and systemSettings_, so those members must stay
// declared before folderAdvisor_, systemLocation_ and showsFloatingThumbnail_. The two observed
// copies start with what is stored now, so the first refresh signals only what has changed since.
ScreenshotSetup::ScreenshotSetup(PreferencesModel& preferences, const ScreenshotLocationResolver& resolver,
                                 ScreenshotSystemSettings& systemSettings, const CaptureServices& services,
                                 CaptureWatching& watching, CaptureTasks& tasks)
    : preferences_(preferences), resolver_(resolver), systemSettings_(systemSettings), services_(services),
      watching_(watching), tasks_(tasks), folderAdvisor_(services_.folders), systemLocation_(resolver_.resolve()),
      showsFloatingThumbnail_(systemSettings_.showsFloatingThumbnail()) {}

void ScreenshotSetup::setSystemLocation(ScreenshotLocation location) {
    // An unchanged location sends no signal, so refreshSystemState() can be called after every
    // operation without disturbing the views.
    if (location == systemLocation_) return;
    systemLocation_ = std::move(location);
    Q_EMIT systemLocationChanged();
}

// Reads the location and the thumbnail setting afresh and signals each one separately. The early
// return below concerns only the thumbnail setting; the location has been dealt with by then.
void ScreenshotSetup::refreshSystemState() {
    setSystemLocation(resolver_.resolve());
    const bool shows = systemSettings_.showsFloatingThumbnail();
    if (shows == showsFloatingThumbnail_) return;
    showsFloatingThumbnail_ = shows;
    Q_EMIT showsFloatingThumbnailChanged();
}

// std::nullopt clears the error. The same description twice in a row sends one signal, so a
// repeated failure does not announce itself again.
void ScreenshotSetup::setLastSettingsWriteError(std::optional<std::string> error) {
    if (error == lastSettingsWriteError_) return;
    lastSettingsWriteError_ = std::move(error);
    Q_EMIT lastSettingsWriteErrorChanged();
}

// Last step of an operation that wrote settings: `what` completes the log sentence "Could not
// ...", a success clears the error of an earlier failure, and the refresh runs in both cases,
// since after a failure the stored values may differ from those asked for.
void ScreenshotSetup::settingsWritten(const Expected<void, DefaultsWriteError>& result, const char* what) {
    if (result) {
        setLastSettingsWriteError(std::nullopt);
    } else {
        const std::string description = result.error().message();
        qCCritical(Log::app(), "Could not %s: %s", what, description.c_str());
        setLastSettingsWriteError(description);
    }
    refreshSystemState();
}

// Must run before any write to the system settings, and the caller must write nothing on
// cannotChange. The first change takes the backup and gives storedNow; later ones find it and give
// storedBefore, so it keeps holding the values from before the first change. Taking it again would
// replace the user's values with ones already changed here.
ScreenshotSetup::Remembered ScreenshotSetup::rememberSystemSettings() {
    bool storedNow = false;
    if (!preferences_.preferences().systemScreenshotBackup) {
        const ScreenshotSettingsBackup backup = systemSettings_.backup();
        preferences_.update([&](AppPreferences& p) { p.systemScreenshotBackup = backup; });
        storedNow = true;
    } else if (preferences_.lastSaveError()) {
        // The record holds a backup whose save failed earlier: store it before any change.
        preferences_.persist();
    }
    // Covers both branches above: a new backup that could not be saved and an older one whose
    // second save failed too.
    if (const std::optional<std::string> error = preferences_.lastSaveError()) {
        // Its only copy would be gone at the next launch: change nothing.
        qCCritical(Log::app(), "Screenshot settings left unchanged, their backup was not stored: %s", error->c_str());
        // Nothing changes, so the record keeps no backup that would claim a
        // change (the restore row); one stored by an earlier change stays.
        if (storedNow) preferences_.update([](AppPreferences& p) { p.systemScreenshotBackup.reset(); });
        setLastSettingsWriteError(*error);
        refreshSystemState();
        return Remembered::cannotChange;
    }
    return storedNow ? Remembered::storedNow : Remembered::storedBefore;
}

// `remembered` is the result of rememberSystemSettings() from before the write. Only storedNow
// with a failed write drops the backup; storedBefore with a failed write keeps it, and so does a
// successful write.
void ScreenshotSetup::forgetBackupAfterFailedWrite(Remembered remembered, bool written) {
    // A backup taken for a change that never happened would claim a change,
    // and one read from an unreadable store would erase the user's values at
    // a restore. One stored by an earlier operation stays.
    if (written || remembered != Remembered::storedNow) return;
    preferences_.update([](AppPreferences& p) { p.systemScreenshotBackup.reset(); });
}

bool ScreenshotSetup::systemSavesToWatchedFolder() const {
    // A target that creates no file puts nothing in a folder, so the paths need no comparison.
    if (!systemLocation_.target.createsFile()) return false;
    const auto& source = preferences_.preferences().sourceFolder;
    if (!source) return false;
    // Both sides are standardized and have their symlinks resolved, so a watched folder reached
    // through a link to the system's folder counts as the same one.
    return paths::resolvingSymlinks(paths::standardizedPath(systemLocation_.folder)) ==
           paths::resolvingSymlinks(paths::standardizedPath(source->url()));
}

std::string ScreenshotSetup::dedicatedFolder() const {
    return folderAdvisor_.suggestedFolder(Wording::text("Screenshots").toStdString());
}

// Offers the system's present folder unless the advisor calls it generic; then a dedicated folder
// is suggested instead. Nothing is created or stored here.
std::string ScreenshotSetup::recommendedFolder() const {
    if (folderAdvisor_.isGeneric(systemLocation_.folder)) return dedicatedFolder();
    return paths::standardizedPath(systemLocation_.folder);
}

void ScreenshotSetup::setShowsFloatingThumbnail(bool shows) {
    const Remembered remembered = rememberSystemSettings();
    // rememberSystemSettings() has already recorded the error and refreshed the state, so there is
    // nothing left to report.
    if (remembered == Remembered::cannotChange) return;
    const auto written = systemSettings_.setShowsFloatingThumbnail(shows);
    forgetBackupAfterFailedWrite(remembered, bool(written));
    // Applied after a failed write as well, and before settingsWritten() reads the state back.
    services_.applier.applyChangedSettings();
    settingsWritten(written, "change the floating thumbnail setting");
    if (written) qCInfo(Log::app(), "Floating thumbnail set to %d by the user", shows ? 1 : 0);
}

// Makes `folder` the watched one and, when asked, configures the screenshot settings to match. The
// returned error concerns only the creation of the folder. A failed settings write still returns
// success and is reported through lastSettingsWriteError_, with the folder preference already
// stored.
Expected<void, std::error_code> ScreenshotSetup::adoptFolder(const std::string& folder,
                                                               bool configureScreenshotSettings, bool instantEditor) {
    if (configureScreenshotSettings) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // Returns before the setup is confirmed or a preference stored, so a folder that cannot be
        // created leaves both as they were. A folder that already exists is no error.
        if (error) return unexpected(error);
    }
    watching_.confirmSetup();
    storeFolderPreference(&AppPreferences::sourceFolder, folder);
    if (configureScreenshotSettings) {
        const std::vector<SystemSettingChange> rows = systemSettings_.plannedChanges(folder, instantEditor);
        const bool changes = std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.isChange; });
        // cannotChange also serves here for "nothing to change": without a row marked as a change,
        // no backup is taken and apply() is skipped, so the record does not claim a change that
        // never took place.
        const Remembered remembered = changes ? rememberSystemSettings() : Remembered::cannotChange;
        if (remembered != Remembered::cannotChange) {
            const auto applied = systemSettings_.apply(folder, instantEditor);
            forgetBackupAfterFailedWrite(remembered, bool(applied));
            // Only the error of apply() matters to settingsWritten(), so its result is rewrapped
            // as one without a value.
            settingsWritten(applied ? Expected<void, DefaultsWriteError>()
                                    : Expected<void, DefaultsWriteError>(unexpected(applied.error())),
                            "configure the screenshot settings");
        }
        services_.applier.applyChangedSettings();
        qCInfo(Log::app(), "Screenshot settings configured by the user");
    }
    // Needed for the paths that never reach settingsWritten(), such as adopting a folder without
    // configuring anything. After a refresh that has already run, it signals only what differs.
    refreshSystemState();
    return {};
}

// Does nothing without a backup. rememberSystemSettings() is not called, because the values about
// to be overwritten are not the ones to keep. After a success the backup is gone, so the next
// change takes a new one.
void ScreenshotSetup::restoreSystemSettings() {
    const std::optional<ScreenshotSettingsBackup> backup = preferences_.preferences().systemScreenshotBackup;
    if (!backup) return;
    const auto restored = systemSettings_.restore(*backup);
    services_.applier.applyChangedSettings();
    if (restored) {
        // Dropped only now: a failed restore keeps it for another try.
        preferences_.update([](AppPreferences& p) { p.systemScreenshotBackup.reset(); });
        qCInfo(Log::app(), "Screenshot settings restored by the user");
    }
    settingsWritten(restored, "restore the screenshot settings");
}

void ScreenshotSetup::saveSystemScreenshotsToWatchedFolder() {
    // A copy, not a reference: rememberSystemSettings() may update the preferences before the
    // folder is used below.
    const auto source = preferences_.preferences().sourceFolder;
    if (!source) return;
    const Remembered remembered = rememberSystemSettings();
    // A missing source folder has returned earlier, before any backup could be taken for a change
    // with no target.
    if (remembered == Remembered::cannotChange) return;
    const auto saved = systemSettings_.saveScreenshots(source->url());
    forgetBackupAfterFailedWrite(remembered, bool(saved));
    services_.applier.applyChangedSettings();
    settingsWritten(saved, "set the screenshot location");
    if (saved) qCInfo(Log::app(), "Screenshot location set to the watched folder by the user");
}

// The reverse of saveSystemScreenshotsToWatchedFolder(): the watched folder follows the system's
// location and no system setting is written. The refresh comes first so that the folder stored is
// the current one, not the copy from the last refresh.
void ScreenshotSetup::useSystemFolder() {
    refreshSystemState();
    storeFolderPreference(&AppPreferences::sourceFolder, systemLocation_.folder);
}

// `field` selects which folder preference is replaced, sourceFolder or destinationFolder, so both
// share one way of making the reference. The reference is built before the update, which then only
// assigns it.
void ScreenshotSetup::storeFolderPreference(std::optional<StoredFileReference> AppPreferences::*field,
                                              const std::string& folder) {
    const StoredFileReference reference = FileReferences::make(folder, *services_.bookmarks);
    preferences_.update([&](AppPreferences& p) { p.*field = reference; });
}

// Not a coroutine itself: it passes on the task of chooseFolder(), so the reference to the stored
// preference is used only before the return. The dialog starts in the stored folder, or in the
// system's when none is stored.
QCoro::Task<void> ScreenshotSetup::chooseSourceFolder() {
    const auto& stored = preferences_.preferences().sourceFolder;
    return chooseFolder(QPointer(this), &AppPreferences::sourceFolder,
                        Wording::text("Choose the folder where macOS saves your screenshots."),
                        stored ? stored->url() : systemLocation_.folder);
}

QCoro::Task<void> ScreenshotSetup::chooseDestinationFolder() {
    const auto& stored = preferences_.preferences().destinationFolder;
    // Unlike the source folder, a destination that was never chosen has no fallback, so the dialog
    // gets no starting folder.
    return chooseFolder(QPointer(this), &AppPreferences::destinationFolder,
                        Wording::text("Choose the folder where Tavrelo copies or moves new screenshots."),
                        stored ? std::optional(stored->url()) : std::nullopt);
}

// Works through `self` instead of `this`, because the object may be destroyed while the dialog is
// open. The parameters are taken by value, so the message and the starting folder live in the
// coroutine across the suspension.
QCoro::Task<void> ScreenshotSetup::chooseFolder(QPointer<ScreenshotSetup> self,
                                                  std::optional<StoredFileReference> AppPreferences::*field,
                                                  QString message, std::optional<std::string> start) {
    if (!self) co_return;
    FileDialogs& dialogs = self->services_.dialogs;
    const std::optional<std::string> chosen = co_await dialogs.chooseFolder(message, start, nullptr);
    // `self` is tested again after the wait, before it is used. A cancelled dialog leaves the
    // stored preference as it was.
    if (!chosen || !self) co_return;
    self->storeFolderPreference(field, *chosen);
}

// Hands the watched folder to the file manager, or the system's screenshot folder while none has
// been chosen.
void ScreenshotSetup::openFilesAndFoldersPrivacySettings() {
    const auto& source = preferences_.preferences().sourceFolder;
    services_.fileManager.reveal(QString::fromStdString(source ? source->url() : systemLocation_.folder));
}

} // namespace tavrelo::app
