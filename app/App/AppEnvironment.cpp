/*
 * Wires the services and models together with closures and turns captures into editor, preview or
 * notification work. The constructor only builds and connects; watching begins in start(), which
 * didFinishLaunching() runs before it opens the first window. From then on a capture comes in
 * through the controller's callback, and handleCapture() passes it to a responder that can read
 * the stored capture action. The environment's own coroutines are counted by track(), and a quit
 * step waits for that count to become idle. The onboarding, settings and converter windows come
 * from factories that the router calls.
 */
#include "App/AppEnvironment.h"

#include "App/DraftPruning.h"
#include "App/RecognitionWarmUp.h"
#include "App/TabReloadObserver.h"
#include "Async/MemoryReturn.h"
#include "Capture/Notifications/CaptureNotifier.h"
#include "Capture/Notifications/FreedesktopNotificationCenter.h"
#include "Capture/Preview/FloatingPreviewController.h"
#include "Capture/SystemEvents.h"
#include "Converter/ConverterModel.h"
#include "Converter/Views/ConverterView.h"
#include "Editor/Canvas/LiveTextAnalyzer.h"
#include "Editor/Views/EditorWindowController.h"
#include "ImageProcessing/ImageCodecCapabilities.h"
#include "ImageProcessing/NativeImageEngine.h"
#include "Logging/Log.h"
#include "Composition/CoreServices.h"
#include "CaptureMonitor/UserFolders.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Platform/XdgAutostartLoginItemService.h"
#include "UI/Appearance.h"
#include "UI/DesktopSettings.h"
#include "UI/Kit/Animations.h"
#include "Onboarding/OnboardingView.h"
#include "Settings/UpdateSettingsCard.h"
#include "Settings/SettingsView.h"
#include "App/SettingsWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QUrl>

