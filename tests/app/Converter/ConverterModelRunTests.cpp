/*
 * Follows a run from start() to its end, along with cancelling, quitting, revealing outputs and
 * making previews. With the scripted batch, the test sends events, the model collects them and
 * applies them to the rows in flushes timed by the manual clock, and finish() on the sender ends
 * the run. Events find their row by id, so the tests take ids or items from the list before they
 * send. The tests on real files build a model of their own over the native engine and look at the
 * disk afterwards.
 */
#include "ConverterModelHarness.h"
#include "MixedFolder.h"

#include "ImageProcessing/NativeImageEngine.h"
#include "ImageProcessing/VipsRuntime.h"
#include "Rendering/ImageLoader.h"

#include "support/ImageFixtures.h"
#include "support/TempDir.h"

#include <filesystem>
#include <map>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace std::chrono_literals;
using test::ConverterHarness;
using Kind = ConverterModel::RowStatus::Kind;

namespace {

std::vector<Kind> statusKinds(const ConverterModel& model) {
    std::vector<Kind> out;
    for (const auto& row : model.rows()) out.push_back(row.status.kind);
    return out;
}

/// Every name in the tree below `root`.
std::vector<std::string> treeNames(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        out.push_back(std::filesystem::relative(e.path(), root).string());
    // Directory iteration has no fixed order, so the names are sorted to make two listings
    // comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// Searches the whole relative path, so a temporary folder is found as well as a temporary file.
bool anyTemporary(const std::string& root) {
    const auto names = treeNames(root);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& n) { return n.find(".tavrelo-") != std::string::npos; });
}

} // namespace

TEST(ConverterRunAppliesEvents, EndingEventsCountTheSummaryComesBeforeTheEndAndARerunResets) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/1.png", "/a/2.png", "/a/3.png"});
    // A copy: statuses in the model change during the run, while the ids kept here stay good for
    // addressing events.
    const auto rows = h.model->rows();
    h.model->start();
    EXPECT_TRUE(h.model->job().has_value());
    h.model->start();
    EXPECT_EQ(h.runs.size(), 1u) << "a second start during the run does nothing";
    EXPECT_EQ(h.runs[0].size(), 3u);
    // Drops what start() signalled, so that the log compared below begins with the first flush.
    h.signals.clear();
    const BatchSummary summary{1, 1, 1, 100, 40, false, 0.5};
    h.sender->send(BatchEvent::started(rows[0].item.id));
    h.sender->send(BatchEvent::finished(rows[0].item.id, test::resultFor(rows[0].item, "/a/1.webp")));
    h.sender->send(BatchEvent::failed(rows[1].item.id, ConversionError::unreadableInput()));
    h.sender->send(BatchEvent::cancelled(rows[2].item.id));
    // No row has this id. The event raises the processed count to 4 with three rows listed, but
    // changes no status and adds no position to the signal.
    h.sender->send(BatchEvent::finished(Uuid::random(), test::resultFor(rows[0].item, "/elsewhere.webp")));
    h.sender->send(BatchEvent::completed(summary));
    h.sender->finish();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
    EXPECT_EQ(statusKinds(*h.model), (std::vector<Kind>{Kind::done, Kind::failed, Kind::cancelled}));
    EXPECT_EQ(h.model->rows()[1].status, ConverterModel::RowStatus::failed(ConversionError::unreadableInput()));
    EXPECT_EQ(h.model->processedCount(), 4) << "an ending event of no row still counts";
    EXPECT_EQ(h.model->summary(), summary);
    EXPECT_EQ(h.signals, (std::vector<std::string>{"rowStatuses", "summary", "processedCount", "isRunning"}))
        << "one batch: the summary arrives before the run ends";
    // Row 0 had two events, started and finished, and still appears once: a flush reports each
    // changed position a single time.
    EXPECT_EQ(h.statusChanges.back(), (QList<int>{0, 1, 2}));
    EXPECT_FALSE(h.model->job().has_value());

    h.signals.clear();
    h.statusChanges.clear();
    h.model->start();
    // Read straight after start(), before any event is sent: the reset is done by start() and not
    // by the first flush of the new run.
    EXPECT_EQ(statusKinds(*h.model), (std::vector<Kind>(3, Kind::pending)));
    EXPECT_EQ(h.statusChanges, (std::vector<QList<int>>{{0, 1, 2}}));
    EXPECT_EQ(h.model->processedCount(), 0);
    EXPECT_FALSE(h.model->summary().has_value());
    ASSERT_EQ(h.runs.size(), 2u);
    EXPECT_EQ(h.runs[1].size(), 3u) << "every row again";
    // Ends the second run without a single event, which is enough for isRunning() to drop.
    h.sender->finish();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
}

