#pragma once
// A capture controller over the real pipeline and folder intake, as the
// application assembles it, with what a run on a temporary folder does not
// need from the desktop made up: preferences and screenshot settings in
// memory, fake dialogs, file manager, system events and clipboard. The real
// clock and sleeper. The history and the checkpoint's domain are the caller's.

#include "Capture/CaptureController.h"

#include "Platform/FileManager.h"
#include "Composition/CoreServices.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesStore.h"
#include "support/FakeClipboard.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeSystemEvents.h"
#include "support/FakeUrlOpener.h"
#include "support/MemoryScreenshotPreferences.h"

#include <QDBusConnection>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tavrelo::test {

struct RealCaptureController {
    /// `homeFolder` is created; an empty `makeIntake` is the real folder intake.
    RealCaptureController(const std::string& homeFolder, std::shared_ptr<HistoryRepository> history,
                          DefaultsDomain& checkpointDomain, app::CaptureController::IntakeFactory makeIntake = {})
        : home(created(homeFolder)),
          controller(preferences, std::move(history), resolver, settings,
                     app::CaptureController::Services{.defaults = checkpointDomain,
                                                      .folders = UserFolders::underHome(home),
                                                      .applier = applier,
                                                      .systemEvents = events,
                                                      .dialogs = dialogs,
                                                      .fileManager = fileManager,
                                                      .clock = clock,
                                                      .sleeper = sleeper,
                                                      .clipboard = clipboard,
                                                      .bookmarks = core.bookmarks(),
                                                      .makeIntake = makeIntake ? std::move(makeIntake) : realIntake(),
                                                      .fileRouting = CoreServices::fileRouting(),
                                                      .now = [] { return Date::now(); }}) {
        // Copies are counted, not decoded: what this times is the capture path.
        clipboard.decodeFiles = false;
    }

    /// Onboarded and watching `folder`, with `more` of the preferences changed in the same update.
    void watch(const std::string& folder, const std::function<void(AppPreferences&)>& more = {}) {
        preferences.update([&](AppPreferences& p) {
            p.hasCompletedOnboarding = true;
            p.watchingEnabled = true;
            p.sourceFolder = StoredFileReference(folder);
            if (more) more(p);
        });
    }

    app::CaptureController::IntakeFactory realIntake() const {
        return [this](CaptureIntakeService::IsKnown isKnown) -> std::shared_ptr<CaptureIntake> {
            return std::make_shared<ServiceCaptureIntake>(core.makeIntake(std::move(isKnown)));
        };
    }

    static std::string created(const std::string& folder) {
        std::filesystem::create_directories(folder);
        return folder;
    }

    const CoreServices core;
    std::string home;
    PreferencesModel preferences{std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>())};
    MemoryScreenshotPreferences screenshotPreferences;
    ScreenshotLocationResolver resolver{screenshotPreferences, home, home + "/Desktop"};
    ScreenshotSystemSettings settings{screenshotPreferences, home, home + "/Desktop"};
    NoOpScreenshotToolApplier applier;
    FakeSystemEvents events;
    FakeFileDialogs dialogs;
    FakeUrlOpener opener;
    app::FileManager fileManager{opener, QDBusConnection(QStringLiteral("not-connected"))};
    BootClock clock;
    TimerSleeper sleeper;
    FakeClipboard clipboard;
    app::CaptureController controller;
};

} // namespace tavrelo::test
