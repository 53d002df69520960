#pragma once
// A capture controller over the real pipeline and a scripted intake, with
// in-memory preferences, checkpoint domain and screenshot settings, fake
// dialogs, file manager, system events and manual clocks. The boot clock and
// the sleeper's clock are separate so a test can simulate a suspend (advance
// only the boot clock, then wake).

#include "Capture/CaptureController.h"

#include "Platform/FileManager.h"
#include "CaptureMonitor/DirectoryScanner.h"
#include "Composition/CoreServices.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesStore.h"
#include "support/AsyncTest.h"
#include "support/FakeClipboard.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeSystemEvents.h"
#include "support/FakeUrlOpener.h"
#include "support/ImageFixtures.h"
#include "support/ManualTime.h"
#include "support/MemoryScreenshotPreferences.h"
#include "support/PipelineFakes.h"
#include "support/TempDir.h"

#include <QDBusConnection>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tavrelo::test {

struct RecordingApplier final : ScreenshotToolApplier {
    int calls = 0;
    void applyChangedSettings() override { ++calls; }
};

struct ControllerHarness {
    TempDir dir;
    std::string home = dir.path() + "/home";
    std::string folder = dir.path() + "/shots";
    std::string other = dir.path() + "/other";

    std::shared_ptr<MemoryDefaultsDomain> preferencesDomain = std::make_shared<MemoryDefaultsDomain>();
    PreferencesModel preferences{std::make_shared<UserDefaultsPreferencesStore>(preferencesDomain)};
    std::shared_ptr<RecordingHistory> history = std::make_shared<RecordingHistory>();
    MemoryScreenshotPreferences screenshotPreferences;
    ScreenshotLocationResolver resolver{screenshotPreferences, home, home + "/Desktop"};
    ScreenshotSystemSettings settings{screenshotPreferences, home, home + "/Desktop"};
    MemoryDefaultsDomain defaults;
    RecordingApplier applier;
    FakeSystemEvents events;
    FakeFileDialogs dialogs;
    FakeUrlOpener opener;
    app::FileManager fileManager{opener, QDBusConnection(QStringLiteral("not-connected"))};
    ManualClock bootClock;
    ManualClock sleepClock;
    ManualSleeper sleeper{sleepClock};
    std::shared_ptr<ScriptedIntake> intake = std::make_shared<ScriptedIntake>();
    /// The real provider: the tests' folders and files are real.
    std::shared_ptr<const BookmarkProvider> bookmarks = CoreServices().bookmarks();

    /// What a live capture puts on the clipboard: copiedFiles, acceptFiles.
    FakeClipboard clipboard;
    std::vector<std::pair<CaptureRecord, bool>> captures;
    /// The original's file each capture carried, as the pipeline found it.
    std::vector<std::optional<std::string>> capturedFiles;
    double nowSeconds = 1000;
    std::unique_ptr<app::CaptureController> controller;

    ControllerHarness() {
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(other);
        std::filesystem::create_directories(home + "/Desktop");
        std::filesystem::create_directories(home + "/Pictures");
    }
    ~ControllerHarness() {
        if (controller) runUntilDone(controller->shutdown());
    }

    app::CaptureController& make() {
        app::CaptureController::Services services{
            .defaults = defaults,
            .folders = UserFolders::underHome(home),
            .applier = applier,
            .systemEvents = events,
            .dialogs = dialogs,
            .fileManager = fileManager,
            .clock = bootClock,
            .sleeper = sleeper,
            .clipboard = clipboard,
            .bookmarks = bookmarks,
            .makeIntake =
                [this](CaptureIntakeService::IsKnown) { return std::static_pointer_cast<CaptureIntake>(intake); },
            .fileRouting = CoreServices::fileRouting(),
            .now = [this] { return Date(nowSeconds); },
            .timing = {},
        };
        controller = std::make_unique<app::CaptureController>(preferences, history, resolver, settings,
                                                              std::move(services));
        controller->onCapture = [this](const PipelineEvent::Captured& captured) {
            captures.emplace_back(captured.record, captured.isCatchUp);
            capturedFiles.push_back(captured.originalFile);
        };
        return *controller;
    }

    /// Onboarded, watching on, watching `source`.
    void watchingPreferences(const std::string& source) {
        preferences.update([&](AppPreferences& p) {
            p.hasCompletedOnboarding = true;
            p.watchingEnabled = true;
            p.sourceFolder = StoredFileReference(source);
        });
    }

    /// Made and started over watchingPreferences(folder), the intake refusing
    /// its start with `refusal` when one is given.
    app::CaptureController& makeStarted(std::optional<DirectoryScanError> refusal = std::nullopt) {
        make();
        intake->refuse(refusal);
        watchingPreferences(folder);
        controller->start();
        return *controller;
    }

    /// Time passes on both clocks (no suspend).
    void advance(std::chrono::nanoseconds by) {
        bootClock.advance(by);
        sleepClock.advance(by);
    }

    bool statusIs(const app::WatcherStatus& status) {
        return runUntil([&] { return controller->status() == status; });
    }

    /// A file in `in`, accepted as the intake would accept it, sent on the intake's current run.
    bool sendShot(const std::string& name, bool isCatchUp = false, const std::string& in = {}) {
        const std::string path = (in.empty() ? folder : in) + "/" + name;
        // A real image: the fake clipboard copies a file's decoded forms.
        dir.write(std::filesystem::relative(path, dir.path()).string(), plainPngBytes());
        const auto snapshot = DirectoryScanner::snapshot(path);
        if (!snapshot) throw std::runtime_error("no snapshot of " + path);
        return intake->send(IntakeEvent::accepted(
            DetectedCapture{snapshot->path, snapshot->fingerprint, 4, 3, "public.png", Date::now(), isCatchUp}));
    }

    std::optional<Date> storedCheckpoint(const std::string& of) {
        return app::WatchCheckpoint(defaults).date(of);
    }
};

} // namespace tavrelo::test
