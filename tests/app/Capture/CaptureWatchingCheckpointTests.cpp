/*
 * Checks the stored watch checkpoint, first as a value and then as the controller writes and reads
 * it. The checkpoint is a single entry holding a folder's path and a date, so a save for one
 * folder displaces that of another. The controller tests set the wall clock through nowSeconds,
 * which supplies the saved date, and move the timers separately with advance(). A change of clock
 * therefore has to come before the advance or wake that triggers a write.
 */
#include "support/CaptureControllerHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrelo {
namespace {

using app::WatchCheckpoint;
using app::WatcherStatus;
using test::runUntil;
using namespace std::chrono_literals;

TEST(WatchCheckpoint, DateOnlyForTheExactStoredPathAndARealDate) {
    test::TempDir dir;
    const std::string folder = dir.path() + "/shots";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directory_symlink(folder, dir.path() + "/link");
    using Dict = DefaultsValue::Dictionary;
    // Builds an entry of the stored shape, with the date left as any value so that the cases can
    // give it a wrong type.
    const auto entry = [](std::string path, DefaultsValue date) {
        return DefaultsValue::fromDictionary(Dict{{"path", DefaultsValue::fromString(std::move(path))}, {"date", date}});
    };
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        std::string asked;
        std::optional<Date> expected;
    };
    // A date counts only when stored as a double: the integer 5 and the string "5" both read as
    // nothing. Paths are compared after standardising, so "shots/./" finds the entry for "shots",
    // but a symbolic link to the folder does not.
    const Case cases[] = {
        {"nothing stored", std::nullopt, folder, std::nullopt},
        {"a string stored", DefaultsValue::fromString(folder), folder, std::nullopt},
        {"another folder's", entry(dir.path() + "/other", DefaultsValue::fromDouble(5)), folder, std::nullopt},
        {"date as a string", entry(folder, DefaultsValue::fromString("5")), folder, std::nullopt},
        {"date as an integer", entry(folder, DefaultsValue::fromInteger(5)), folder, std::nullopt},
        {"through a symbolic link", entry(folder, DefaultsValue::fromDouble(5)), dir.path() + "/link", std::nullopt},
        {"the exact path", entry(folder, DefaultsValue::fromDouble(5.5)), folder, Date(5.5)},
        {"the same path standardised", entry(folder, DefaultsValue::fromDouble(7)), folder + "/./", Date(7)},
    };
    for (const Case& c : cases) {
        MemoryDefaultsDomain defaults;
        if (c.stored) {
            ASSERT_TRUE(defaults.setValue(WatchCheckpoint::key, *c.stored)) << c.name;
        }
        EXPECT_EQ(WatchCheckpoint(defaults).date(c.asked), c.expected) << c.name;
    }
    // Saved, it reads back; a save for another folder replaces it.
    MemoryDefaultsDomain defaults;
    WatchCheckpoint checkpoint(defaults);
    // The path is standardised on saving too: "shots/sub/.." is stored as "shots", although no
    // "sub" was created.
    ASSERT_TRUE(checkpoint.save(folder + "/sub/..", Date(3.25)));
    EXPECT_EQ(checkpoint.date(folder), Date(3.25));
    ASSERT_TRUE(checkpoint.save(dir.path(), Date(4)));
    EXPECT_EQ(checkpoint.date(folder), std::nullopt);
}

