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
#include "Persistence/BookmarkProvider.h"
#include "Persistence/DraftStore.h"
#include "Persistence/JSONHistoryRepository.h"
#include "Preferences/DefaultsDomain.h"
#include "Preferences/PreferencesStore.h"
#include "Platform/ScreenshotToolApplier.h"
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
    /// The autostart entry of the running executable for the current user.
    std::shared_ptr<LoginItemService> loginItems() const;

    /// The capture history kept in `file`.
    std::shared_ptr<JSONHistoryRepository> makeHistory(std::string file) const;
    /// The annotation drafts kept in `directory` (not created here).
    std::shared_ptr<DraftStore> makeDrafts(std::string directory) const;
    /// The capture intake on an inotify watcher with the application's timings.
    std::shared_ptr<CaptureIntakeService> makeIntake(CaptureIntakeService::IsKnown isKnown,
                                                     CaptureIntakeService::Environment environment = {}) const;
    /// The capture pipeline over `intake`, recording into `history`, with file
    /// references made through bookmarks().
    std::shared_ptr<CapturePipeline> makePipeline(std::shared_ptr<CaptureIntake> intake,
                                                  std::shared_ptr<HistoryRepository> history,
                                                  CapturePipeline::SettingsProvider settings,
                                                  FileRoutingService router = FileRoutingService()) const;

private:
    std::shared_ptr<const BookmarkProvider> bookmarks_;
};

} // namespace tavrelo
