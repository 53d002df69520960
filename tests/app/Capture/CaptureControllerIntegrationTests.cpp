#include "Capture/CaptureController.h"

#include "App/System/FileManager.h"
#include "Composition/CoreServices.h"
#include "Persistence/JSONHistoryRepository.h"
#include "Platform/JsonFileDefaultsDomain.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesStore.h"
#include "support/AsyncTest.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeSystemEvents.h"
#include "support/FakeUrlOpener.h"
#include "support/MemoryScreenshotPreferences.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace tavrelo {
namespace {

using app::WatcherStatus;

std::string pngBytes() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(CaptureControllerIntegration, ARenamedScreenshotReachesTheCallbackTheHistoryAndTheCheckpoint) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/shots";
    const std::string home = dir.path() + "/home";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(home);

    auto preferencesDomain = std::make_shared<MemoryDefaultsDomain>();
    PreferencesModel preferences(std::make_shared<UserDefaultsPreferencesStore>(preferencesDomain));
    auto history = makeActor<JSONHistoryRepository>(dir.path() + "/history.json");
    JsonFileDefaultsDomain defaults(dir.path() + "/app.tavrelo.Tavrelo.json");
    test::MemoryScreenshotPreferences screenshotPreferences;
    ScreenshotLocationResolver resolver(screenshotPreferences, home, home + "/Desktop");
    ScreenshotSystemSettings settings(screenshotPreferences, home, home + "/Desktop");
    NoOpScreenshotToolApplier applier;
    test::FakeSystemEvents events;
    test::FakeFileDialogs dialogs;
    test::FakeUrlOpener opener;
    app::FileManager fileManager(opener, QDBusConnection(QStringLiteral("not-connected")));
    BootClock clock;
    TimerSleeper sleeper;
    const CoreServices core;

    app::CaptureController controller(preferences, history, resolver, settings,
                                      app::CaptureController::Services{.defaults = defaults,
                                                                       .folders = UserFolders::underHome(home),
                                                                       .applier = applier,
                                                                       .systemEvents = events,
                                                                       .dialogs = dialogs,
                                                                       .fileManager = fileManager,
                                                                       .clock = clock,
                                                                       .sleeper = sleeper,
                                                                       .bookmarks = core.bookmarks(),
                                                                       .makeIntake =
                                                                           [&core](CaptureIntakeService::IsKnown isKnown) {
                                                                               return std::make_shared<ServiceCaptureIntake>(
                                                                                   core.makeIntake(std::move(isKnown)));
                                                                           }});
    std::vector<std::pair<CaptureRecord, bool>> captures;
    controller.onCapture = [&](const CaptureRecord& record, bool isCatchUp) { captures.emplace_back(record, isCatchUp); };
    preferences.update([&](AppPreferences& p) {
        p.hasCompletedOnboarding = true;
        p.watchingEnabled = true;
        p.sourceFolder = StoredFileReference(folder);
    });
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return controller.status() == WatcherStatus::watching(folder); }));

    const std::string hidden = dir.write("shots/.shot.png", pngBytes());
    ASSERT_EQ(std::rename(hidden.c_str(), (folder + "/shot.png").c_str()), 0);
    ASSERT_TRUE(test::runUntil([&] { return captures.size() == 1; }));
    EXPECT_FALSE(captures[0].second);
    EXPECT_EQ(captures[0].first.original().path(), folder + "/shot.png");

    const auto records = test::runUntilDone(history->allRecords());
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].id(), captures[0].first.id());
    EXPECT_TRUE(app::WatchCheckpoint(defaults).date(folder).has_value());
    // What another instance would read back from the file.
    JsonFileDefaultsDomain reread(dir.path() + "/app.tavrelo.Tavrelo.json");
    EXPECT_TRUE(app::WatchCheckpoint(reread).date(folder).has_value());

    test::runUntilDone(controller.shutdown());
}

} // namespace
} // namespace tavrelo
