/*
 * Covers how the converter's list is filled and emptied, when a run may start and how settings are
 * kept. The tests drive the model through a harness and then check the rows, the counters derived
 * from them and the ordered log of signals. Adds finish asynchronously, so a test waits until
 * isEnumerating() drops before it relies on the merged rows. The overlapping cases hold the gate,
 * which lets them decide what happens between an add and its merge.
 */
#include "ConverterModelHarness.h"

#include "support/LogCapture.h"

using namespace tavrelo;
using namespace tavrelo::app;
using test::ConverterHarness;

namespace {

std::vector<std::string> listedPaths(const ConverterModel& model) {
    std::vector<std::string> out;
    for (const auto& row : model.rows()) out.push_back(row.item.url);
    return out;
}

} // namespace

TEST(ConverterAddFiles, AnEmptyListChangesNothing) {
    ConverterHarness h;
    h.make();
    h.model->add({});
    // Not even isEnumerating may go on and off for an empty add.
    EXPECT_TRUE(h.signals.empty());
    EXPECT_FALSE(h.model->isEnumerating());
}

TEST(ConverterAddFiles, AMergeAppendsCountsAndEndsTheEnumerationLast) {
    ConverterHarness h;
    h.make();
    h.model->add({"/a/b.png", "/a/notes.txt"});
    EXPECT_TRUE(h.model->isEnumerating());
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isEnumerating(); }));
    EXPECT_EQ(listedPaths(*h.model), (std::vector<std::string>{"/a/b.png"}));
    EXPECT_EQ(h.model->skippedCount(), 1);
    // The first isEnumerating comes from add() itself and the last one after the merge, so a
    // listener that reacts to the end finds rows and counters already up to date.
    EXPECT_EQ(h.signals, (std::vector<std::string>{"isEnumerating", "rows", "skippedCount", "totalBytes",
                                                   "formatCounts", "isEnumerating"}));
}

TEST(ConverterAddFiles, DuplicatesByStandardisedPathOnly) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/b.png"});
    // Both paths become /a/b.png once "." and ".." are worked out, so neither adds a row.
    h.addAndWait({"/a/./b.png", "/a/x/../b.png"});
    EXPECT_EQ(h.model->rows().size(), 1u) << "the same standardised path";
    h.addAndWait({"/link/b.png"}); // a symbolic link to /a is not resolved
    EXPECT_EQ(listedPaths(*h.model), (std::vector<std::string>{"/a/b.png", "/link/b.png"}));
    EXPECT_EQ(h.count("skippedCount"), 3) << "every add adds to the count, even 0";
}

TEST(ConverterAddFiles, TheCapacityIsTheEnumeratorsLimit) {
    ConverterHarness h;
    h.make();
    h.addAndWait(test::numberedPaths("/many", 9990));
    EXPECT_FALSE(h.model->truncated());
    // With 9990 rows listed there is room for 10 of these 50, which makes 10000 rows and sets
    // truncated.
    h.addAndWait(test::numberedPaths("/more", 50));
    EXPECT_EQ(h.model->rows().size(), 10000u);
    EXPECT_TRUE(h.model->truncated());

    ConverterHarness one;
    one.make();
    one.addAndWait(test::numberedPaths("/many", 9999));
    // The one file the limit lets through is listed already: nothing added, still cut.
    one.addAndWait({"/many/0.png", "/new/1.png"});
    // 9999 rows leave a limit of 1, which /many/0.png uses up. /new/1.png is cut before the merge
    // drops the duplicate, so one place stays free and truncated is set all the same.
    EXPECT_EQ(one.model->rows().size(), 9999u);
    EXPECT_TRUE(one.model->truncated());
}

TEST(ConverterAddFiles, AnAddAfterARunClearsTheSummaryAndTheCountAndIsRefusedDuringOne) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/1.png"});
    const BatchInputItem item = h.model->rows()[0].item;
    h.model->start();
    h.model->add({"/a/2.png"});
    EXPECT_FALSE(h.model->isEnumerating()) << "refused during a run";
    h.sender->send(BatchEvent::finished(item.id, test::resultFor(item, "/a/1.webp")));
    h.sender->send(BatchEvent::completed({1, 0, 0, 100, 40, false, 0.1}));
    h.sender->finish();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
    EXPECT_EQ(h.model->processedCount(), 1);
    ASSERT_TRUE(h.model->summary().has_value());
    h.addAndWait({"/a/1.png"}); // adds no row, still an add
    EXPECT_FALSE(h.model->summary().has_value());
    EXPECT_EQ(h.model->processedCount(), 0);
    EXPECT_EQ(h.model->rows().size(), 1u);
}