namespace tavrelo::app {

namespace {

/// The open-in-editor closure of the preview and the notifier: does nothing once the environment is gone.
std::function<void(Uuid)> openInEditor(AppEnvironment* environment) {
    return [environment = QPointer<AppEnvironment>(environment)](Uuid id) {
        if (environment) environment->showEditor(id);
    };
}

bool copyFileToClipboard(Clipboard& clipboard, const QString& path) {
    auto* data = new QMimeData;
    // The clipboard gets the file's URL, not its pixels, so a later paste depends on the file
    // still being there.
    data->setUrls({QUrl::fromLocalFile(path)});
    clipboard.setMimeData(data);
    return true;
}

} // namespace

namespace {

std::shared_ptr<DefaultsDomain> standardDefaults(const AppEnvironment::Options& options) {
    // The fallbacks end in a store in memory, so the result is never null; the constructor
    // dereferences it for the appearance and the capture controller.
    if (options.defaults) return options.defaults;
    if (auto domain = options.core.defaultsDomain(Log::subsystem)) return domain;
    qCCritical(Log::app(), "No configuration folder; settings are kept for this run only");
    return std::make_shared<MemoryDefaultsDomain>();
}

} // namespace

SystemScreenshotPreferences
AppEnvironment::screenshotPreferencesFrom(std::shared_ptr<DefaultsDomain> given,
                                          const std::function<std::optional<SystemScreenshotPreferences>()>& standard,
                                          bool* keptInMemory) {
    // Cleared before the early returns, so the caller reads false unless the last fallback is
    // reached. The standard source is asked only when no store was given.
    if (keptInMemory) *keptInMemory = false;
    if (given) return SystemScreenshotPreferences(std::move(given));
    if (auto found = standard()) return *found;
    if (keptInMemory) *keptInMemory = true;
    qCWarning(Log::app(), "No configuration folder; screenshot settings are kept for this run only");
    return SystemScreenshotPreferences(std::make_shared<MemoryDefaultsDomain>());
}

// Members are initialised in the order the header declares them, whatever the order written here.
// So the defaults come before the preferences, and the storage and core before the history and
// drafts. The in-memory flag has to stay declared before the screenshot store: making the store
// writes the flag, and a later initialisation would reset it to false. When screenshot defaults
// are given, the tool setup holds only a folder, so the store is made from those defaults.
AppEnvironment::AppEnvironment(Options options, QObject* parent)
    : QObject(parent), defaults_(standardDefaults(options)),
      preferences_(std::make_shared<UserDefaultsPreferencesStore>(defaults_)), storage_(std::move(options.storage)),
      core_(options.core), history_(core_.makeHistory(storage_.historyIndexFile())),
      drafts_(core_.makeDrafts(storage_.draftsDirectory())), bookmarks_(core_.bookmarks()),
      screenshotTool_(options.screenshotDefaults
                          ? ScreenshotToolSetup{.defaultFolder = UserFolders::standard().desktop}
                          : options.core.screenshotTool()),
      screenshotStore_(screenshotTool_.store
                           ? screenshotTool_.store
                           : std::make_shared<SystemScreenshotPreferences>(screenshotPreferencesFrom(
                                 options.screenshotDefaults,
                                 [&core = options.core] { return core.screenshotPreferences(); },
                                 &screenshotSettingsInMemory_))),
      resolver_(*screenshotStore_, UserFolders::standard().home, screenshotTool_.defaultFolder),
      systemSettings_(*screenshotStore_, UserFolders::standard().home, screenshotTool_.defaultFolder),
      applier_(CoreServices::screenshotToolApplier(screenshotTool_)),
      systemEvents_(options.systemEvents ? std::move(options.systemEvents) : std::make_unique<LinuxSystemEvents>()),
      settingsPanes_(opener_, QString::fromStdString(XdgAutostartLoginItemService::userAutostartFolder())),
      fileManager_(std::make_unique<FileManager>(opener_)), updates_(nullptr, UpdateController::buildPublicKey()),
      loginItem_(options.loginItems ? std::move(options.loginItems) : core_.loginItems()),
      desktop_(std::make_unique<DesktopSettings>()), appearance_(std::make_unique<Appearance>(*defaults_, desktop_.get())),
      temporaryFiles_(std::move(options.temporaryFiles)),
      notificationCenter_(options.notificationCenter ? std::move(options.notificationCenter)
                                                     : std::make_unique<FreedesktopNotificationCenter>()),
      converterEngine_(std::move(options.converterEngine)),
      screenshotLauncher_(*defaults_, screenshotTool_.tool),
      captureActions_(CaptureActionSetter::Actions{
          .requestAuthorization = [this] { return notifier_->requestAuthorization(); },
          .store = [this](CaptureAction action) {
              preferences_.update([action](AppPreferences& p) { p.captureAction = action; });
          },
      }),
      windows_({
          // The window is made at the first open, and with it the model.
          .converter = [this] { return new ConverterView(converter(), colorPanel_); },
          .settings = [this] { return makeSettingsWindow(*this); },
          .onboarding = [this] { return makeOnboardingWindow(); },
      }) {
    // The members lent to the controller are declared before it in the header, so destruction in
    // reverse order ends the controller while they still exist. A service added here needs the
    // same place.
    capture_ = std::make_unique<CaptureController>(
        preferences_, history_, resolver_, systemSettings_,
        CaptureController::Services{
            .defaults = *defaults_,
            .folders = UserFolders::standard(),
            .applier = *applier_,
            .systemEvents = *systemEvents_,
            .dialogs = dialogs_,
            .fileManager = *fileManager_,
            .clock = clock_,
            .sleeper = sleeper_,
            .clipboard = clipboard_,
            .bookmarks = bookmarks_,
            // Tray idle starts no image library: the first capture pays libvips' start instead.
            .makeIntake = [core = core_](CaptureIntakeService::IsKnown isKnown) -> std::shared_ptr<CaptureIntake> {
                CaptureIntakeService::Environment environment = CoreServices::intakeEnvironment();
                environment.warmUpValidation = false;
                return std::make_shared<ServiceCaptureIntake>(
                    core.makeIntake(std::move(isKnown), std::move(environment)));
            },
            .fileRouting = CoreServices::fileRouting(),
            .now = [] { return Date::now(); },
        });
    // A decode or thumbnail still running when the quit begins ends at once.
    editor_ = std::make_unique<EditorModel>(
        history_, drafts_, preferences_,
        EditorServices{
            .sleeper = sleeper_,
            .images = EditorImageSource::real(bookmarks_, termination_.stopToken()),
            .thumbnailPool = EditorServices::makeThumbnailPool(),
            .fileDialogs = std::shared_ptr<FileDialogs>(std::shared_ptr<FileDialogs>{}, &dialogs_),
            .bookmarks = bookmarks_,
            .recognition = recognition_,
            .clipboard = clipboard_,
            .reveal = [this](const QString& path) { fileManager_->reveal(path); },
            .temporaryFiles = temporaryFiles_,
        });
    recognitionWarmUp_ = std::make_unique<RecognitionWarmUp>(*editor_, recognition_);
    editorWindow_ = std::make_unique<EditorWindowController>(
        *editor_, *defaults_, *appearance_, updates_,
        EditorViewServices{
            .liveText = std::make_shared<CoreLiveTextAnalyzer>(),
            .liveTextSleeper = sleeper_,
            .colorPanel = colorPanel_,
        },
        [this] { openSettings(); });
    floatingPreview_ = std::make_unique<FloatingPreviewController>(
        openInEditor(this), FloatingPreviewServices{
                                .thumbnail = libvipsThumbnails(termination_.stopToken()),
                                .copyToClipboard = [this](const QString& path) {
                                    return copyFileToClipboard(clipboard_, path);
                                },
                                .reducesMotion = [desktop = desktop_.get()] { return desktop->reducesMotion(); },
                                .clock = &clock_,
                            });
    // The capture action setter already has a closure that uses the notifier. It reads the member
    // only when called, so it must not run before this assignment.
    notifier_ = std::make_unique<CaptureNotifier>(openInEditor(this), *notificationCenter_,
                                                  libvipsThumbnails(termination_.stopToken()),
                                                  temporaryFiles_);

    // Both steps work synchronously: they have done their part when they return. The quit steps
    // added below return tasks and may take several turns of the event loop.
    termination_.setSteps(Termination::Steps{
        .saveCheckpoint = [this] { capture_->saveCheckpoint(); },
        .flushDrafts = [this] { editor_->flushAllDraftsImmediately(); },
    });
    termination_.addQuitStep([this] { return capture_->shutdown(); });
    // The step holds its own share of the counter, so the count it waits on lives as long as the
    // step does.
    termination_.addQuitStep([tasks = tasks_] { return tasks->whenIdle(); });
}

AppEnvironment::~AppEnvironment() = default;

QWidget* AppEnvironment::makeOnboardingWindow() {
    auto* window = new OnboardingView(
        OnboardingServices{
            .preferences = preferences_,
            .capture = *capture_,
            .updates = updates_,
            .loginItem = loginItem_,
            .panes = settingsPanes_,
            .dialogs = dialogs_,
            .appearance = *appearance_,
            .setCaptureAction = [this](CaptureAction action) { return setCaptureAction(action); },
            .updateHost = UpdateSettingsCard::updateHost(),
        },
        {});
    // Finishing closes this window for good: a later open makes a new one.
    window->setFinish([this, view = QPointer<OnboardingView>(window)] {
        // The view may be gone by the time this runs, hence the guarded pointer. Deletion is left
        // to the event loop because the call can come from inside the view's own code. The editor
        // is shown in either case.
        if (view) {
            view->close();
            view->deleteLater();
        }
        showEditor();
    });
    // Centred on the screen's available area; Linux restores no window frames.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out panels and need not start at the origin, so its centre is
        // used and not half its size. A 600 by 400 window on a 1920 by 1040 area at 0,0 has its
        // top left corner moved to 660,320.
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return window;
}

ConverterModel& AppEnvironment::converter() {
    // Model and quit step are made in the same branch, so repeated calls return the same model and
    // never register a second step. A run that never uses the converter has no such step.
    if (!converter_) {
        // The dialogs, clock and sleeper are members of this object, passed as shared pointers
        // with an empty owner. Such a pointer counts no references and never deletes its target,
        // so these members must outlive the model.
        converter_ = std::make_unique<ConverterModel>(
            ConverterModel::Services{
                .engine = converterEngine_ ? converterEngine_
                                           : std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current()),
                .fileDialogs = std::shared_ptr<FileDialogs>(std::shared_ptr<FileDialogs>{}, &dialogs_),
                .reveal =
                    [this](const std::vector<std::string>& paths) {
                        QStringList list;
                        list.reserve(qsizetype(paths.size()));
                        for (const std::string& p : paths) list << QString::fromStdString(p);
                        fileManager_->reveal(list);
                    },
                .clock = std::shared_ptr<const ContinuousClock>(std::shared_ptr<const ContinuousClock>{}, &clock_),
                .sleeper = std::shared_ptr<Sleeper>(std::shared_ptr<Sleeper>{}, &sleeper_),
            },
            defaults_);
        // The lambda is itself a coroutine, and its captured pointer lives in the closure, not in
        // the coroutine frame. The stored closure has to stay alive until the task ends. The
        // guarded pointer makes the step do nothing once the model is destroyed.
        termination_.addQuitStep([converter = QPointer<ConverterModel>(converter_.get())]() -> QCoro::Task<void> {
            if (converter) co_await converter->finishForQuit();
        });
    }
    return *converter_;
}

