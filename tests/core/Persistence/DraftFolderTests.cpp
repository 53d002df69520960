/*
 * Checks the folder that holds one JSON draft per ID, from saving and loading to clearing out. A
 * draft pairs the live document with the one last exported, if there is one, and the difference
 * between them decides whether work would be lost. Saving replaces or removes the file, loading
 * returns nothing for a file it cannot use, and pruning deletes forgotten drafts that hold no
 * unexported work. Failures while loading or pruning are seen only through the log, so those tests
 * count its messages. Each test uses its own temporary directory.
 */
#include "Persistence/DraftFolder.h"

#include "support/LogCapture.h"
#include "support/Privileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include <fcntl.h>

#include <sys/stat.h>

using namespace tavrelo;
using test::TempDir;

namespace {

// Compared as a whole message in the "history" log, so a change of wording there must be made here
// too.
const std::string kUnreadable = "Draft unreadable; ignoring it";

// Each annotation gets a new random ID, so two calls with the same count do not give the same
// annotations. Tests that need an equal live and exported document build one and use it twice.
AnnotationDocument document(int annotations, std::optional<Rect> crop = std::nullopt) {
    std::vector<Annotation> list;
    for (int i = 0; i < annotations; ++i)
        list.emplace_back(Uuid::random(), AnnotationShape(AnnotationShape::Rectangle{Rect(i, i, 10, 20)}),
                          AnnotationStyle::kDefault);
    return AnnotationDocument(Size{640, 480}, crop, std::move(list));
}

std::string lowerCase(std::string s) {
    // The parameter is unsigned because tolower is undefined for negative values, which a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::unique_ptr<DraftFolder> storeIn(const TempDir& dir) {
    return std::make_unique<DraftFolder>(dir.file("Drafts"));
}

TEST(DraftFolder, SaveWritesOnlyDraftsWithSomethingToKeep) {
    const AnnotationDocument two = document(2);
    struct Case {
        const char* name;
        AnnotationDraft draft;
        bool written;
    };
    // A draft is worth a file if either document has content, and a crop counts as content. An
    // empty document beside a non-empty export is kept, since it records that the annotations were
    // taken away.
    const std::vector<Case> cases = {
        {"empty, nothing exported", {document(0), std::nullopt}, false},
        {"empty, empty export", {document(0), document(0)}, false},
        {"empty, non-empty export", {document(0), document(1)}, true},
        {"crop only", {document(0, Rect(0, 0, 5, 5)), std::nullopt}, true},
        {"equal to its export", {two, two}, true},
    };
    for (const auto& c : cases) {
        // With a file already there, a draft not worth keeping must delete it, or the old content
        // would return on the next load. A draft worth keeping must replace it.
        for (bool fileBefore : {false, true}) {
            TempDir dir;
            auto store = storeIn(dir);
            // The ID is parsed from lower case, but the file name is expected in upper case, which
            // matters on a case-sensitive file system.
            const Uuid id = *Uuid::parse("a1b2c3d4-0000-4000-8000-00000000abcd");
            const std::string file = dir.file("Drafts/A1B2C3D4-0000-4000-8000-00000000ABCD.json");
            EXPECT_EQ(store->fileFor(id), file);
            if (fileBefore) dir.write("Drafts/A1B2C3D4-0000-4000-8000-00000000ABCD.json", "old");
            ASSERT_TRUE(store->save(c.draft, id)) << c.name;
            EXPECT_EQ(std::filesystem::exists(file), c.written) << c.name << " file before: " << fileBefore;
            if (c.written) {
                EXPECT_EQ(store->load(id), std::optional<AnnotationDraft>(c.draft)) << c.name;
                // Without an export the key is left out and not written as null, though loading
                // accepts both forms.
                EXPECT_EQ(test::readFile(file).find("exportedDocument") != std::string::npos,
                          c.draft.exportedDocument.has_value())
                    << c.name;
            }
        }
    }
}

TEST(DraftFolder, LoadIgnoresUnknownKeysAndLogsUndecodableFilesOncePerLoad) {
    TempDir dir;
    auto store = storeIn(dir);
    const Uuid id = Uuid::random();
    const Json doc = document(1).toJson();
    // A text annotation of one character more than a document may hold.
    Json longText = doc;
    // Replaces the shape of the only annotation. The result is well-formed JSON, so it must be the
    // length limit that turns it down.
    longText["annotations"][0]["shape"] = Json{
        {"text",
         {{"frame", Rect(0, 0, 10, 10).toJson()},
          {"string", std::string(AnnotationShape::Text::maximumCharacterCount + 1, 'x')}}}};
    const std::string tooLongText = *encodeJson(Json{{"document", longText}});
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"document only", *encodeJson(Json{{"document", doc}}), true},
        {"null export and an extra key", *encodeJson(Json{{"document", doc}, {"exportedDocument", nullptr}, {"x", 1}}),
         true},
        {"not JSON", "{\"document\":", false},
        {"no document", *encodeJson(Json{{"exportedDocument", doc}}), false},
        {"a text longer than any document holds", tooLongText, false},
    };
    for (const auto& c : cases) {
        dir.write("Drafts/" + id.toString() + ".json", c.bytes);
        // A new capture for each case, so that only the messages of this one load are counted.
        test::LogCapture log;
        auto loaded = store->load(id);
        EXPECT_EQ(loaded.has_value(), c.loads) << c.name;
        if (c.loads) {
            EXPECT_FALSE(loaded->exportedDocument.has_value()) << c.name;
            EXPECT_TRUE(log.lines().empty()) << c.name;
        } else {
            EXPECT_EQ(log.messages("history"), std::vector<std::string>{kUnreadable}) << c.name;
            // Loading leaves a bad file alone. Deleting it is left to prune, which knows which IDs
            // are still in use.
            EXPECT_TRUE(std::filesystem::exists(store->fileFor(id))) << c.name << ": left in place";
        }
    }
}