TEST(ConverterOverlappingAdds, OneFileTwiceIsListedOnceAndTheEnumerationEndsWithTheLastAdd) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/0.png"});
    h.gate->hold();
    h.model->add({"/a/1.png"});
    h.model->add({"/a/1.png"});
    // Two enumerations at the gate show that the adds run side by side; were they queued, the
    // second would not arrive before the first is released.
    ASSERT_TRUE(test::runUntil([&] { return h.gate->waiting() == 2; }));
    EXPECT_TRUE(h.model->isEnumerating());
    // Three so far: on and off for the add of 0.png, then on for the first of the two held adds.
    // The second held add changes nothing, as the flag is on already.
    EXPECT_EQ(h.count("isEnumerating"), 3) << "on at each first add only, then off";
    h.gate->releaseOne();
    // Both adds carry the same path, so it does not matter which one the gate lets through. That
    // one brings the list to two rows, and the other finds its file listed.
    ASSERT_TRUE(test::runUntil([&] { return h.model->rows().size() == 2; }));
    EXPECT_TRUE(h.model->isEnumerating());
    EXPECT_FALSE(h.model->canStart()) << "an add is still collecting";
    h.gate->releaseOne();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isEnumerating(); }));
    EXPECT_EQ(listedPaths(*h.model), (std::vector<std::string>{"/a/0.png", "/a/1.png"}));
    EXPECT_TRUE(h.model->canStart());
}

TEST(ConverterOverlappingAdds, ARowRemovedDuringAnAddStaysOut) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/0.png", "/a/1.png"});
    h.gate->hold();
    // Names 0.png while it is still listed. The row is removed before the merge, when 0.png is no
    // longer a duplicate, and yet the merge must not bring it back.
    h.model->add({"/a/0.png", "/a/2.png"});
    ASSERT_TRUE(test::runUntil([&] { return h.gate->waiting() == 1; }));
    h.model->remove({h.idAt(0)});
    EXPECT_EQ(listedPaths(*h.model), (std::vector<std::string>{"/a/1.png"})) << "removing works while enumerating";
    h.gate->releaseOne();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isEnumerating(); }));
    EXPECT_EQ(listedPaths(*h.model), (std::vector<std::string>{"/a/1.png", "/a/2.png"}));
}

TEST(ConverterOverlappingAdds, TheCapacityLeftAtMergeClampsTheSecondAdd) {
    ConverterHarness h;
    h.make();
    h.addAndWait(test::numberedPaths("/many", 9995));
    h.gate->hold();
    // Both adds begin with 5 places free, so neither enumeration is cut by its limit. The first
    // merge fills the list to 10000 and the second finds no room, which can be noticed only at the
    // merge.
    h.model->add(test::numberedPaths("/first", 5));
    h.model->add(test::numberedPaths("/second", 5));
    ASSERT_TRUE(test::runUntil([&] { return h.gate->waiting() == 2; }));
    h.gate->releaseOne();
    h.gate->releaseOne();
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isEnumerating(); }));
    EXPECT_EQ(h.model->rows().size(), 10000u);
    EXPECT_TRUE(h.model->truncated()) << "the second add lost its files at the merge";
}

TEST(ConverterFormatCounts, LabelsCountsTiesAndTotals) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/1.png", "/a/2.png", "/a/3.png", "/a/noextension", "/a/icon.ico"});
    // A path without an extension and the .ico file share the label "?". Five items of 100 bytes
    // make the total of 500.
    EXPECT_EQ(h.model->formatCounts(), (std::vector<FormatCount>{{"PNG", 3}, {"?", 2}}));
    EXPECT_EQ(h.model->totalBytes(), 500);
    h.model->clear();
    // .jpg and .jpeg count together as JPEG, which ties with PNG at two, and .tif is shown as
    // TIFF.
    h.addAndWait({"/b/1.png", "/b/2.jpg", "/b/3.png", "/b/4.jpeg", "/b/5.tif"});
    EXPECT_EQ(h.model->formatCounts(), (std::vector<FormatCount>{{"JPEG", 2}, {"PNG", 2}, {"TIFF", 1}}))
        << "a tie comes in label order";
    h.signals.clear();
    // No row has this id, so the list keeps its content. It is assigned again even so, and only
    // totalBytes compares the values before it signals.
    h.model->remove({Uuid::random()});
    EXPECT_EQ(h.count("rows"), 1) << "every assignment signals";
    EXPECT_EQ(h.count("formatCounts"), 1);
    EXPECT_EQ(h.count("totalBytes"), 0) << "an equal value is silent";
}