TEST(ConverterRunAppliesEvents, TheRunUsesTheSettingsOfItsStart) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/1.png"});
    ConverterSettings s = h.model->settings();
    s.useOutputFolder = true;
    s.outputFolderPath = "/out";
    s.preserveFolderStructure = false;
    // The colon does not survive options(): "-x:" reaches the batch as "-x".
    s.suffix = "-x:";
    h.model->setSettings(s);
    h.model->start();
    // Changed while the run is going on; the batch must keep the /out it was started with.
    s.outputFolderPath = "/other";
    h.model->setSettings(s);
    ASSERT_EQ(h.runSettings.size(), 1u);
    // The options may be read from the later settings, because only the folder path has changed
    // since the start.
    EXPECT_EQ(h.runSettings[0], (BatchSettings{h.model->settings().options(), BatchOutputLocation::inFolder("/out"),
                                               false}));
    EXPECT_EQ(h.runSettings[0].options.fileNameSuffix, "-x");
    h.sender->finish();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
}

// start() hands the run copies of the items made ahead of it; whatever
// happened to the list since (a removal, an add, an earlier run), each run
// gets exactly the listed items, in list order.
TEST(ConverterRunAppliesEvents, EachRunGetsTheListedItemsInOrder) {
    ConverterHarness h;
    h.make();
    const auto listedItems = [&] {
        std::vector<BatchInputItem> out;
        for (const auto& row : h.model->rows()) out.push_back(row.item);
        return out;
    };
    const auto runAndEnd = [&] {
        h.model->start();
        ASSERT_TRUE(h.sender.has_value());
        h.sender->finish();
        ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
    };
    h.addAndWait(test::numberedPaths("/a", 2500));
    h.model->remove({h.idAt(3), h.idAt(1200)});
    runAndEnd(); // right after the removal, before any copy was made again
    ASSERT_EQ(h.runs.size(), 1u);
    EXPECT_EQ(h.runs[0], listedItems());
    h.addAndWait(test::numberedPaths("/b", 10));
    runAndEnd();
    // Nothing changes between these two runs, so the second must get the full list again even
    // though the first was already handed its copies.
    runAndEnd();
    ASSERT_EQ(h.runs.size(), 3u);
    // 2500 rows less 2 removed plus 10 added.
    EXPECT_EQ(h.runs[1].size(), 2508u);
    EXPECT_EQ(h.runs[1], listedItems());
    EXPECT_EQ(h.runs[2], listedItems());
}

// Thousands of events already waiting are taken a slice per turn of the
// event loop: none is lost, and within 0.1 s of the start they still reach
// the rows as one batch, at the end.
TEST(ConverterProgressFlush, ABurstOfWaitingEventsArrivesWhole) {
    ConverterHarness h;
    h.make();
    h.addAndWait(test::numberedPaths("/a", 1500));
    const auto rows = h.model->rows();
    h.model->start();
    // Puts 3000 events and the end of the stream into the channel before the event loop gets a
    // turn.
    for (const auto& row : rows) {
        h.sender->send(BatchEvent::started(row.item.id));
        h.sender->send(BatchEvent::finished(row.item.id, test::resultFor(row.item, row.item.url + ".webp")));
    }
    h.sender->finish();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
    EXPECT_EQ(h.model->processedCount(), 1500);
    // The manual clock never moves in this test, so no flush interval can pass and only the flush
    // at the end of the stream is left.
    EXPECT_EQ(h.model->flushCount(), 1);
    EXPECT_EQ(statusKinds(*h.model), std::vector<Kind>(1500, Kind::done));
}

