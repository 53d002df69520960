/*
 * Builds the core's services and wires them to the pieces they share. Settings stores are made
 * over defaultsDomain(), whose null result is passed up as null or nothing, so callers must check
 * before use. screenshotTool() detects the desktop's tool and describes it in a setup, from which
 * the static screenshotToolApplier() picks an applier. For captures, makePipeline() joins an
 * intake, a history and a router with the bookmark provider this object holds.
 */
#include "Composition/CoreServices.h"

#include "CaptureMonitor/ImageFileValidator.h"
#include "Logging/Log.h"
#include "Platform/InotifyFolderWatcher.h"
#include "Platform/JsonFileDefaultsDomain.h"
#include "Platform/LinuxBookmarkProvider.h"
#include "Platform/XdgAutostartLoginItemService.h"

#include <QProcess>
#include <QStandardPaths>

namespace tavrelo {

CoreServices::CoreServices() : bookmarks_(std::make_shared<LinuxBookmarkProvider>()) {}

std::shared_ptr<DefaultsDomain> CoreServices::defaultsDomain(std::string_view name) const {
    const auto path = JsonFileDefaultsDomain::filePathFor(name);
    if (!path) return nullptr;
    // Each call makes a new object over the file, so two callers asking for the same name do not
    // share one domain object.
    return std::make_shared<JsonFileDefaultsDomain>(*path, fileCalls());
}

std::shared_ptr<PreferencesStoring> CoreServices::preferencesStore() const {
    auto defaults = defaultsDomain(Log::subsystem);
    if (!defaults) return nullptr;
    return std::make_shared<UserDefaultsPreferencesStore>(std::move(defaults));
}

std::optional<SystemScreenshotPreferences> CoreServices::screenshotPreferences() const {
    auto defaults = defaultsDomain(SystemScreenshotPreferences::domain);
    if (!defaults) return std::nullopt;
    return SystemScreenshotPreferences(std::move(defaults));
}

std::shared_ptr<ScreenshotToolApplier> CoreServices::screenshotToolApplier() const {
    return std::make_shared<NoOpScreenshotToolApplier>();
}

namespace {

/// GNOME's "disable-save-to-disk" lockdown, asked once per process: it is
/// the administrator's, and changes with a new session at most.
bool gnomeSavingToDiskLockedDown() {
    // A function-local static runs its initializer once, and threads that arrive meanwhile wait
    // for it. The false given for a missing program or a timeout is therefore kept for the rest of
    // the process too.
    static const bool lockedDown = [] {
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) return false;
        QProcess process;
        process.start(QStringLiteral("gsettings"),
                      {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.lockdown"),
                       QStringLiteral("disable-save-to-disk")});
        // Blocks the calling thread for at most 3 s. A program that failed to start also gives
        // false here and ends in the same branch.
        if (!process.waitForFinished(3000)) {
            process.kill();
            // Gives the killed process up to 1 s to end, because destroying a QProcess that is
            // still running makes Qt print a warning and wait for it.
            process.waitForFinished(1000);
            return false;
        }
        // gsettings ends its output with a newline, hence the trim before the comparison. A
        // non-zero exit, as when the schema is not installed, counts as not locked down.
        return process.exitCode() == 0 && process.readAllStandardOutput().trimmed() == "true";
    }();
    return lockedDown;
}

} // namespace

ScreenshotToolSetup CoreServices::screenshotTool() const {
    // The lockdown query is passed as a function and not called here, so whether gsettings is
    // started at all depends on the code that receives it.
    const ScreenshotToolPlaces places = ScreenshotToolPlaces::current(gnomeSavingToDiskLockedDown);
    const ScreenshotTool tool = detectScreenshotTool(currentScreenshotToolSurroundings(places.configHome));
    ScreenshotToolSetup setup = makeScreenshotToolSetup(tool, places);
    if (tool == ScreenshotTool::none)
        qCInfo(Log::app(), "Screenshot tool: none known; screenshot settings are kept in Tavrelo's own store");
    else
        qCInfo(Log::app(), "Screenshot tool: %s (%s); it saves to %s when no folder is set",
               std::string(screenshotToolName(tool)).c_str(),
               setup.settingsFile.empty() ? "a fixed folder" : setup.settingsFile.c_str(), setup.defaultFolder.c_str());
    return setup;
}

std::shared_ptr<ScreenshotToolApplier> CoreServices::screenshotToolApplier(const ScreenshotToolSetup& setup) {
    // The check for a store has to come first, since the lines below dereference it.
    if (setup.tool == ScreenshotTool::none || !setup.store) return std::make_shared<NoOpScreenshotToolApplier>();
    using Sees = ToolSettingsApplier::Sees;
    // Read-only is tested first, so such a store gives Sees::nothing even when readsChangesAtOnce
    // is set.
    const Sees sees = setup.store->isReadOnly() ? Sees::nothing
                      : setup.readsChangesAtOnce ? Sees::atNextCapture
                                                 : Sees::atNextStart;
    return std::make_shared<ToolSettingsApplier>(setup.store->toolName(), sees);
}

std::shared_ptr<LoginItemService> CoreServices::loginItems() const {
    return XdgAutostartLoginItemService::forCurrentUser();
}

std::shared_ptr<JSONHistoryRepository> CoreServices::makeHistory(std::string file) const {
    return makeActor<JSONHistoryRepository>(std::move(file), fileCalls());
}

std::shared_ptr<DraftStore> CoreServices::makeDrafts(std::string directory) const {
    return makeActor<DraftStore>(std::move(directory));
}

CaptureIntakeService::Environment CoreServices::intakeEnvironment() {
    // Made afresh on each call, so a caller can swap single pieces of its environment without
    // affecting another's.
    return CaptureIntakeService::Environment{
        .clock = std::make_shared<BootClock>(),
        .sleeper = std::make_shared<TimerSleeper>(),
        .snapshots = std::make_shared<FileSystemSnapshotSource>(),
        .validate = &ImageFileValidator::validate,
        .warmUpValidation = true,
    };
}

std::shared_ptr<CaptureIntakeService> CoreServices::makeIntake(CaptureIntakeService::IsKnown isKnown,
                                                               CaptureIntakeService::Environment environment) const {
    // The configuration is filled by position: the poll interval first, then the longest wait.
    // With 350 ms and 20 s, about 57 polls fit into the wait for one file.
    return makeActor<CaptureIntakeService>(std::make_shared<InotifyFolderWatcher>(watcherLatency),
                                           CaptureIntakeService::Configuration{stabilityInterval, maximumWait},
                                           std::move(isKnown), std::move(environment));
}

std::shared_ptr<CapturePipeline> CoreServices::makePipeline(std::shared_ptr<CaptureIntake> intake,
                                                            std::shared_ptr<HistoryRepository> history,
                                                            CapturePipeline::SettingsProvider settings,
                                                            FileRoutingService router) const {
    return makeActor<CapturePipeline>(std::move(intake), router, std::move(history), std::move(settings), bookmarks_);
}

} // namespace tavrelo
