/*
 * Runs batches through BatchConversionService and checks the stream of BatchEvents they send, the
 * files they write and what they hold in memory. Scripted engines replace real conversion in the
 * first tests, so a test decides when a conversion ends, stalls or throws. The later tests convert
 * real PNG files with NativeImageEngine. A test reads events with next() or drain() while
 * conversions run elsewhere, so a gated conversion must be opened before its final event is
 * awaited. Some settings have to be made on the engine before run(), since conversions start at
 * once.
 */
#include "ImageProcessing/BatchConversion.h"

#include "Async/MemoryReturn.h"
#include "Files/AtomicFileWriter.h"
#include "Foundation/Paths.h"
#include "ImageProcessing/NativeImageEngine.h"

#include "support/AsyncTest.h"
#include "support/FakeImageEngine.h"
#include "support/ImageFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

using namespace tavrelo;

namespace {

/// The engines below script their conversions and read nothing real.
class ScriptedEngine : public ImageProcessingEngine {
public:
    std::set<ImageFormat> supportedInputFormats() const override { return {}; }
    std::set<ImageFormat> supportedOutputFormats() const override { return {ImageFormat::png}; }
    Expected<EncodedImage, ConversionError> encode(const std::string&, const ConversionOptions&,
                                                   std::stop_token) const override {
        // Fails on purpose: the scripted batches are meant to go through convert(), and one that
        // came here would show up as a failed item.
        return unexpected(ConversionError::encodingFailed());
    }
};

/// An engine whose conversions wait until the test opens their gate.
class GatedEngine : public test::FakeImageEngine {
public:
    GatedEngine() : FakeImageEngine({ImageFormat::png}, true) {}
};

// File names count from 1 while the vector counts from 0, so items[0] is "1.png". The files need
// not exist, as the scripted engines do not open them.
std::vector<BatchInputItem> itemsIn(const std::string& folder, int count) {
    std::vector<BatchInputItem> items;
    for (int i = 1; i <= count; ++i)
        items.push_back({Uuid::random(), folder + "/" + std::to_string(i) + ".png", "", 10, "public.png"});
    return items;
}

// An empty folder chooses output beside the originals; another value is used as the output folder.
// The defaults add no suffix and do not keep the relative folders.
BatchSettings settingsFor(const std::string& folder, std::string suffix = "", bool preserve = false,
                          ImageFormat format = ImageFormat::png) {
    return {{format, 0.8, false, ResizeMode::none(), false, MetadataPolicy::strip, RGBAColor{1, 1, 1, 1},
             std::move(suffix)},
            folder.empty() ? BatchOutputLocation::besideOriginals() : BatchOutputLocation::inFolder(folder),
            preserve};
}

/// Where the scripted engines' batches point: the service creates the folder,
/// so it must be one of the test's own.
const std::string& scriptedOutputFolder() {
    // Static, so the returned reference stays valid for the rest of the process and the scripted
    // batches share one folder.
    static const test::TempDir folder;
    return folder.path();
}

// Blocks the test until the next event arrives; an empty result means the stream has ended.
std::optional<BatchEvent> next(BatchJob& job) {
    return test::runUntilDone(job.events.next());
}

// Returns only after the stream has ended, so whatever holds a conversion back must be released or
// cancelled before this is called.
std::vector<BatchEvent> drain(BatchJob& job) {
    std::vector<BatchEvent> events;
    while (auto e = next(job)) events.push_back(*e);
    return events;
}

// Sets the duration to 0, since measured time would make an exact comparison impossible. For an
// event that is not a completed one it records a failure and returns an empty summary, so the
// caller's comparison can still run.
BatchSummary summaryOf(const std::optional<BatchEvent>& event) {
    EXPECT_TRUE(event && event->kind() == BatchEvent::Kind::completed);
    BatchSummary s = event && event->summary() ? *event->summary() : BatchSummary{};
    s.duration = 0;
    return s;
}

// Three items share two slots. Item 2 is released first, and item 3 may start only once item 2's
// result has been sent, although item 1 is still running. The final summary counts 2 successes, 1
// failure and 0 cancelled items.
TEST(BatchConversion, ANewItemStartsOnlyAfterAResultWasSentAndCompletedComesLast) {
    auto engine = std::make_shared<GatedEngine>();
    const auto items = itemsIn("/in", 3);
    // Has to be set before the batch starts, because the first item begins converting right away.
    engine->failing(items[0].url);
    // The service is a temporary and is gone after this statement, so the batch must own all it
    // needs to go on.
    BatchJob job = BatchConversionService(engine, 2).run(items, settingsFor(scriptedOutputFolder()));
    EXPECT_EQ(next(job), BatchEvent::started(items[0].id));
    EXPECT_EQ(next(job), BatchEvent::started(items[1].id));
    engine->open(items[1].url);
    const auto second = next(job);
    ASSERT_TRUE(second && second->kind() == BatchEvent::Kind::finished);
    EXPECT_EQ(second->id(), items[1].id);
    EXPECT_EQ(second->result()->output, scriptedOutputFolder() + "/2.png");
    EXPECT_EQ(next(job), BatchEvent::started(items[2].id));
    engine->open(items[0].url);
    EXPECT_EQ(next(job), BatchEvent::failed(items[0].id, ConversionError::unreadableInput()));
    engine->open(items[2].url);
    EXPECT_EQ(next(job)->kind(), BatchEvent::Kind::finished);
    EXPECT_EQ(summaryOf(next(job)), (BatchSummary{2, 1, 0, 20, 8, false, 0}));
    EXPECT_FALSE(next(job).has_value());
}

// Five items share two slots. Item 1 notices the cancelling, item 2 is past the point where it
// would, and items 3 to 5 have not started. That gives 1 success and 4 cancelled items, one of
// which had been running.
TEST(BatchConversion, CancellingEndsRunningItemsAndReportsUnstartedOnesInListOrder) {
    auto engine = std::make_shared<GatedEngine>();
    const auto items = itemsIn("/in", 5);
    engine->pastLastCheck(items[1].url);
    BatchJob job = BatchConversionService(engine, 2).run(items, settingsFor(scriptedOutputFolder()));
    EXPECT_EQ(next(job), BatchEvent::started(items[0].id));
    EXPECT_EQ(next(job), BatchEvent::started(items[1].id));
    // A started event does not yet prove that the conversion is inside the engine. Waiting for
    // both makes sure the cancelling below meets conversions that are really running.
    engine->waitEntered(items[0].url);
    engine->waitEntered(items[1].url);
    job.cancel();
    engine->open(items[0].url);
    EXPECT_EQ(next(job), BatchEvent::cancelled(items[0].id));
    engine->open(items[1].url);
    EXPECT_EQ(next(job)->kind(), BatchEvent::Kind::finished) << "past its last check, it finishes";
    // These items never had a started event; they still get one closing event apiece, in list
    // order, so the consumer can account for the whole list.
    for (int i = 2; i < 5; ++i) EXPECT_EQ(next(job), BatchEvent::cancelled(items[i].id));
    EXPECT_EQ(summaryOf(next(job)), (BatchSummary{1, 0, 4, 10, 4, true, 0}));
    EXPECT_FALSE(next(job).has_value());
    job.cancel(); // a completed batch ignores it
}

TEST(BatchConversion, AConsumerThatStopsListeningCancelsTheBatch) {
    auto engine = std::make_shared<GatedEngine>();
    const auto items = itemsIn("/in", 1);
    // Held in an optional so that the job can be destroyed in the middle of the batch.
    std::optional<BatchJob> job = BatchConversionService(engine, 0).run(items, settingsFor(scriptedOutputFolder()));
    EXPECT_EQ(next(*job), BatchEvent::started(items[0].id));
    engine->waitEntered(items[0].url);
    // No cancel() here: destroying the job, and with it the receiving end of the stream, has to be
    // enough.
    job.reset();
    engine->open(items[0].url);
    EXPECT_TRUE(test::runUntil([&] { return engine->sawStop(items[0].url); }))
        << "the running conversion sees the batch cancelled";
}

TEST(BatchConversion, AConcurrencyOfZeroConvertsStrictlyOneItemAtATime) {
    auto engine = std::make_shared<GatedEngine>();
    const auto items = itemsIn("/in", 2);
    BatchJob job = BatchConversionService(engine, 0).run(items, settingsFor(scriptedOutputFolder()));
    EXPECT_EQ(next(job), BatchEvent::started(items[0].id));
    // Opens item 2 before item 1. With two items running at once, its result could arrive first,
    // and the next expectation would see the wrong id.
    engine->open(items[1].url); // would finish at once if it had been started
    engine->open(items[0].url);
    EXPECT_EQ(next(job)->id(), items[0].id);
    EXPECT_EQ(next(job), BatchEvent::started(items[1].id));
    EXPECT_EQ(next(job)->id(), items[1].id);
    EXPECT_EQ(summaryOf(next(job)).succeeded, 2);
}

/// An engine whose conversions write through the atomic writer and stall in
/// the middle, their temporary file on disk, until the batch is cancelled;
/// then they take a little longer to end, as a real conversion does.
class StallingEngine : public ScriptedEngine {
public:
    Expected<ConversionResult, ConversionError> convert(const std::string& source, const ConversionOptions&,
                                                        const std::string& destination,
                                                        std::stop_token stop) const override {
        FileCalls calls = FileCalls::system();
        // The replacement keeps its own copies of the stop token and of the real fsync. It has to
        // take the latter before the assignment, as calls.fsync afterwards refers to the
        // replacement itself.
        calls.fsync = [this, stop, fsync = calls.fsync](int fd) {
            std::unique_lock lock(mutex_);
            stalled_ = true;
            changed_.notify_all();
            // The condition is always false, so a stop request is the one thing that ends this
            // wait; a batch that is not cancelled would stay here for good. Waiting on a stop
            // token is also why the member is a condition_variable_any.
            changed_.wait(lock, stop, [] { return false; });
            lock.unlock();
            // Sleeps without the lock and leaves a gap between the stop request and the end of the
            // conversion. A cancelAndWait() that only cancelled and did not wait would return
            // within that gap and be caught.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return fsync(fd);
        };
        auto written = AtomicFileWriter::writeNew("bytes", destination, stop, calls);
        // Marked as returned only after writeNew has come back, so returned() being true means
        // that the writer's own work, cleaning up included, is over.
        std::lock_guard lock(mutex_);
        returned_ = true;
        // Cancelling keeps its own error here; if it were folded into the write failure, the batch
        // would count the item as failed and not as cancelled.
        if (!written)
            return unexpected(written.error() == AtomicWriteError::cancelled
                                  ? ConversionError::cancelled()
                                  : ConversionError::destinationNotWritable());
        return ConversionResult{source, *written, 10, 5, Size{1, 1}, {}};
    }