TEST(ConverterProgressFlush, ALoneEventShowsAfterTheIntervalAndEachFlushCountsOnce) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/1.png", "/a/2.png", "/a/3.png"});
    const auto rows = h.model->rows();
    h.model->start();
    h.signals.clear();
    // The first interval counts from the start of the run. An event at 10 ms therefore waits 90 ms
    // more, not a full 100 ms.
    h.clock->advance(10ms);
    h.sender->send(BatchEvent::started(rows[0].item.id));
    // A sleeper on the clock shows that the event has been read and that only the timer holds it
    // back, so the check for pending that follows means something.
    ASSERT_TRUE(test::runUntil([&] { return h.clock->sleeping() == 1; })) << "the flush timer waits";
    EXPECT_EQ(h.model->rows()[0].status.kind, Kind::pending) << "not before 0.1 s";
    h.clock->advance(90ms);
    ASSERT_TRUE(test::runUntil([&] { return h.model->rows()[0].status.kind == Kind::converting; }))
        << "a lone start shows without another event";
    EXPECT_EQ(h.model->flushCount(), 1);

    h.sender->send(BatchEvent::finished(rows[0].item.id, test::resultFor(rows[0].item, "/a/1.webp")));
    h.sender->send(BatchEvent::started(rows[1].item.id));
    h.sender->send(BatchEvent::failed(rows[1].item.id, ConversionError::encodingFailed()));
    ASSERT_TRUE(test::runUntil([&] { return h.clock->sleeping() == 1; }));
    EXPECT_EQ(h.model->processedCount(), 0);
    // The last flush was at 100 ms, so this step to 200 ms completes the next interval and brings
    // all three events at once. Two of them are endings, hence a processed count of 2.
    h.clock->advance(100ms);
    ASSERT_TRUE(test::runUntil([&] { return h.model->processedCount() == 2; }));
    // The first flush held only a start, so it signalled rowStatuses without processedCount. The
    // second signalled both, which gives one and two.
    EXPECT_EQ(h.count("processedCount"), 1) << "once per flush";
    EXPECT_EQ(h.count("rowStatuses"), 2);

    // An event 0.1 s after the last flush flushes at once.
    h.clock->advance(150ms);
    // The clock stands at 350 ms, 150 ms after the last flush, so this event needs no further
    // advance to show.
    h.sender->send(BatchEvent::started(rows[2].item.id));
    ASSERT_TRUE(test::runUntil([&] { return h.model->rows()[2].status.kind == Kind::converting; }));
    h.sender->finish();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
    EXPECT_EQ(h.clock->sleeping(), 0u) << "the timer ends with the run";
}

TEST(ConverterProgressFlush, EventsWithinTheFirstIntervalShowOnlyAtTheEnd) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/1.png", "/a/2.png"});
    const auto rows = h.model->rows();
    h.model->start();
    h.signals.clear();
    for (const auto& row : rows) {
        h.sender->send(BatchEvent::started(row.item.id));
        h.sender->send(BatchEvent::finished(row.item.id, test::resultFor(row.item, row.item.url + ".webp")));
    }
    // The timer is asleep and the clock is not moved again, so it cannot fire. The one flush
    // counted below must come from the end of the stream.
    ASSERT_TRUE(test::runUntil([&] { return h.clock->sleeping() == 1; }));
    EXPECT_TRUE(h.signals.empty()) << "nothing shown before the end";
    h.sender->send(BatchEvent::completed({2, 0, 0, 200, 80, false, 0.05}));
    h.sender->finish();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
    EXPECT_EQ(h.model->flushCount(), 1);
    EXPECT_EQ(h.signals, (std::vector<std::string>{"rowStatuses", "summary", "processedCount", "isRunning"}));
    EXPECT_EQ(statusKinds(*h.model), (std::vector<Kind>(2, Kind::done)));
}

TEST(ConverterCancel, UnstartedRowsEndCancelledAndACancelAfterTheEndDoesNothing) {
    ConverterHarness h;
    h.engine = std::make_shared<test::FakeImageEngine>(std::set{ImageFormat::png, ImageFormat::webp}, true);
    // The real batch service runs here over the fake engine, with one conversion at a time, so the
    // other four files cannot start while the first is held.
    h.make(/*scriptedBatch=*/false, /*concurrency=*/1);
    const test::TempDir dir;
    h.addAndWait(test::numberedPaths(dir.path(), 5));
    h.model->start();
    const std::string first = h.model->rows()[0].item.url;
    // Waits until the first conversion is inside the engine, so that the cancel arrives in the
    // middle of a file and not before the run has begun work.
    h.engine->waitEntered(first);
    ASSERT_TRUE(h.model->job().has_value());
    h.model->job()->cancel();
    // Opened only after the cancel: the file in progress then finds itself cancelled when it goes
    // on, so it ends cancelled like the four that never started.
    h.engine->open(first);
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
    EXPECT_EQ(statusKinds(*h.model), (std::vector<Kind>(5, Kind::cancelled)));
    ASSERT_TRUE(h.model->summary().has_value());
    EXPECT_TRUE(h.model->summary()->wasCancelled);
    EXPECT_EQ(h.model->processedCount(), 5);
    EXPECT_FALSE(h.model->job().has_value()) << "nothing left to cancel";
    EXPECT_EQ(ConverterTexts::summaryLines(*h.model->summary()).front(), "Cancelled: 0 converted, 5 not converted");
}