TEST(ConverterFormatCounts, ClearResetsTheListAndItsCountersButNotThePreviewState) {
    ConverterHarness h;
    h.make();
    h.addAndWait({"/a/1.png", "/a/x.txt"});
    // Set through the model so that there is something for clear() to leave alone.
    h.model->setErrorMessage(QString("kept"));
    h.model->clear();
    EXPECT_TRUE(h.model->rows().empty());
    EXPECT_EQ(h.model->skippedCount(), 0);
    EXPECT_EQ(h.model->totalBytes(), 0);
    EXPECT_TRUE(h.model->formatCounts().empty());
    EXPECT_EQ(h.model->errorMessage(), QString("kept"));
}

TEST(ConverterStartRules, CanStartTable) {
    struct Case {
        const char* name;
        bool rows;
        bool useFolder;
        std::optional<std::string> folder;
        bool expected;
    };
    // With the folder switched on its path must be absolute, but the folder need not exist: the
    // last case may start.
    const std::vector<Case> cases = {
        {"empty", false, false, std::nullopt, false},
        {"beside originals", true, false, std::nullopt, true},
        {"folder on without a path", true, true, std::nullopt, false},
        {"folder on with an empty path", true, true, "", false},
        {"folder on with a relative path", true, true, "out", false},
        {"folder on with a missing folder", true, true, "/nowhere/at/all", true},
    };
    for (const auto& c : cases) {
        ConverterHarness h;
        h.make();
        if (c.rows) h.addAndWait({"/a/1.png"});
        ConverterSettings s = h.model->settings();
        s.useOutputFolder = c.useFolder;
        s.outputFolderPath = c.folder;
        h.model->setSettings(s);
        EXPECT_EQ(h.model->canStart(), c.expected) << c.name;
        // Called in the refused cases as well, since start() has to apply the rule itself and must
        // not rely on the caller having asked canStart().
        h.model->start();
        EXPECT_EQ(h.runs.size(), c.expected ? 1u : 0u) << c.name;
        // A refused start leaves no sender. An accepted run goes on until its stream is finished,
        // so it is ended here before the harness goes.
        if (h.sender) h.sender->finish();
        ASSERT_TRUE(test::runUntil([&] { return !h.model->isRunning(); }));
    }

    ConverterHarness running;
    running.make();
    running.addAndWait({"/a/1.png"});
    running.model->start();
    EXPECT_FALSE(running.model->canStart()) << "during a run";
    running.sender->finish();
    ASSERT_TRUE(test::runUntil([&] { return !running.model->isRunning(); }));

    ConverterHarness enumerating;
    enumerating.make();
    enumerating.addAndWait({"/a/1.png"});
    // Held only after the first file is listed, so that the pending add is the one thing that
    // prevents a start.
    enumerating.gate->hold();
    enumerating.model->add({"/a/2.png"});
    EXPECT_FALSE(enumerating.model->canStart()) << "during an enumeration";
    enumerating.gate->releaseOne();
    ASSERT_TRUE(test::runUntil([&] { return !enumerating.model->isEnumerating(); }));
}