    // Tests the flag under the lock, so a stall that happened before this call is noticed too and
    // not waited for a second time.
    void waitStalled() const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stalled_; });
    }
    bool returned() const {
        std::lock_guard lock(mutex_);
        return returned_;
    }

private:
    // Mutable because convert() is const but has to record its progress, which the test thread
    // reads under the same mutex.
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    mutable bool stalled_ = false, returned_ = false;
};

// The owner going away (the application quitting) cancels its running batch
// and waits for its end: nothing of the batch is left running, and no
// temporary file stays beside the user's images.
TEST(BatchConversion, TheOwnerCancelsAndWaitsForTheEndOfARunningBatch) {
    auto engine = std::make_shared<StallingEngine>();
    const test::TempDir out;
    const auto items = itemsIn("/in", 3);
    BatchJob job = BatchConversionService(engine, 1).run(items, settingsFor(out.path()));
    engine->waitStalled();
    // With a concurrency of 1 a single item is running, so exactly one temporary file may be
    // there.
    ASSERT_EQ(out.names().size(), 1u) << "the conversion's temporary file";

    job.cancelAndWait();
    EXPECT_TRUE(engine->returned());
    EXPECT_EQ(out.names(), std::set<std::string>{}) << "no temporary file left, nothing written";
    // The one remaining owner is this test's own pointer; a higher count would mean that something
    // of the batch still holds the engine.
    EXPECT_EQ(engine.use_count(), 1) << "the batch's thread let go of everything it held";
    const std::vector<BatchEvent> events = drain(job);
    // The events were kept while nobody was reading and can be read after the end: one started,
    // three cancelled and one completed.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1], BatchEvent::cancelled(items[0].id));
    EXPECT_EQ(summaryOf(events.back()), (BatchSummary{0, 0, 3, 0, 0, true, 0}));

    job.cancelAndWait(); // an ended batch returns at once
}

