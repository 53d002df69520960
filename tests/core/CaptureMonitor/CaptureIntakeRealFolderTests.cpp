// The intake with the real pieces: inotify, the file system, libvips, timers.
// Short intervals keep it quick; nothing here depends on how long anything takes.
#include "CaptureMonitor/CaptureIntakeService.h"

#include "CaptureMonitor/ImageFileValidator.h"
#include "IntakeHarness.h"
#include "Platform/InotifyFolderWatcher.h"
#include "support/AsyncTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace tavrelo;
using namespace tavrelo::test;
using namespace std::chrono_literals;
using Kind = IntakeEvent::Kind;

namespace {

// Answers that no fingerprint is in the history, so the duplicate test never turns a file away
// here.
QCoro::Task<bool> nothingKnown(FileFingerprint) {
    co_return false;
}

// Builds the service from the real parts. Only the maximum wait is left to the test, because it
// decides how long a file that stays incomplete is kept before it is rejected. The stability
// interval is fixed at 10 ms.
std::shared_ptr<CaptureIntakeService> realService(std::chrono::nanoseconds maximumWait) {
    return makeActor<CaptureIntakeService>(std::make_shared<InotifyFolderWatcher>(20ms),
                                           CaptureIntakeService::Configuration{10ms, maximumWait},
                                           CaptureIntakeService::IsKnown(&nothingKnown),
                                           CaptureIntakeService::Environment{
                                               .clock = std::make_shared<BootClock>(),
                                               .sleeper = std::make_shared<TimerSleeper>(),
                                               .snapshots = std::make_shared<FileSystemSnapshotSource>(),
                                               .validate = &ImageFileValidator::validate,
                                               .warmUpValidation = {},
                                           });
}

// An accepted event names its file in capture.path and a rejected one in path, so both are
// compared. The pointer leads into the given vector and is valid only as long as that vector is;
// it is null when no event names the file.
const IntakeEvent* find(const std::vector<IntakeEvent>& events, const std::string& path) {
    for (const auto& e : events)
        if (e.path == path || e.capture.path == path) return &e;
    return nullptr;
}

TEST(CaptureIntakeRealFolder, TakesInEachScreenshotOnceAndNothingElse) {
    TempDir dir;
    auto service = realService(1s);
    auto started = runUntilDone(service->start(dir.path(), std::nullopt));
    ASSERT_TRUE(started);
    // The log takes over the stream, so started must not be read after this.
    EventLog log(std::move(*started));

    const std::string& png = smallPng();
    dir.write("complete.png", png);
    dir.write("notes.png", "plain text, not an image");
    dir.write("empty.png", "");
    // The file in the subfolder and the hidden one are valid images, so only their place and name
    // can keep them out. The exact count of four events below proves that they were skipped.
    dir.write("sub/inside.png", png);
    dir.write(".hidden.png", png);
    {
        std::ofstream halves(dir.file("halves.png"), std::ios::binary);
        // Without the flush the first half could stay in the stream's buffer, and the service
        // would see an empty file instead of a truncated one.
        halves << png.substr(0, png.size() / 2) << std::flush;
        // The pause spans three 10 ms stability intervals but stays well inside the maximum wait
        // of 1 s.
        std::this_thread::sleep_for(30ms); // a writer that pauses half-way
        halves << png.substr(png.size() / 2);
    }
    // Four outcomes are due: complete.png and halves.png accepted, notes.png and empty.png
    // rejected. The empty file's comes only after its wait has run out.
    ASSERT_TRUE(log.waitFor(4));
    const auto events = log.events();
    ASSERT_EQ(events.size(), 4u);
    ASSERT_TRUE(find(events, dir.file("complete.png")));
    EXPECT_EQ(find(events, dir.file("complete.png"))->kind, Kind::accepted);
    ASSERT_TRUE(find(events, dir.file("halves.png")));
    EXPECT_EQ(find(events, dir.file("halves.png"))->kind, Kind::accepted);
    EXPECT_EQ(*find(events, dir.file("notes.png")),
              IntakeEvent::rejected(dir.file("notes.png"), IntakeRejection::notAnImage));
    EXPECT_EQ(*find(events, dir.file("empty.png")),
              IntakeEvent::rejected(dir.file("empty.png"), IntakeRejection::incompleteOrCorrupt));

    // Removing the folder: the run reports it and goes on.
    std::filesystem::remove_all(dir.path());
    ASSERT_TRUE(log.waitFor(5));
    EXPECT_EQ(log.events()[4], IntakeEvent::folderUnavailable());
    EXPECT_FALSE(log.ended());
    runUntilDone(service->stop());
    EXPECT_TRUE(log.waitForEnd());
}

} // namespace