TEST(ConverterStartRules, OfferedFormatsAndTheChoosers) {
    ConverterHarness h;
    // Replaced before make(), which hands the engine to the model. HEIC is left out of the formats
    // offered although this engine can write it.
    h.engine = std::make_shared<test::FakeImageEngine>(std::set{ImageFormat::png, ImageFormat::webp, ImageFormat::heic});
    h.make();
    EXPECT_EQ(h.model->availableFormats(), (std::vector<ImageFormat>{ImageFormat::webp, ImageFormat::png}));

    // The scripted enumeration lists each path as one item, so the folder /b shows up as a row of
    // its own.
    h.dialogs->filesAndFoldersAnswers.push_back({"/a/1.png", "/b"});
    test::runUntilDone(h.model->chooseFiles());
    ASSERT_TRUE(test::runUntil([&] { return !h.model->isEnumerating(); }));
    EXPECT_EQ(h.dialogs->filesAndFoldersPrompts, (std::vector<QString>{"Add"}));
    EXPECT_EQ(listedPaths(*h.model), (std::vector<std::string>{"/a/1.png", "/b"})) << "one add with every path";
    h.signals.clear();
    test::runUntilDone(h.model->chooseFiles()); // cancelled
    EXPECT_TRUE(h.signals.empty());

    // Choosing a folder sets the path, then turns the folder on: two saves.
    ConverterSettings off = h.model->settings();
    off.useOutputFolder = false;
    h.model->setSettings(off);
    // Counted from here because the assignment just above may have saved already.
    const int writes = h.defaults->writeCount();
    h.dialogs->folderAnswers.push_back(std::string("/home/u/Converted"));
    test::runUntilDone(h.model->chooseOutputFolder());
    EXPECT_EQ(h.model->settings().outputFolderPath, std::string("/home/u/Converted"));
    EXPECT_TRUE(h.model->settings().useOutputFolder);
    EXPECT_EQ(h.defaults->writeCount(), writes + 2);
    test::runUntilDone(h.model->chooseOutputFolder()); // cancelled
    EXPECT_EQ(h.defaults->writeCount(), writes + 2);
}

TEST(ConverterSettingsPersistence, SavesOnChangeOnlyAndKeepsWhatCannotBeWritten) {
    ConverterHarness h;
    h.make();
    EXPECT_EQ(h.model->settings(), ConverterSettings{});
    h.model->setSettings(h.model->settings());
    // Building the model and assigning equal settings must both leave the store alone; only a real
    // change is written.
    EXPECT_EQ(h.defaults->writeCount(), 0);
    EXPECT_EQ(h.count("settings"), 0);

    ConverterSettings changed = h.model->settings();
    changed.quality = 0.6;
    changed.suffix = "-web";
    h.model->setSettings(changed);
    EXPECT_EQ(h.defaults->writeCount(), 1);
    EXPECT_EQ(h.count("settings"), 1);
    EXPECT_EQ(ConverterSettings::load(*h.defaults), changed);

    test::LogCapture log;
    // Writes fail from here on. The change must still take effect in the model, with exactly one
    // line in the log.
    h.defaults->setWriteFailure(DefaultsWriteError{DefaultsWriteError::Cause::notWritable, 28, "disk full"});
    ConverterSettings failing = changed;
    failing.lossless = true;
    h.model->setSettings(failing);
    EXPECT_EQ(h.model->settings(), failing) << "kept in effect";
    const auto lines = log.messages("conversion");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Saving converter settings failed: ")) << lines[0];
}

TEST(ConverterSettingsPersistence, AFormatTheEngineCannotWriteIsPngInMemoryOnly) {
    ConverterSettings stored;
    stored.format = ImageFormat::heic;
    stored.quality = 0.7;
    // The encoded record is kept so that the test can later show that loading did not rewrite the
    // store.
    const std::string bytes = *encodeRecord(stored);
    ConverterHarness h;
    h.defaults = std::make_shared<MemoryDefaultsDomain>(
        MemoryDefaultsDomain::Dictionary{{std::string(ConverterSettings::defaultsKey), DefaultsValue::fromData(bytes)}});
    h.make();
    // Only the format is replaced; the stored quality of 0.7 comes through.
    EXPECT_EQ(h.model->settings().format, ImageFormat::png);
    EXPECT_EQ(h.model->settings().quality, 0.7);
    EXPECT_EQ(h.defaults->value(ConverterSettings::defaultsKey), DefaultsValue::fromData(bytes))
        << "untouched until a change";
    // A change of quality saves the whole record, and with it the png that was held in memory only
    // until now.
    ConverterSettings next = h.model->settings();
    next.quality = 0.75;
    h.model->setSettings(next);
    EXPECT_EQ(ConverterSettings::load(*h.defaults).format, ImageFormat::png);

    ConverterHarness writable;
    writable.engine = std::make_shared<test::FakeImageEngine>(std::set{ImageFormat::heic, ImageFormat::webp});
    writable.defaults = h.defaults;
    stored.format = ImageFormat::heic;
    // save() returns an error if there is one, so no value means success. It has to run before
    // make(), where the model loads its settings.
    ASSERT_FALSE(stored.save(*writable.defaults).has_value());
    writable.make();
    EXPECT_EQ(writable.model->settings().format, ImageFormat::heic) << "kept though never offered";
}