TEST(BatchConversion, AJobWithoutActionsIgnoresCancelling) {
    auto [sender, receiver] = AsyncChannel<BatchEvent>::make(Buffering::unbounded());
    // The second member is left empty, so the job has nothing to call when it is cancelled; both
    // functions must cope with that, on a const job as well.
    const BatchJob job{std::move(receiver), {}};
    EXPECT_NO_THROW(job.cancel());
    EXPECT_NO_THROW(job.cancelAndWait());
}

/// An engine that fails with something other than a conversion error.
class ThrowingEngine : public ScriptedEngine {
public:
    Expected<ConversionResult, ConversionError> convert(const std::string& source, const ConversionOptions&,
                                                        const std::string& destination,
                                                        std::stop_token) const override {
        // Only the first item throws, which lets the second show that the batch carries on.
        if (source.ends_with("1.png")) throw std::runtime_error("unexpected");
        return ConversionResult{source, destination, 1, 1, Size{1, 1}, {}};
    }
};

TEST(BatchConversion, AnUnexpectedErrorFailsItsItemAsEncodingFailedAndTheBatchGoesOn) {
    const auto items = itemsIn("/in", 2);
    BatchJob job =
        BatchConversionService(std::make_shared<ThrowingEngine>(), 1).run(items, settingsFor(scriptedOutputFolder()));
    EXPECT_EQ(next(job), BatchEvent::started(items[0].id));
    EXPECT_EQ(next(job), BatchEvent::failed(items[0].id, ConversionError::encodingFailed()));
    EXPECT_EQ(next(job), BatchEvent::started(items[1].id));
    EXPECT_EQ(next(job)->kind(), BatchEvent::Kind::finished);
    // The totals of 1 and 1 come from the result the engine returned, not from the 10 that itemsIn
    // puts into the item.
    EXPECT_EQ(summaryOf(next(job)), (BatchSummary{1, 1, 0, 1, 1, false, 0}));
}