TEST(ConverterCancel, QuittingDuringARunOfRealFilesLeavesNoTemporaryFile) {
    // libvips has to be initialised before the first image is built.
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    const test::TempDir dir;
    // Twelve large images with two conversions at a time keep the run busy long enough for the
    // quit to arrive in the middle of it.
    for (int i = 0; i < 12; ++i) test::solid(1600, 1200, {20.0 * i, 90, 200}).pngsave(dir.file(std::to_string(i) + ".png").c_str());
    ConverterHarness h;
    // `enumerate` and `runBatch` are left unset, so the model lists the real folder and runs the
    // real batch.
    app::ConverterModel::Services services;
    services.engine = std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current());
    services.maximumConcurrency = 2;
    services.clock = h.clock;
    services.sleeper = h.sleeper;
    ConverterModel model(std::move(services), h.defaults);
    model.add({dir.path()});
    ASSERT_TRUE(test::runUntil([&] { return !model.isEnumerating(); }));
    ASSERT_EQ(model.rows().size(), 12u);
    model.start();
    ASSERT_TRUE(test::runUntil([&] {
        // The progress shows once its flush interval has passed.
        h.clock->advance(app::ConverterModel::flushInterval);
        return std::any_of(model.rows().begin(), model.rows().end(),
                           [](const auto& r) { return r.status.kind == Kind::converting; });
    }));
    // Nothing moves the manual clock any more, so the time limit cannot run out here: the call
    // returns because the batch has ended.
    test::runUntilDone(model.finishForQuit());
    EXPECT_FALSE(model.isRunning()) << "the stream ended within the limit";
    EXPECT_TRUE(model.summary().has_value());
    EXPECT_FALSE(anyTemporary(dir.path()));
}

TEST(ConverterCancel, QuittingWaitsNoLongerThanTheLimit) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/1.png"});
    h.model->start();
    // Starts the coroutine without waiting for it, so that the test can move the clock while it is
    // pending; `finished` tells when it is done.
    auto finished = std::make_shared<test::detail::Finished<void>>();
    test::detail::complete(h.model->finishForQuit(2s), finished);
    // Checked before the event loop turns, so the cancel must come before finishForQuit() first
    // suspends.
    EXPECT_EQ(h.cancels, 1) << "the batch is cancelled at once";
    ASSERT_TRUE(test::runUntil([&] { return h.clock->sleeping() == 1; }));
    h.clock->advance(1999ms);
    // One millisecond short of the limit. This wait is expected to run out, so it is given only 50
    // ms of real time.
    EXPECT_FALSE(test::runUntil([&] { return finished->done; }, 50ms));
    h.clock->advance(1ms);
    ASSERT_TRUE(test::runUntil([&] { return finished->done; })) << "a batch that never ends is left at the limit";
    // The scripted cancel only counts and leaves the stream open. Giving up at the limit therefore
    // does not end the run; that takes the finish() below.
    EXPECT_TRUE(h.model->isRunning());
    h.sender->finish();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
}