TEST(DraftFolder, PruneRemovesOnlyForgottenDraftsWithoutUnexportedWork) {
    TempDir dir;
    auto store = storeIn(dir);
    const Uuid clean = Uuid::random(), unexported = Uuid::random(), undecodable = Uuid::random(),
               keptUnreadable = Uuid::random(), keptClean = Uuid::random(), lowerUnexported = Uuid::random(),
               lowerClean = Uuid::random(), neverExported = Uuid::random();
    const AnnotationDocument two = document(2);
    // Exported, then undone: the live document is empty but differs from the export.
    ASSERT_TRUE(store->save({document(0), document(3)}, unexported));
    ASSERT_TRUE(store->save({two, two}, clean));
    ASSERT_TRUE(store->save({document(0, Rect(1, 1, 2, 2)), std::nullopt}, keptClean));
    // With nothing exported, the one annotation counts as unexported work.
    ASSERT_TRUE(store->save({document(1), std::nullopt}, neverExported));
    dir.write("Drafts/" + undecodable.toString() + ".json", "garbage");
    dir.write("Drafts/" + keptUnreadable.toString() + ".json", "garbage");
    // Lower-case names, as another tool or an older version might leave them.
    const std::string lowerUnexportedFile = dir.write("Drafts/" + lowerCase(lowerUnexported.toString()) + ".json",
                                                      *encodeJson(AnnotationDraft{document(4), document(1)}.toJson()));
    const std::string lowerCleanFile = dir.write("Drafts/" + lowerCase(lowerClean.toString()) + ".json",
                                                 *encodeJson(AnnotationDraft{two, two}.toJson()));
    // The extension is matched by case, so ".JSON" is not taken for a draft. The two names below
    // have the right extension but no ID before it, and they stay too.
    const std::string upperExtension = dir.write("Drafts/" + Uuid::random().toString() + ".JSON", "{}");
    const std::string notAnId = dir.write("Drafts/notes.json", "garbage");
    const std::string hiddenJson = dir.write("Drafts/.json", "garbage");

    test::LogCapture log;
    // Only these two IDs are still known. Their files stay whatever they contain, and the others
    // are judged by content.
    store->prune({keptUnreadable, keptClean});

    const std::vector<std::pair<std::string, bool>> expected = {
        {store->fileFor(clean), false},
        {store->fileFor(unexported), true},
        {store->fileFor(neverExported), true},
        {store->fileFor(keptClean), true},
        {store->fileFor(undecodable), false},
        {store->fileFor(keptUnreadable), true},
        {lowerUnexportedFile, true},
        {lowerCleanFile, false},
        {upperExtension, true},
        {notAnId, true},
        {hiddenJson, true},
    };
    for (const auto& [file, survives] : expected) EXPECT_EQ(std::filesystem::exists(file), survives) << file;
    // Four files hold garbage, but only the forgotten one with a valid name is reported. Kept
    // drafts and files that are not drafts cause no message.
    EXPECT_EQ(log.messages("history"), std::vector<std::string>{kUnreadable});
}