TEST(BatchConversion, AnEmptyListGivesExactlyOneCompletedEvent) {
    BatchJob job =
        BatchConversionService(std::make_shared<GatedEngine>(), 3).run({}, settingsFor(scriptedOutputFolder()));
    // A default summary has nothing counted and is not marked as cancelled.
    EXPECT_EQ(summaryOf(next(job)), BatchSummary{});
    EXPECT_FALSE(next(job).has_value());
}

TEST(BatchConversion, ConcurrencyTable) {
    // The results follow the number of cores less one, held between 1 and 4: 3 cores give 2, 64
    // give 4, and both 1 and 0 give 1.
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {64, 4}, {0, 1}};
    for (const auto& [cores, expected] : cases) EXPECT_EQ(BatchConversionService::defaultConcurrency(cores), expected);
    // An explicit concurrency below one is raised to one, since a batch without a slot could never
    // start an item.
    EXPECT_EQ(BatchConversionService(std::make_shared<GatedEngine>(), 0).maximumConcurrency(), 1);
    EXPECT_EQ(BatchConversionService(std::make_shared<GatedEngine>(), -3).maximumConcurrency(), 1);
}

/// `count` times "界", three bytes each.
std::string wideStem(int count) {
    // Three bytes per character make a careless cut visible: a length that is not a multiple of
    // three would split a character and leave invalid UTF-8.
    std::string stem;
    for (int i = 0; i < count; ++i) stem += "界";
    return stem;
}

