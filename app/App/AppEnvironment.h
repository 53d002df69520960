#pragma once
// The composition root of the application: builds every model exactly once,
// keeps it for the life of the process, wires the callbacks between them and
// runs the start-up. Main thread only.
//
// Nothing here starts an image or recognition library: libvips starts at the
// first validated capture or loaded image, Tesseract at the first
// recognition or warm-up, the converter (and its probe of the encoders) at
// its first use.

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "UI/ActivationPolicy.h"
#include "App/ActiveWindows.h"
#include "App/CaptureResponse.h"
#include "Platform/Clipboard.h"
#include "Platform/FileDialogs.h"
#include "Platform/FileManager.h"
#include "Platform/PrivateTemporaryFiles.h"
#include "Platform/ScreenshotLauncher.h"
#include "Platform/SystemSettingsPanes.h"
#include "Platform/UrlOpener.h"
#include "App/Termination.h"
#include "App/WindowRouter.h"
#include "Platform/Updates/UpdateController.h"
#include "Async/Clock.h"
#include "Async/Sleeper.h"
#include "Capture/CaptureController.h"
#include "Capture/Notifications/NotificationCenter.h"
#include "Capture/SerialTaskChain.h"
#include "Composition/CoreServices.h"
#include "CaptureMonitor/ScreenshotLocation.h"
#include "CaptureMonitor/ScreenshotSystemSettings.h"
#include "CaptureMonitor/SystemScreenshotPreferences.h"
#include "Editor/EditorModel.h"
#include "UI/ColorPanelBridge.h"
#include "Persistence/AppStorageLocations.h"
#include "Persistence/DraftStore.h"
#include "Persistence/JSONHistoryRepository.h"
#include "Platform/ScreenshotToolApplier.h"
#include "Preferences/PreferencesModel.h"
#include "System/LoginItemModel.h"
#endif

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tavrelo {
class BookmarkProvider;
class ImageProcessingEngine;
class DefaultsDomain;
class LoginItemService;
} // namespace tavrelo

namespace tavrelo::app {

class Appearance;
class CaptureNotifier;
class ConverterModel;
class DesktopSettings;
class EditorWindowController;
class FloatingPreviewController;
class RecognitionWarmUp;
class TabReloadObserver;

class AppEnvironment : public QObject {
    Q_OBJECT
public:
    struct Options {
        /// The prepared storage (see prepareStorage()).
        AppStorageLocations storage;
        /// Builds every Linux service the environment does not get below.
        CoreServices core;
        /// The standard defaults (the preferences, the checkpoint, the
        /// appearance); null: the application's domain from `core`.
        std::shared_ptr<DefaultsDomain> defaults;
        /// The screenshot tool's settings kept in Tavrelo's own store, whatever
        /// the desktop's tool; null: the detected tool's, or `core`'s store.
        std::shared_ptr<DefaultsDomain> screenshotDefaults;
        /// Null: `core`'s autostart entry.
        std::shared_ptr<LoginItemService> loginItems;
        /// Null: the desktop's notification service on the session bus.
        std::unique_ptr<NotificationCenter> notificationCenter;
        /// Null: logind and the mount table.
        std::unique_ptr<SystemEvents> systemEvents;
        /// Where the notifications' thumbnails and dragged-out files are written.
        PrivateTemporaryFiles temporaryFiles;
        /// The converter's engine; null: the native engine over the machine's codecs.
        std::shared_ptr<const ImageProcessingEngine> converterEngine;
    };

    explicit AppEnvironment(Options options, QObject* parent = nullptr);
    ~AppEnvironment() override;

    /// Once, when the event loop runs: appearance, observers, the capture
    /// callback, watching, the preference observation and the draft prune.
    void start();
    /// The launch: start(), then the editor (onboarded) or the onboarding
    /// window, so a first run begins with the setup; logs "Tavrelo launched".
    void didFinishLaunching();
    /// Another launch asked this one to come forward.
    void reopen();

    /// Stores the capture action the user picked; see CaptureActionSetter.
    QCoro::Task<bool> setCaptureAction(CaptureAction action);

    /// Shows the editor window, selecting `capture` when one is given.
    void showEditor(std::optional<Uuid> capture = std::nullopt);
    /// The editor window's controller (the window itself is made at the first show).
    EditorWindowController& editorWindow() { return *editorWindow_; }
    void openConverter();
    void openSettings();

