#pragma once
// The one place that builds the core's real services. The Linux
// implementations (inotify folder watching, defaults domains in JSON files,
// bookmarks, the XDG autostart entry) are made here and handed to the services
// that use them, with the application's timings; nothing below this layer
// constructs one itself. tavctl builds every real service through it, as the
// application does; tests hand their own doubles to the services instead.

#include "CaptureMonitor/CaptureIntakeService.h"
#include "CaptureMonitor/CapturePipeline.h"
#include "CaptureMonitor/FileRoutingService.h"
#include "CaptureMonitor/SystemScreenshotPreferences.h"
#include "Files/TemporaryFile.h"
#include "Persistence/BookmarkProvider.h"
#include "Persistence/DraftStore.h"
#include "Persistence/JSONHistoryRepository.h"
#include "Platform/ScreenshotToolApplier.h"
#include "Platform/ScreenshotToolSetup.h"
#include "Preferences/DefaultsDomain.h"
#include "Preferences/PreferencesStore.h"
#include "System/LoginItemService.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelo {

class CoreServices {
public:
    /// How long the folder watcher gathers notices before it reports them.
    static constexpr std::chrono::milliseconds watcherLatency{200};
    /// The intake's timings: a poll every 0.35 s until a file has settled, at
    /// most 20 s for one file.
    static constexpr std::chrono::milliseconds stabilityInterval{350};
    static constexpr std::chrono::seconds maximumWait{20};

    CoreServices();

    /// The bookmark provider every file reference is made and resolved with.
    const std::shared_ptr<const BookmarkProvider>& bookmarks() const { return bookmarks_; }

    /// The defaults domain `name`, kept in its JSON file under the user's
    /// configuration folder; nothing when no file can be named for it.
    std::shared_ptr<DefaultsDomain> defaultsDomain(std::string_view name) const;
    /// The preferences store over the application's own defaults domain;
    /// nothing when no configuration folder is known.
    std::shared_ptr<PreferencesStoring> preferencesStore() const;
    /// The screenshot tool's settings domain; nothing when no configuration
    /// folder is known.
    std::optional<SystemScreenshotPreferences> screenshotPreferences() const;
    /// What makes the screenshot tool pick up changed settings.
    std::shared_ptr<ScreenshotToolApplier> screenshotToolApplier() const;
    /// The desktop's screenshot tool, detected from $XDG_CURRENT_DESKTOP and
    /// the tools installed and configured, with its settings store and
    /// default folder (logged, category "app").
    ScreenshotToolSetup screenshotTool() const;
    /// What tells `setup`'s tool of changed settings (or says when it sees them).
    static std::shared_ptr<ScreenshotToolApplier> screenshotToolApplier(const ScreenshotToolSetup& setup);
    /// The autostart entry of the running executable for the current user.
    std::shared_ptr<LoginItemService> loginItems() const;

    /// The capture history kept in `file`.
    std::shared_ptr<JSONHistoryRepository> makeHistory(std::string file) const;
    /// The annotation drafts kept in `directory` (not created here).
    std::shared_ptr<DraftStore> makeDrafts(std::string directory) const;
    /// The real file calls, for the services that are handed theirs (the
    /// routing, the history, the defaults domains).
    static const FileCalls& fileCalls() { return FileCalls::system(); }
    /// The routing of new screenshots over fileCalls().
    static FileRoutingService fileRouting() { return FileRoutingService(fileCalls()); }
    /// What the capture intake runs on in the application: the boot-time
    /// clock, Qt timers, the file system, ImageFileValidator, and the warm-up
    /// of validation when watching first begins. Callers change single pieces
    /// of it (a timed validator, no warm-up) before handing it to makeIntake().
    static CaptureIntakeService::Environment intakeEnvironment();

    /// The capture intake on an inotify watcher with the application's timings.
    std::shared_ptr<CaptureIntakeService>
    makeIntake(CaptureIntakeService::IsKnown isKnown,
               CaptureIntakeService::Environment environment = intakeEnvironment()) const;
    /// The capture pipeline over `intake`, recording into `history`, with file
    /// references made through bookmarks().
    std::shared_ptr<CapturePipeline> makePipeline(std::shared_ptr<CaptureIntake> intake,
                                                  std::shared_ptr<HistoryRepository> history,
                                                  CapturePipeline::SettingsProvider settings,
                                                  FileRoutingService router = fileRouting()) const;

private:
    std::shared_ptr<const BookmarkProvider> bookmarks_;
};

} // namespace tavrelo