TEST(ConverterCancel, AModelThatGoesCancelsAndJoinsItsBatchAndItsPumpDrainsWithoutIt) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/1.png", "/a/2.png"});
    const auto item = h.model->rows()[0].item;
    h.model->start();
    h.sender->send(BatchEvent::started(item.id));
    // Makes sure that the event has been read and a flush is pending, so the model goes while its
    // timer is asleep.
    ASSERT_TRUE(test::runUntil([&] { return h.clock->sleeping() == 1; }));
    h.model.reset();
    // Destroying the model must ask the batch to stop and then wait for it; the two counters
    // record one call each.
    EXPECT_EQ(h.cancels, 1);
    EXPECT_EQ(h.waits, 1) << "joined before the model is gone";
    EXPECT_EQ(h.clock->sleeping(), 0u) << "the flush timer stopped";
    // Sent when the model no longer exists. The reading side outlives it, so taking these events
    // must not touch the model or its rows.
    h.sender->send(BatchEvent::finished(item.id, test::resultFor(item, "/a/1.webp")));
    h.sender->send(BatchEvent::completed({1, 0, 1, 100, 40, true, 0.1}));
    h.sender->finish();
    // Nothing is asserted after this point: the test fails only if draining the stream reaches
    // into the destroyed model and crashes.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents(); // the pump reads the rest and ends without a model
}

TEST(ConverterReveal, WhereTheRunWrote) {
    // Ends `done` of the `rows` conversions and leaves the others without an event. No folder
    // means that the output folder is switched off.
    const auto runWith = [](ConverterHarness& h, int rows, int done, std::optional<std::string> folder) {
        h.make();
        h.addAndWait(test::numberedPaths("/in", rows));
        ConverterSettings s = h.model->settings();
        s.useOutputFolder = folder.has_value();
        s.outputFolderPath = folder;
        h.model->setSettings(s);
        std::vector<BatchEvent> events;
        for (int i = 0; i < done; ++i) {
            const auto& item = h.model->rows()[std::size_t(i)].item;
            // The name 0-1.webp is not what 0.png would give by itself, so the checks can tell
            // names taken from the results from names worked out again.
            events.push_back(BatchEvent::finished(item.id, test::resultFor(item, "/out/" + std::to_string(i) + "-1.webp")));
        }
        h.runScripted(events);
    };
    ConverterHarness folder;
    runWith(folder, 2, 0, "/out");
    folder.model->revealOutputs();
    EXPECT_EQ(folder.revealed, (std::vector<std::vector<std::string>>{{"/out"}})) << "the folder, with nothing done";

    ConverterHarness many;
    runWith(many, 120, 120, std::nullopt);
    many.model->revealOutputs();
    ASSERT_EQ(many.revealed.size(), 1u);
    // 120 outputs are cut to the first 50 in list order, numbers 0 to 49.
    ASSERT_EQ(many.revealed[0].size(), 50u);
    EXPECT_EQ(many.revealed[0].front(), "/out/0-1.webp") << "the names actually written";
    EXPECT_EQ(many.revealed[0].back(), "/out/49-1.webp");

    ConverterHarness none;
    runWith(none, 3, 0, std::nullopt);
    none.model->revealOutputs();
    // With no folder and nothing converted there is nothing to show, so the service is not called
    // at all, not even with an empty list.
    EXPECT_TRUE(none.revealed.empty());

    // Settings changed after the run: still where the run wrote.
    ConverterSettings later = many.model->settings();
    later.useOutputFolder = true;
    later.outputFolderPath = "/somewhere/else";
    many.model->setSettings(later);
    many.model->revealOutputs();
    ASSERT_EQ(many.revealed.size(), 2u);
    // A reveal that followed the current settings would hand over the one folder path; 50 paths
    // show that the place of the run is remembered.
    EXPECT_EQ(many.revealed[1].size(), 50u);

    ConverterHarness before;
    before.make();
    ConverterSettings s = before.model->settings();
    s.useOutputFolder = true;
    s.outputFolderPath = "/chosen";
    before.model->setSettings(s);
    before.model->revealOutputs();
    EXPECT_EQ(before.revealed, (std::vector<std::vector<std::string>>{{"/chosen"}})) << "before any run: the settings";
}