void AppEnvironment::start() {
    // A second pass would double the connections and start watching again. The flag is set before
    // the work, so a nested call returns at once too.
    if (started_) return;
    started_ = true;
    activationPolicy_.set(preferences_.preferences().showInDock ? ActivationPolicy::Kind::regular
                                                                : ActivationPolicy::Kind::accessory);
    appearance_->apply(Appearance::current(*defaults_));
    // The setting is inverted: reduced motion on means animations off. It is applied once here
    // because the signal below tells only of later changes.
    Animations::setEnabled(!desktop_->reducesMotion());
    connect(desktop_.get(), &DesktopSettings::reducesMotionChanged, this,
            [](bool reduce) { Animations::setEnabled(!reduce); });
    // The open-at-login state may have been changed outside the application.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) loginItem_.refresh();
    });
    editor_->setStartCapture([this] { (void)screenshotLauncher_.launch(); });
    // Set before the controller starts, so a capture reported as soon as watching begins already
    // has a receiver.
    capture_->onCapture = [self = QPointer<AppEnvironment>(this)](const PipelineEvent::Captured& captured) {
        if (self) self->handleCapture(captured);
    };
    capture_->start();
    // The observer may call back late, so the closure holds a guarded pointer and skips the reload
    // when the editor model is gone.
    tabReloads_ = std::make_unique<TabReloadObserver>(preferences_, [editor = QPointer<EditorModel>(editor_.get())]()
                                                                        -> QCoro::Task<void> {
        if (editor) co_await editor->reloadTabs();
    });
    // The history and drafts go in as parameters, not captures: a coroutine copies its parameters
    // into its frame, while captures would vanish with this temporary lambda at the first
    // suspension. Each task handed to track() in handleCapture() follows the same rule.
    track([](std::shared_ptr<JSONHistoryRepository> history, std::shared_ptr<DraftStore> drafts) -> QCoro::Task<void> {
        const bool pruned = co_await pruneDrafts(std::move(history), std::move(drafts));
        (void)pruned;
    }(history_, drafts_));
}