// Checks the name a batch asks for before the writer adds a number. In the last case the name has
// to stay within 255 bytes with five kept free for "-9999": 81 characters are 243 bytes, and
// "-s.jpg" brings them to 249, or 254 with the number. An 82nd character would make 257.
TEST(BatchConversion, PreferredDestinationTable) {
    struct Case {
        std::string url, relativeDirectory;
        BatchSettings settings;
        std::optional<std::string> expected;
    };
    // Relative folders count only when the structure is kept, and their "." and ".." parts are
    // dropped, so "../x/./y" stays below the output folder. A suffix containing a slash or a zero
    // byte gives no destination at all. The suffix ".." has no slash and is just text within the
    // name: "a", ".." and ".png" make "a...png". Only the last extension is replaced, which keeps
    // "archive.tar" whole.
    const std::vector<Case> cases = {
        {"/in/Shots/2024/a.png", "Shots/2024", settingsFor("/F", "-small", true, ImageFormat::jpeg),
         "/F/Shots/2024/a-small.jpg"},
        {"/in/Shots/2024/a.png", "Shots/2024", settingsFor("/F", "-small", false, ImageFormat::jpeg), "/F/a-small.jpg"},
        {"/in/a.png", "../x/./y", settingsFor("/F", "", true), "/F/x/y/a.png"},
        {"/in/a.png", "", settingsFor("/F", "", true), "/F/a.png"},
        {"/in/archive.tar.png", "", settingsFor("", "", false, ImageFormat::webp), "/in/archive.tar.webp"},
        {"/in/noext", "", settingsFor("", "-x", false, ImageFormat::tiff), "/in/noext-x.tiff"},
        {"/in/a.png", "", settingsFor("/F", "/../../.bashrc"), std::nullopt},
        {"/in/a.png", "", settingsFor("/F", "a/b"), std::nullopt},
        {"/in/a.png", "", settingsFor("/F", std::string("x\0y", 3)), std::nullopt},
        {"/in/a.png", "", settingsFor("/F", ".."), "/F/a...png"},
        // 300 bytes of stem: cut at a character, with room for the writer's "-9999".
        {"/in/" + wideStem(100) + ".png", "", settingsFor("/F", "-s", false, ImageFormat::jpeg),
         "/F/" + wideStem(81) + "-s.jpg"},
    };
    for (const auto& c : cases) {
        const BatchInputItem item{Uuid::random(), c.url, c.relativeDirectory, 0, "public.png"};
        EXPECT_EQ(BatchConversionService::preferredDestination(item, c.settings), c.expected) << c.url;
    }
}