TEST(ConverterPreview, WhichRowAndWhichOptions) {
    ConverterHarness h;
    h.engine = std::make_shared<test::FakeImageEngine>(std::set{ImageFormat::png, ImageFormat::webp}, true);
    h.make();
    h.model->makePreview();
    EXPECT_FALSE(h.model->isPreparingPreview()) << "an empty list does nothing";
    h.addAndWait({"/a/1.png", "/a/2.png"});
    // A copy of the id, because idAt() returns a reference into the list and the row is about to
    // go.
    const Uuid removed = h.idAt(1);
    h.model->remove({removed});
    h.addAndWait({"/a/3.png"});

    // The id no longer has a row, so the preview falls back to the first one, 1.png, as the wait
    // below confirms.
    h.model->makePreview(removed);
    EXPECT_TRUE(h.model->isPreparingPreview());
    h.engine->waitEntered("/a/1.png");
    h.model->makePreview(h.idAt(1)); // ignored while one is held
    // Changes the format while the engine still holds the file, so that the recorded options show
    // when they were taken.
    ConverterSettings s = h.model->settings();
    s.format = ImageFormat::png;
    h.model->setSettings(s);
    h.engine->open("/a/1.png");
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isPreparingPreview(); }));
    // One entry also shows that the ignored call was not kept for later.
    ASSERT_EQ(h.engine->encodedOptions().size(), 1u);
    EXPECT_EQ(h.engine->encodedOptions()[0].outputFormat, ImageFormat::webp) << "the options of the call";
    EXPECT_FALSE(h.engine->entered("/a/3.png"));
    ASSERT_TRUE(h.model->preview().has_value());
    EXPECT_EQ(h.model->preview()->fileName, "1.png");
    EXPECT_EQ(h.model->preview()->originalBytes, 100) << "as listed";
    EXPECT_EQ(h.model->preview()->resultBytes, 7);

    // Accepted now, because the earlier preparation has ended.
    h.model->makePreview(h.idAt(1));
    h.engine->open("/a/3.png");
    // Waits for the name and not just for a value, since the preview of 1.png stays in place until
    // the new one is ready.
    ASSERT_TRUE(test::runUntil([&] { return h.model->preview()->fileName == "3.png"; }));

    // Work that throws still ends the preparation, with a message.
    h.engine->throwing();
    h.model->makePreview();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isPreparingPreview(); }));
    EXPECT_EQ(h.model->errorMessage(), QString("The image could not be encoded."));
    EXPECT_EQ(h.model->preview()->fileName, "3.png");
}

TEST(ConverterPreview, RealFilesWriteNothingAndAFailureKeepsThePreviousPreview) {
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    const test::TempDir dir;
    test::solid(2400, 600, {10, 120, 200}).pngsave(dir.file("wide.png").c_str());
    // The extension makes it an image for the listing, so it gets a row and fails only when its
    // content is read.
    dir.write("notimage.png", "just some text");
    ConverterHarness h;
    app::ConverterModel::Services services;
    // Kept under a name so that the test can encode the same file itself and compare the sizes.
    const auto engine = std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current());
    services.engine = engine;
    services.clock = h.clock;
    services.sleeper = h.sleeper;
    ConverterModel model(std::move(services), h.defaults);
    model.add({dir.file("wide.png"), dir.file("notimage.png")});
    ASSERT_TRUE(test::runUntil([&] { return !model.isEnumerating(); }));
    ASSERT_EQ(model.rows().size(), 2u);
    const auto before = treeNames(dir.path());
    // Looks rows up by the end of their path, so the test does not depend on list order. A name
    // that is not found gives an id that no row has.
    const auto idOf = [&](const std::string& name) {
        for (const auto& row : model.rows())
            if (row.item.url.ends_with("/" + name)) return row.item.id;
        return Uuid::random();
    };

    model.makePreview(idOf("wide.png"));
    ASSERT_TRUE(test::runUntil([&] { return !model.isPreparingPreview(); }));
    ASSERT_TRUE(model.preview().has_value()) << model.errorMessage().value_or("").toStdString();
    const auto& preview = *model.preview();
    ASSERT_TRUE(preview.original && preview.result);
    // Both pictures are scaled down for display: 2400 by 600 becomes 1200 by 300, with the ratio
    // of 4 to 1 kept. resultSize still gives the full size.
    EXPECT_EQ(preview.original->size(), QSize(1200, 300));
    EXPECT_EQ(preview.result->size(), QSize(1200, 300));
    // The byte count must be that of the full conversion and not of the scaled picture. Encoding
    // the same file with the same options gives the number to compare with.
    EXPECT_EQ(preview.resultBytes, std::int64_t(engine->encode(dir.file("wide.png"), model.settings().options())->data.size()));
    EXPECT_EQ(preview.resultSize, QSizeF(2400, 600));
    EXPECT_EQ(preview.format, ImageFormat::webp);
    EXPECT_FALSE(model.errorMessage().has_value());

    model.makePreview(idOf("notimage.png"));
    ASSERT_TRUE(test::runUntil([&] { return !model.isPreparingPreview(); }));
    EXPECT_EQ(model.errorMessage(), QString("The file is not a readable image."));
    ASSERT_TRUE(model.preview().has_value());
    EXPECT_EQ(model.preview()->fileName, "wide.png") << "the previous preview stays";
    EXPECT_EQ(treeNames(dir.path()), before) << "a preview writes nothing";
}