void AppEnvironment::didFinishLaunching() {
    // Comes before any window is opened, so the appearance and the animation setting already hold
    // when the first one is drawn.
    start();
    if (preferences_.preferences().hasCompletedOnboarding)
        showEditor();
    else
        windows_.open(AppWindow::onboarding);
    qCInfo(Log::app(), "Tavrelo launched");
}

void AppEnvironment::reopen() {
    // An ordinary window that is still visible is preferred, whichever it is, so a relaunch during
    // the setup returns to the setup. With none visible the choice is the same as at launch: until
    // onboarding is marked complete, its window opens again and not the editor.
    if (QWidget* visible = activeWindows_.lastActiveVisible()) {
        WindowRouter::bringForward(visible);
        return;
    }
    if (preferences_.preferences().hasCompletedOnboarding)
        showEditor();
    else
        windows_.open(AppWindow::onboarding);
}

QCoro::Task<bool> AppEnvironment::setCaptureAction(CaptureAction action) { return captureActions_.set(action); }

void AppEnvironment::showEditor(std::optional<Uuid> capture) {
    editorWindow_->show(capture);
}

void AppEnvironment::openConverter() { windows_.open(AppWindow::converter); }

void AppEnvironment::openSettings() { windows_.open(AppWindow::settings); }

// Gives the responder one closure for each possible effect and lets it choose. The capture action
// is read from the preferences when the responder asks, so a change made since the last capture
// counts. The preview and the notifier are called directly, while editor work runs as tracked
// tasks.
void AppEnvironment::handleCapture(const PipelineEvent::Captured& captured) {
    // The closures copy this guarded pointer and pass it on to their tasks, so a task that gets
    // its turn after the model is gone does nothing.
    const QPointer<EditorModel> editor = editor_.get();
    const CaptureResponder respond(CaptureResponder::Actions{
        .currentAction = [this] { return preferences_.preferences().captureAction; },
        .showEditor = [this] { showEditor(); },
        .tellEditor =
            [this, editor](const CaptureRecord& r, bool openedForCapture) {
                // The record is a reference here and a value in the coroutine's parameters, so the
                // task owns a copy that outlasts the responder's call.
                track([](QPointer<EditorModel> editor, CaptureRecord r, bool opened) -> QCoro::Task<void> {
                    if (editor) co_await editor->handleNewCapture(std::move(r), opened);
                }(editor, r, openedForCapture));
            },
        .addTab =
            [this, editor](const CaptureRecord& r) {
                track([](QPointer<EditorModel> editor, CaptureRecord r) -> QCoro::Task<void> {
                    if (editor) co_await editor->addCaptureTab(std::move(r));
                }(editor, r));
            },
        .showPreview = [this](const CaptureRecord& r, const std::string& path) { floatingPreview_->show(r, path); },
        .notify = [this](const CaptureRecord& r, const std::string& path) { notifier_->notify(r, path); },
    });
    respond(captured);
    // The capture's validation and thumbnail freed their buffers by now.
    returnFreeMemorySoon();
}

void AppEnvironment::track(QCoro::Task<void> task) {
    // Counted before the wait begins: a task that is already finished lets finishTracked() run
    // straight through to end() before this method returns, and the count would drop before it
    // rose. The task returned below is discarded, which does not cancel the coroutine.
    tasks_->begin();
    finishTracked(tasks_, std::move(task));
}

// Static, with the counter passed by value, so the coroutine uses nothing of the environment. A
// task that outlives the environment can still report its end.
QCoro::Task<void> AppEnvironment::finishTracked(std::shared_ptr<PendingTasks> pending, QCoro::Task<void> task) {
    co_await task;
    pending->end();
}

QCoro::Task<void> AppEnvironment::whenLaunchTasksIdle() {
    // The local copy keeps the counter alive while this coroutine is suspended. The count covers
    // every tracked task, so editor work from a capture is waited for as well as the launch's
    // prune.
    const auto tasks = tasks_;
    co_await tasks->whenIdle();
}

} // namespace tavrelo::app