TEST(BatchConversion, OutputLocationJson) {
    EXPECT_EQ(*encodeJson(BatchOutputLocation::besideOriginals().toJson()), R"({"besideOriginals":{}})");
    const auto folder = BatchOutputLocation::inFolder("/tmp/My Shots");
    // The folder is written as a file URL with a closing slash and an encoded space, and
    // encodeJson escapes the slashes. Decoding has to undo all of this, or the comparison with the
    // original value below would fail.
    EXPECT_EQ(*encodeJson(folder.toJson()), R"({"folder":{"_0":"file:\/\/\/tmp\/My%20Shots\/"}})");
    EXPECT_EQ(*decodeJson<BatchOutputLocation>(folder.toJson()), folder);
    EXPECT_EQ(*decodeJsonText<BatchOutputLocation>(R"({"besideOriginals":{},"x":1})"),
              BatchOutputLocation::besideOriginals());
    // In order: no known key, both keys at once, a folder without its value, a folder that is not
    // an object, and a URL that is not a file URL.
    for (const char* bad : {R"({})", R"({"besideOriginals":{},"folder":{"_0":"file:///a/"}})", R"({"folder":{}})",
                            R"({"folder":1})", R"({"folder":{"_0":"https://example.org/"}})"})
        EXPECT_FALSE(decodeJsonText<BatchOutputLocation>(bad).hasValue()) << bad;
    EXPECT_EQ(decodeJsonText<BatchOutputLocation>("{}").error().description, kInvalidNumberOfKeys);
}

TEST(BatchConversion, RealConversionsNameOutputsWithoutEverReplacingAFile) {
    test::TempDir dir;
    for (const char* path : {"one/Shots/2024/a.png", "two/a.png", "beside/b.png"}) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(path)).parent_path());
        test::solid(12, 8, {10, 20, 30}).pngsave(dir.file(path).c_str());
    }
    // The second item of the first batch needs a folder with this name, and the regular file in
    // its place makes creating it fail.
    dir.write("out/Blocked", "a file where a folder is needed");
    auto engine = std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current());
    const BatchConversionService service(engine, 2);
    auto item = [&](const char* path, const char* rel) {
        return BatchInputItem{Uuid::random(), dir.file(path), rel, 0, "public.png"};
    };

    // Kept structure; a blocked folder fails only its own item.
    BatchJob kept = service.run({item("one/Shots/2024/a.png", "Shots/2024"), item("two/a.png", "Blocked")},
                                settingsFor(dir.file("out"), "-small", true, ImageFormat::jpeg));
    const auto keptEvents = drain(kept);
    // A started event and a closing one for each of the two items, then the completed event.
    ASSERT_EQ(keptEvents.size(), 5u);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("out/Shots/2024/a-small.jpg")));
    EXPECT_EQ(summaryOf(keptEvents.back()).succeeded, 1);
    EXPECT_EQ(summaryOf(keptEvents.back()).failed, 1);

    // Flat: two a.png from different folders become a-small and a-small-1.
    BatchJob flat = service.run({item("one/Shots/2024/a.png", "Shots/2024"), item("two/a.png", "")},
                                settingsFor(dir.file("flat"), "-small", false, ImageFormat::jpeg));
    EXPECT_EQ(summaryOf(drain(flat).back()).succeeded, 2);
    // Which of the two items gets the plain name depends on which finishes first, so the test
    // checks that both files exist and not whose they are.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("flat/a-small.jpg")));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("flat/a-small-1.jpg")));

    // Beside the originals, png to png: the source stays, the output is "-1".
    const std::string original = test::readFile(dir.file("beside/b.png"));
    BatchJob beside = service.run({item("beside/b.png", "")}, settingsFor(""));
    const auto besideEvents = drain(beside);
    // With a single item the order is fixed: started at 0, the result at 1, completed at 2.
    ASSERT_EQ(besideEvents[1].kind(), BatchEvent::Kind::finished);
    EXPECT_EQ(besideEvents[1].result()->output, dir.file("beside/b-1.png"));
    EXPECT_EQ(test::readFile(dir.file("beside/b.png")), original);

    // A long name with a suffix would pass 255 bytes: its stem gives way, the
    // suffix stays, and the writer's numbering still fits.
    const std::string longName = wideStem(83) + ".png";
    std::filesystem::create_directories(dir.file("long"));
    test::solid(12, 8, {10, 20, 30}).pngsave(dir.file("long/" + longName).c_str());
    // The second run finds the first one's output in the same folder and must number its own, with
    // the stem cut at the same place.
    for (int run = 0; run < 2; ++run) {
        BatchJob longJob = service.run({item(("long/" + longName).c_str(), "")},
                                       settingsFor(dir.file("long-out"), "-small", false, ImageFormat::jpeg));
        const auto longEvents = drain(longJob);
        ASSERT_EQ(longEvents[1].kind(), BatchEvent::Kind::finished)
            << (longEvents[1].error() ? describe(*longEvents[1].error()) : "");
        const std::string written = paths::lastComponent(longEvents[1].result()->output);
        EXPECT_EQ(written, wideStem(80) + (run == 0 ? "-small.jpg" : "-small-1.jpg"));
    }

    // A suffix that leaves the folder is refused and writes nothing anywhere.
    BatchJob escaping = service.run({item("beside/b.png", "")}, settingsFor(dir.file("esc"), "/../x"));
    const auto escapingEvents = drain(escaping);
    // The refused item still gets its started event first, and the failure carries the same id.
    EXPECT_EQ(escapingEvents[1], BatchEvent::failed(escapingEvents[0].id(), ConversionError::destinationNotWritable()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.png")));
    // The refusal has to come before the output folder is created, so not even an empty folder
    // remains.
    EXPECT_FALSE(std::filesystem::exists(dir.file("esc")));
}

} // namespace