TEST(DraftFolder, PruneClearsTheLeftoversOfInterruptedWrites) {
    TempDir dir;
    auto store = storeIn(dir);
    const Uuid kept = Uuid::random();
    ASSERT_TRUE(store->save({document(1), std::nullopt}, kept));
    const std::string killed = dir.write("Drafts/.tavrelo-" + Uuid::random().toString() + ".tmp", "half a draft");
    const std::string running = dir.write("Drafts/.tavrelo-" + Uuid::random().toString() + ".tmp", "a draft");
    // The first entry is the access time, left as it is, and the second sets the modification time
    // to an hour ago. Age is what separates a leftover from a temporary file that a write may
    // still be using, so the fresh one must survive.
    const timespec longAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, killed.c_str(), longAgo, 0), 0);

    test::LogCapture log;
    store->prune({kept});
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(store->fileFor(kept)));
    // One message for the one file removed.
    EXPECT_EQ(log.messages("history").size(), 1u);
}

TEST(DraftFolder, MissingFolderLoadsNothingPrunesNothingAndSaveCreatesIt) {
    TempDir dir;
    auto store = std::make_unique<DraftFolder>(dir.file("Tavrelo/Drafts"));
    const Uuid id = Uuid::random();
    EXPECT_EQ(store->load(id), std::nullopt);
    // Pruning and removing must accept a missing folder without creating it. Only save makes it,
    // along with its missing parent.
    store->prune({});
    store->remove(id);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Tavrelo")));
    ASSERT_TRUE(store->save({document(1), std::nullopt}, id));
    EXPECT_TRUE(std::filesystem::exists(store->fileFor(id)));
    store->remove(id);
    EXPECT_FALSE(std::filesystem::exists(store->fileFor(id)));
}

TEST(DraftFolder, SaveFailsWhenTheFolderCannotBeMade) {
    TempDir dir;
    dir.write("Tavrelo", "a file where the storage folder should be");
    auto store = std::make_unique<DraftFolder>(dir.file("Tavrelo/Drafts"));
    auto result = store->save({document(1), std::nullopt}, Uuid::random());
    ASSERT_FALSE(result);
    // The cause tells a folder that could not be made from one that exists but cannot be written
    // to, which a later test covers.
    EXPECT_EQ(result.error().cause, PersistenceError::Cause::folderNotCreated);
}

TEST(DraftFolder, PruneKeepsADraftItCouldNotReadThisTimeAsUser) {
    // Root can read a file whatever its mode, so the chmod below would have no effect for it.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    TempDir dir;
    auto store = storeIn(dir);
    const Uuid locked = Uuid::random();
    ASSERT_TRUE(store->save({document(1), std::nullopt}, locked));
    // Unlike garbage, which is known to be useless, a file that cannot be opened may hold
    // unexported work. Prune must therefore keep it, even though no ID is passed as known, and log
    // it once.
    ASSERT_EQ(::chmod(store->fileFor(locked).c_str(), 0000), 0);
    test::LogCapture log;
    store->prune({});
    EXPECT_TRUE(std::filesystem::exists(store->fileFor(locked)));
    EXPECT_EQ(log.messages("history").size(), 1u);
    EXPECT_EQ(store->load(locked), std::nullopt);
}

TEST(DraftFolder, FailedWriteKeepsThePreviousDraftAsUser) {
    TAVRELO_REQUIRE_UNPRIVILEGED();
    TempDir dir;
    auto store = storeIn(dir);
    const Uuid id = Uuid::random();
    const AnnotationDraft first{document(1), std::nullopt};
    ASSERT_TRUE(store->save(first, id));
    // Mode 0555 still lets the folder be entered and read but allows no entry to be added or
    // replaced. The draft file itself stays writable, so the expected failure depends on save not
    // overwriting it in place, which could leave half a draft behind.
    ASSERT_EQ(::chmod(dir.file("Drafts").c_str(), 0555), 0);
    auto result = store->save({document(3), std::nullopt}, id);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().cause, PersistenceError::Cause::notWritable);
    // The folder can still be read, so this load shows that the first draft is complete after the
    // failed save.
    EXPECT_EQ(store->load(id), std::optional<AnnotationDraft>(first));
}

} // namespace