// Each case brings the controller to one status and then asks for a save. Only the watching status
// may write, since a date saved in another state would claim that the folder had been watched up
// to then.
TEST(CaptureWatchingCheckpoint, SavedAtQuitOnlyWhileWatching) {
    struct Case {
        const char* name;
        std::optional<DirectoryScanError> refusal;
        bool gated;
        bool watchingOn;
        bool sourceFolder;
        WatcherStatus::Kind status;
    };
    const Case cases[] = {
        {"watching", std::nullopt, false, true, true, WatcherStatus::Kind::watching},
        {"folder unavailable", DirectoryScanError::folderMissing, false, true, true,
         WatcherStatus::Kind::folderUnavailable},
        {"permission denied", DirectoryScanError::permissionDenied, false, true, true,
         WatcherStatus::Kind::permissionDenied},
        {"starting", std::nullopt, true, true, true, WatcherStatus::Kind::starting},
        {"off", std::nullopt, false, false, true, WatcherStatus::Kind::off},
        {"no folder", std::nullopt, false, true, false, WatcherStatus::Kind::noFolder},
    };
    for (const Case& c : cases) {
        test::ControllerHarness h;
        // The gate holds the intake's start back, which keeps the status at starting for as long
        // as the test needs it.
        if (c.gated) h.intake->gate();
        auto& controller = h.makeStarted(c.refusal);
        h.preferences.update([&](AppPreferences& p) {
            p.watchingEnabled = c.watchingOn;
            if (!c.sourceFolder) p.sourceFolder.reset();
        });
        ASSERT_TRUE(runUntil([&] { return controller.watching().status().kind == c.status; })) << c.name;
        if (c.gated) {
            // The starting status alone does not show that the intake was called, so the recorded
            // start is awaited as well.
            ASSERT_TRUE(runUntil([&] { return h.intake->starts().size() == 1; })) << c.name;
        }
        // The controller may already have written while it started, so only the difference from
        // here is compared.
        const int before = h.defaults.writeCount();
        h.nowSeconds = 5000;
        controller.watching().saveCheckpoint();
        EXPECT_EQ(h.defaults.writeCount() - before, c.status == WatcherStatus::Kind::watching ? 1 : 0) << c.name;
        if (c.gated) h.intake->open();
    }
}

TEST(CaptureWatchingCheckpoint, HeartbeatWritesWhileTheFolderStaysActiveAndAtOnceAfterASuspend) {
    test::ControllerHarness h;
    auto& controller = h.makeStarted();
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    EXPECT_EQ(h.storedCheckpoint(h.folder), Date(1000)); // written at the start
    // The first date, 1000, comes from the start; the two 30 s beats must then store 1030 and
    // 1060.
    for (double t : {1030.0, 1060.0}) {
        h.nowSeconds = t;
        h.advance(30s);
        ASSERT_TRUE(runUntil([&] { return h.storedCheckpoint(h.folder) == Date(t); })) << t;
    }
    // A permission problem reported while watching keeps the folder active: it goes on.
    ASSERT_TRUE(h.intake->send(IntakeEvent::permissionDenied()));
    ASSERT_TRUE(h.statusIs(WatcherStatus::permissionDenied(h.folder)));
    h.nowSeconds = 1090;
    h.advance(30s);
    ASSERT_TRUE(runUntil([&] { return h.storedCheckpoint(h.folder) == Date(1090); }));

    // Suspended for 40 s: the boot clock ran, the timers did not. The wake writes at once.
    h.nowSeconds = 1130;
    // 40 s is longer than the 30 s interval, so the beat is overdue by the boot clock while its
    // timer has not moved.
    h.bootClock.advance(40s);
    // The condition is never true, so this runs the event loop for 50 ms and gives an unwanted
    // write the time to show itself.
    test::runUntil([] { return false; }, 50ms);
    EXPECT_EQ(h.storedCheckpoint(h.folder), Date(1090));
    h.events.wake(); // (permission denied: the wake also tries nothing else)
    ASSERT_TRUE(runUntil([&] { return h.storedCheckpoint(h.folder) == Date(1130); }));

    // Another folder: the old heartbeat ends, the new one writes for its folder only.
    h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.other); });
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.other)));
    // Counted after the new folder is being watched, so that one beat must add exactly one write.
    // If the old heartbeat were still running, the same 30 s would add a second.
    const int before = h.defaults.writeCount();
    h.nowSeconds = 1200;
    h.advance(30s);
    ASSERT_TRUE(runUntil([&] { return h.storedCheckpoint(h.other) == Date(1200); }));
    test::runUntil([] { return false; }, 50ms);
    EXPECT_EQ(h.defaults.writeCount() - before, 1);
    (void)controller;
}

TEST(CaptureWatchingCheckpoint, StartReadsTheCheckpointOfThatFolderOnly) {
    test::ControllerHarness h;
    // Saved before the controller starts. The start also writes a checkpoint of its own, so the
    // expected 77 shows that the old date is read before it is replaced.
    ASSERT_TRUE(WatchCheckpoint(h.defaults).save(h.folder, Date(77)));
    h.makeStarted();
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.folder)));
    h.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.other); });
    ASSERT_TRUE(h.statusIs(WatcherStatus::watching(h.other)));
    ASSERT_EQ(h.intake->starts().size(), 2u);
    EXPECT_EQ(h.intake->starts()[0].catchUpSince, Date(77));
    EXPECT_EQ(h.intake->starts()[1].catchUpSince, std::nullopt); // the checkpoint is the first folder's
}

} // namespace
} // namespace tavrelo