TEST(ConverterRunsRealFiles, AFolderOfMixedFilesConvertsIntoItsStructure) {
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    const test::TempDir dir;
    const test::MixedFolder mixed(dir);
    const std::string& in = mixed.in;

    ConverterHarness h;
    app::ConverterModel::Services services;
    services.engine = std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current());
    services.clock = h.clock;
    services.sleeper = h.sleeper;
    ConverterModel model(std::move(services), h.defaults);
    model.add({in});
    ASSERT_TRUE(test::runUntil([&] { return !model.isEnumerating(); }));
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& row : model.rows())
        listed.emplace_back(std::filesystem::path(row.item.url).filename().string(), row.item.relativeDirectory);
    // Rows come in path order, so in/sub/small.webp stands before in/wide.png. The relative
    // directory begins with the added folder's own name, which is why the outputs land in out/in.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                          {"notimage.png", "in"}, {"photo.jpg", "in"}, {"small.webp", "in/sub"}, {"wide.png", "in"}}));
    EXPECT_EQ(model.skippedCount(), 1);

    const std::string out = dir.file("out");
    ConverterSettings s = model.settings();
    s.format = ImageFormat::webp;
    // Fits each image into a box of 1000 by 1000.
    s.resizeKind = ResizeKind::fit;
    s.resizeWidth = 1000;
    s.resizeHeight = 1000;
    s.useOutputFolder = true;
    s.outputFolderPath = out;
    s.preserveFolderStructure = true;
    model.setSettings(s);
    model.start();
    ASSERT_TRUE(test::runUntil([&] { return !model.isRunning(); }));
    ASSERT_TRUE(model.summary().has_value());
    // The unreadable file is counted as failed and does not stop the run: the other three of the
    // four rows are converted.
    EXPECT_EQ(model.summary()->succeeded, 3);
    EXPECT_EQ(model.summary()->failed, 1);
    for (const auto& row : model.rows()) {
        if (row.item.url.ends_with("notimage.png")) {
            ASSERT_EQ(row.status.kind, Kind::failed);
            EXPECT_EQ(ConverterModel::message(*row.status.error), "The file is not a readable image.");
        } else {
            EXPECT_EQ(row.status.kind, Kind::done) << row.item.url;
        }
    }
    // The output keeps the base name and takes the extension of the new format: in/photo.jpg
    // becomes out/in/photo.webp.
    const auto photo = ImageLoader::loadImage(out + "/in/photo.webp");
    ASSERT_TRUE(photo.hasValue());
    EXPECT_LT(photo->width(), photo->height()) << "upright";
    EXPECT_TRUE(std::filesystem::exists(out + "/in/sub/small.webp"));
    EXPECT_TRUE(std::filesystem::exists(out + "/in/wide.webp"));

    // The second run meets the outputs of the first. Rows that are done are converted again, and
    // since wide.webp is taken the new file becomes wide-1.webp.
    model.start();
    ASSERT_TRUE(test::runUntil([&] { return !model.isRunning(); }));
    EXPECT_EQ(model.summary()->succeeded, 3);
    EXPECT_TRUE(std::filesystem::exists(out + "/in/wide-1.webp")) << "never overwritten";
    EXPECT_TRUE(std::filesystem::exists(out + "/in/sub/small-1.webp"));

    EXPECT_TRUE(mixed.changed().empty());
    EXPECT_FALSE(anyTemporary(dir.path()));

    // Taken after both runs and with the output folder still switched on, so a preview that wrote
    // a file there would show up in the comparison.
    const auto before = treeNames(dir.path());
    // Row 3 is wide.png, by the order checked at the top of this test.
    model.makePreview(model.rows()[3].item.id);
    ASSERT_TRUE(test::runUntil([&] { return !model.isPreparingPreview(); }));
    EXPECT_EQ(model.preview()->fileName, "wide.png");
    EXPECT_EQ(treeNames(dir.path()), before);
}