namespace {

/// The libvips worker threads of this process now.
int libvipsWorkers() {
    // Linux lists the threads of a process under /proc/self/task, each with its name in a file
    // called comm. A thread may end while the list is being read; its name then cannot be read and
    // it is not counted.
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "libvips worker") ++count;
    }
    return count;
}

// Writes real PNG files of one colour and the given size into the folder "in" and returns an item
// for each, in the order of their numbers.
std::vector<BatchInputItem> realPngs(test::TempDir& dir, int count, int width, int height) {
    std::vector<BatchInputItem> items;
    for (int i = 0; i < count; ++i) {
        const std::string path = dir.file("in/" + std::to_string(i) + ".png");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::solid(width, height, {40, 90, 160}).pngsave(path.c_str());
        items.push_back(BatchInputItem{Uuid::random(), path, "", 0, "public.png"});
    }
    return items;
}

TEST(BatchConversion, AfterARealBatchTheHeapIsTrimmedAndLibvipsWorkersEnd) {
    test::TempDir dir;
    const BatchConversionService service(std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current()), 2);
    // The counter belongs to the process and earlier tests may have raised it, so only the
    // increase from here on says anything.
    const unsigned long long trimsBefore = freeMemoryReturns();
    BatchJob job = service.run(realPngs(dir, 3, 900, 700), settingsFor(dir.file("out"), "", false, ImageFormat::jpeg));
    const auto events = drain(job);
    ASSERT_EQ(summaryOf(events.back()).succeeded, 3);
    // Polls with runUntil because the memory may be returned a little after the completed event
    // has been read.
    EXPECT_TRUE(test::runUntil([&] { return freeMemoryReturns() > trimsBefore; }));
    // libvips ends a worker that has waited idle for a while; nothing of the
    // batch may keep one busy, nor start new ones.
    EXPECT_TRUE(test::runUntil([] { return libvipsWorkers() == 0; }));
}

TEST(BatchConversion, ConversionsSideBySideNeverHoldMoreThanTheEnginesBudgetUnlessAlone) {
    test::TempDir dir;
    // All four images have the same size, which is what lets one conversion's reservation stand
    // for any of the others below.
    const auto items = realPngs(dir, 4, 1200, 800);
    const auto settings = settingsFor(dir.file("out"), "", false, ImageFormat::jpeg);
    // Converts the same items under a given budget and returns the highest amount reserved at one
    // time. Each call makes a new budget, so an earlier run's peak cannot show in a later one. The
    // runs share an output folder, where later outputs get numbered names.
    const auto convert = [&](std::int64_t budgetBytes, int concurrency) {
        auto budget = std::make_shared<MemoryBudget>(budgetBytes);
        const BatchConversionService service(
            std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current(), budget), concurrency);
        BatchJob job = service.run(items, settings);
        EXPECT_EQ(summaryOf(drain(job).back()).succeeded, 4);
        return budget->peakReserved();
    };
    // One at a time: what one conversion reserves.
    const std::int64_t one = convert(NativeImageEngine::workingMemoryBudget, 1);
    // If nothing were reserved, the comparisons below would be 0 against 0 and prove nothing.
    ASSERT_GT(one, 0);
    // Four at once with room for one and a half: never two together.
    EXPECT_EQ(convert(one + one / 2, 4), one);
    // Room for none: each still goes, alone.
    EXPECT_EQ(convert(1, 4), one);
}

} // namespace