    PreferencesModel& preferences() { return preferences_; }
    const AppStorageLocations& storage() const { return storage_; }
    DefaultsDomain& defaults() { return *defaults_; }
    const std::shared_ptr<JSONHistoryRepository>& history() const { return history_; }
    const std::shared_ptr<DraftStore>& drafts() const { return drafts_; }
    CaptureController& capture() { return *capture_; }
    EditorModel& editor() { return *editor_; }
    UpdateController& updates() { return updates_; }
    LoginItemModel& loginItem() { return loginItem_; }
    FloatingPreviewController& floatingPreview() { return *floatingPreview_; }
    CaptureNotifier& notifier() { return *notifier_; }
    DesktopSettings& desktopSettings() { return *desktop_; }
    Appearance& appearance() { return *appearance_; }
    WindowRouter& windows() { return windows_; }
    Termination& termination() { return termination_; }
    ActivationPolicy& activationPolicy() { return activationPolicy_; }
    ScreenshotLauncher& screenshotLauncher() { return screenshotLauncher_; }
    /// The desktop's screenshot tool whose settings are read and changed.
    const ScreenshotToolSetup& screenshotTool() const { return screenshotTool_; }
    /// The system's settings panes (the autostart folder for the login item).
    SystemSettingsPanes& settingsPanes() { return settingsPanes_; }
    /// The desktop's clipboard, the one every window copies to.
    Clipboard& clipboard() { return clipboard_; }
    /// The colour panel the editor's and the converter's windows share.
    ColorPanelBridge& colorPanel() { return colorPanel_; }
    /// Made at its first use (with its probe of the encoders); registers its quit step then.
    ConverterModel& converter();
    bool hasConverter() const { return converter_ != nullptr; }

    /// The screenshot tool's settings: `given`, else `standard`'s, else
    /// (no configuration folder is known) a store for this run only, which is logged.
    /// `keptInMemory`, when given, tells whether it fell back to that store.
    static SystemScreenshotPreferences
    screenshotPreferencesFrom(std::shared_ptr<DefaultsDomain> given,
                              const std::function<std::optional<SystemScreenshotPreferences>()>& standard,
                              bool* keptInMemory = nullptr);
    /// The screenshot settings last only for this run (no configuration folder).
    bool screenshotSettingsInMemory() const { return screenshotSettingsInMemory_; }

    /// The launch's draft prune, for tests: resolves when it has run or was skipped.
    QCoro::Task<void> whenLaunchTasksIdle();

private:
    /// The onboarding window, centred on the screen; finishing it closes it
    /// for good and shows the editor.
    QWidget* makeOnboardingWindow();
    void handleCapture(const PipelineEvent::Captured& captured);
    /// A task of the environment's own, counted so the quit waits for it.
    void track(QCoro::Task<void> task);
    static QCoro::Task<void> finishTracked(std::shared_ptr<PendingTasks> pending, QCoro::Task<void> task);

    std::shared_ptr<DefaultsDomain> defaults_;
    PreferencesModel preferences_;
    AppStorageLocations storage_;
    CoreServices core_;
    std::shared_ptr<JSONHistoryRepository> history_;
    std::shared_ptr<DraftStore> drafts_;
    std::shared_ptr<const BookmarkProvider> bookmarks_;
    bool screenshotSettingsInMemory_ = false; ///< set while the screenshot store is made
    /// The desktop's screenshot tool (none when the screenshot defaults were given).
    ScreenshotToolSetup screenshotTool_;
    /// The tool's settings, or Tavrelo's own store when no tool is known.
    std::shared_ptr<ScreenshotPreferencesStoring> screenshotStore_;
    ScreenshotLocationResolver resolver_;
    ScreenshotSystemSettings systemSettings_;
    std::shared_ptr<ScreenshotToolApplier> applier_;
    std::unique_ptr<SystemEvents> systemEvents_;
    QtFileDialogs dialogs_;
    DesktopUrlOpener opener_;
    SystemSettingsPanes settingsPanes_;
    std::unique_ptr<FileManager> fileManager_;
    BootClock clock_;
    TimerSleeper sleeper_;
    SystemClipboard clipboard_;
    CoreEditorRecognition recognition_;
    ColorPanelBridge colorPanel_;
    std::unique_ptr<CaptureController> capture_;
    std::unique_ptr<EditorModel> editor_;
    /// Before the editor model goes, so it never reads a model being destroyed.
    std::unique_ptr<RecognitionWarmUp> recognitionWarmUp_;
    UpdateController updates_;
    LoginItemModel loginItem_;
    std::unique_ptr<DesktopSettings> desktop_;
    std::unique_ptr<Appearance> appearance_;
    PrivateTemporaryFiles temporaryFiles_;
    std::unique_ptr<NotificationCenter> notificationCenter_;
    std::unique_ptr<FloatingPreviewController> floatingPreview_;
    std::unique_ptr<CaptureNotifier> notifier_;
    std::shared_ptr<const ImageProcessingEngine> converterEngine_;
    /// Before the window router, so the converter window goes first.
    std::unique_ptr<ConverterModel> converter_;
    ScreenshotLauncher screenshotLauncher_;
    CaptureActionSetter captureActions_;
    std::unique_ptr<TabReloadObserver> tabReloads_;
    WindowRouter windows_;
    ActiveWindows activeWindows_;
    Termination termination_;
    ActivationPolicy activationPolicy_;
    // After the editor model and the appearance, so the window goes first.
    std::unique_ptr<EditorWindowController> editorWindow_;
    std::shared_ptr<PendingTasks> tasks_ = std::make_shared<PendingTasks>();
    bool started_ = false;
};

} // namespace tavrelo::app
