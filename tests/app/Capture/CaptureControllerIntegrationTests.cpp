/*
 * Takes one screenshot through the capture controller with real files beneath it: a watched
 * folder, a JSON history and a JSON defaults file, all in a temporary directory. The file is
 * created only after the status says the folder is watched, so it must arrive as a live capture.
 * The record given to the callback is then compared with the one in the history, and the watch
 * checkpoint is read back from the defaults.
 */
#include "Capture/CaptureController.h"

#include "Composition/CoreServices.h"
#include "Persistence/JSONHistoryRepository.h"
#include "Platform/JsonFileDefaultsDomain.h"
#include "support/AsyncTest.h"
#include "support/ImageFixtures.h"
#include "support/RealCaptureController.h"
#include "support/TempDir.h"


#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace tavrelo {
namespace {

using app::WatcherStatus;

TEST(CaptureControllerIntegration, ARenamedScreenshotReachesTheCallbackTheHistoryAndTheCheckpoint) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/shots";
    std::filesystem::create_directories(folder);

    auto history = CoreServices().makeHistory(dir.path() + "/history.json");
    JsonFileDefaultsDomain defaults(dir.path() + "/app.tavrelo.Tavrelo.json", CoreServices::fileCalls());
    test::RealCaptureController real(dir.path() + "/home", history, defaults);
    app::CaptureController& controller = real.controller;
    std::vector<std::pair<CaptureRecord, bool>> captures;
    std::vector<std::optional<std::string>> files;
    controller.onCapture = [&](const PipelineEvent::Captured& captured) {
        captures.emplace_back(captured.record, captured.isCatchUp);
        files.push_back(captured.originalFile);
    };
    real.watch(folder);
    controller.start();
    ASSERT_TRUE(test::runUntil([&] { return controller.status() == WatcherStatus::watching(folder); }));

    // Written under a dot name first and then renamed, so shot.png appears in the folder with its
    // content already complete.
    const std::string hidden = dir.write("shots/.shot.png", test::plainPngBytes());
    ASSERT_EQ(std::rename(hidden.c_str(), (folder + "/shot.png").c_str()), 0);
    ASSERT_TRUE(test::runUntil([&] { return captures.size() == 1; }));
    // The flag is the event's isCatchUp.
    EXPECT_FALSE(captures[0].second);
    EXPECT_EQ(captures[0].first.original().path(), folder + "/shot.png");
    EXPECT_EQ(files[0], std::optional(folder + "/shot.png"));

    const auto records = test::runUntilDone(history->allRecords());
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].id(), captures[0].first.id());
    EXPECT_TRUE(app::WatchCheckpoint(defaults).date(folder).has_value());
    // What another instance would read back from the file.
    JsonFileDefaultsDomain reread(dir.path() + "/app.tavrelo.Tavrelo.json", CoreServices::fileCalls());
    EXPECT_TRUE(app::WatchCheckpoint(reread).date(folder).has_value());

    // The callback refers to captures and files, which are destroyed before the controller, so the
    // shutdown is waited for while they still exist.
    test::runUntilDone(controller.shutdown());
}

} // namespace
} // namespace tavrelo
