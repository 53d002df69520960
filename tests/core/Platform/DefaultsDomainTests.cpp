/*
 * Pins down the contract of the two defaults domains: typed values under string keys, kept in a
 * JSON file or in memory. A file domain answers from the copy it loaded, picks up outside changes
 * in synchronize, and re-reads the file before a write so that other writers' keys survive. The
 * tests therefore often open a second domain on the same path to see what really reached the disk.
 * Failed writes must leave both file and memory as they were and stay visible in lastWriteError
 * until a write succeeds. Files that cannot be parsed and files that cannot be read are treated
 * differently: the first are moved aside, the second are never touched.
 */
#include "Platform/JsonFileDefaultsDomain.h"
#include "Platform/MemoryDefaultsDomain.h"

#include "support/LogCapture.h"
#include "support/Privileges.h"
#include "support/TempDir.h"
#include "support/UnreadableFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {
namespace {

using test::readFile;
using test::TempDir;
using V = DefaultsValue;

/// The real system calls, for every domain here but those whose reads a test breaks.
const FileCalls& real = FileCalls::system();

// Includes the zero byte and sequences that are not valid UTF-8, so data only survives if it is
// encoded before it goes into JSON text. The int counter matters: an 8-bit one could never reach
// 256 and the loop would not end.
std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

/// One value of every kind, including the ones a loose reader would confuse.
DefaultsValue::Dictionary everyKind() {
    // Pairs that look alike are deliberate: "42" beside numbers, true beside 1, 2.0 beside
    // integers, empty string beside empty data. The int64 limits would lose digits if they passed
    // through a double, and 5e-324 is the smallest positive double, which careless formatting
    // turns into 0.
    return {
        {"string", V::fromString("Bildschirmfoto 😀 \"quoted\" / slash")},
        {"emptyString", V::fromString("")},
        {"numberLikeString", V::fromString("42")},
        {"data", V::fromData(allBytes())},
        {"emptyData", V::fromData("")},
        {"true", V::fromBool(true)},
        {"false", V::fromBool(false)},
        {"zero", V::fromInteger(0)},
        {"one", V::fromInteger(1)},
        {"int64Max", V::fromInteger(std::numeric_limits<std::int64_t>::max())},
        {"int64Min", V::fromInteger(std::numeric_limits<std::int64_t>::min())},
        {"integralDouble", V::fromDouble(2.0)},
        {"zeroDouble", V::fromDouble(0.0)},
        {"fraction", V::fromDouble(0.1)},
        {"tiny", V::fromDouble(5e-324)},
        {"array", V::fromArray({V::fromInteger(1), V::fromDouble(1.0), V::fromBool(true), V::fromString("1"),
                                V::fromData("1"), V::fromArray({}), V::fromDictionary({})})},
        {"dictionary", V::fromDictionary({{"nested", V::fromDictionary({{"k", V::fromInteger(-7)}})},
                                          {"list", V::fromArray({V::fromString("a")})}})},
        {"key/with.dots and spaces", V::fromBool(false)},
    };
}

// Only the path is given here; the tavrelo folder is left for the first write to create, unless a
// test puts a file there itself.
struct DomainFolder {
    TempDir dir;
    std::string file() const { return dir.file("tavrelo/com.example.domain.json"); }
};

TEST(JsonFileDefaultsDomain, EveryKindRoundTripsThroughTheFileWithItsType) {
    DomainFolder f;
    const auto values = everyKind();
    {
        JsonFileDefaultsDomain writer(f.file(), real);
        for (const auto& [k, v] : values) ASSERT_TRUE(writer.setValue(k, v)) << k;
        // Checks the writer's own memory; the new domain below has to get the same values from the
        // file.
        EXPECT_EQ(writer.allValues(), values);
    }
    JsonFileDefaultsDomain reader(f.file(), real);
    EXPECT_EQ(reader.allValues(), values);
    // Equal numbers are not enough: 2.0 must come back as a real and 1 as an integer, although
    // JSON has a single number type.
    EXPECT_EQ(reader.value("integralDouble")->kind(), V::Kind::real);
    EXPECT_EQ(reader.value("one")->kind(), V::Kind::integer);
    EXPECT_EQ(reader.value("true")->kind(), V::Kind::boolean);
    EXPECT_EQ(reader.value("numberLikeString")->kind(), V::Kind::string);
    EXPECT_EQ(*reader.value("data")->asData(), allBytes());
    EXPECT_FALSE(reader.value("absent"));
}

TEST(JsonFileDefaultsDomain, ChangingAndRestoringKeysGivesBackTheSameBytes) {
    DomainFolder f;
    JsonFileDefaultsDomain domain(f.file(), real);
    for (const auto& [k, v] : everyKind()) ASSERT_TRUE(domain.setValue(k, v));
    // The steps below end with the same values but reach them by another route: "one" changes type
    // and back, "fraction" is removed and added again. Equal bytes then mean that the output does
    // not depend on the order of edits.
    const std::string before = readFile(f.file());

    ASSERT_TRUE(domain.setValue("one", V::fromString("changed")));
    ASSERT_TRUE(domain.setValue("added", V::fromInteger(5)));
    ASSERT_TRUE(domain.removeValue("fraction"));
    ASSERT_TRUE(domain.setValue("one", V::fromInteger(1)));
    ASSERT_TRUE(domain.removeValue("added"));
    ASSERT_TRUE(domain.setValue("fraction", V::fromDouble(0.1)));
    EXPECT_EQ(readFile(f.file()), before);
}

TEST(JsonFileDefaultsDomain, StoredFormIsTypedAndPrivate) {
    DomainFolder f;
    JsonFileDefaultsDomain domain(f.file(), real);
    ASSERT_TRUE(domain.setValue("b", V::fromDouble(2.0)));
    ASSERT_TRUE(domain.setValue("a", V::fromData("hi")));
    // Keys come out sorted although "b" was written first, "hi" is stored as base64 "aGk=", and
    // 2.0 keeps its decimal point. Changing this text changes the format of files already on
    // users' disks.
    EXPECT_EQ(readFile(f.file()), R"({"a":{"t":"data","v":"aGk="},"b":{"t":"double","v":2.0}})");
    struct stat st {};
    ASSERT_EQ(::stat(f.file().c_str(), &st), 0);
    // The mask 07777 keeps the set-id and sticky bits along with the permissions, so an extra
    // special bit would fail too. The file is for its owner alone, and so is the folder checked
    // next.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(f.dir.file("tavrelo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(f.dir.names(), (std::set<std::string>{"tavrelo"}));
}

TEST(JsonFileDefaultsDomain, RemovedAndMissingKeysStayAbsent) {
    DomainFolder f;
    JsonFileDefaultsDomain domain(f.file(), real);
    EXPECT_TRUE(domain.allValues().empty());
    // Also runs before there is a file at all, so removal has to cope with both a missing key and
    // a missing file.
    EXPECT_TRUE(domain.removeValue("never-set")) << "removing an absent key is not an error";
    ASSERT_TRUE(domain.setValue("k", V::fromBool(false)));
    ASSERT_TRUE(domain.removeValue("k"));
    EXPECT_FALSE(domain.value("k"));
    // A new domain shows that the removal reached the file and not just the memory of the first
    // one.
    EXPECT_FALSE(JsonFileDefaultsDomain(f.file(), real).value("k"));
}

TEST(JsonFileDefaultsDomain, SynchronizeReloadsOnlyWhenTheFileChanged) {
    DomainFolder f;
    JsonFileDefaultsDomain mine(f.file(), real);
    JsonFileDefaultsDomain other(f.file(), real);
    // No file existed at opening and none exists now, which counts as unchanged.
    EXPECT_FALSE(mine.synchronize());

    ASSERT_TRUE(other.setValue("location", V::fromString("/home/u/Shots")));
    EXPECT_FALSE(mine.value("location")) << "no reload before synchronize";
    EXPECT_TRUE(mine.synchronize());
    EXPECT_EQ(*mine.value("location")->asString(), "/home/u/Shots");
    // The previous call already took in the change, so a second one has nothing to report.
    EXPECT_FALSE(mine.synchronize());

    // Replaced by hand with a file of the same size: the inode tells.
    const std::string text = readFile(f.file());
    std::string edited = text;
    // Overwrites one character, "Shots" to "Xhots", so the length stays the same and size alone
    // cannot reveal the edit.
    edited[edited.find("Shots")] = 'X';
    f.dir.write("tavrelo/edited", edited);
    // rename puts a different inode under the old name, as an editor that saves through a new file
    // does.
    ASSERT_EQ(::rename(f.dir.file("tavrelo/edited").c_str(), f.file().c_str()), 0);
    EXPECT_TRUE(mine.synchronize());
    EXPECT_EQ(*mine.value("location")->asString(), "/home/u/Xhots");

    ASSERT_EQ(::unlink(f.file().c_str()), 0);
    // A file that disappeared is a change as well: the old values must not linger in memory.
    EXPECT_TRUE(mine.synchronize());
    EXPECT_TRUE(mine.allValues().empty());
}

TEST(JsonFileDefaultsDomain, WritersOfDifferentKeysKeepEachOthersValues) {
    DomainFolder f;
    JsonFileDefaultsDomain first(f.file(), real);
    JsonFileDefaultsDomain second(f.file(), real);
    ASSERT_TRUE(first.setValue("a", V::fromInteger(1)));
    // The second domain loaded before "a" was written. Writing out its stale memory plus "b" would
    // lose "a", so the write has to merge into what the file holds now.
    ASSERT_TRUE(second.setValue("b", V::fromInteger(2))) << "second has not synchronised yet";
    EXPECT_EQ(JsonFileDefaultsDomain(f.file(), real).allValues(),
              (DefaultsValue::Dictionary{{"a", V::fromInteger(1)}, {"b", V::fromInteger(2)}}));
    EXPECT_EQ(second.allValues().size(), 2u) << "the write re-read the file first";
}

TEST(JsonFileDefaultsDomain, ValuesThatCannotBeStoredAreReportedAndChangeNothing) {
    DomainFolder f;
    JsonFileDefaultsDomain domain(f.file(), real);
    ASSERT_TRUE(domain.setValue("kept", V::fromInteger(1)));
    const std::string before = readFile(f.file());
    // NaN and infinity have no JSON form. The byte e9 opens a multi-byte UTF-8 sequence that is
    // never completed, and ff cannot occur in UTF-8; the nested case requires the check to descend
    // into arrays.
    const std::vector<std::pair<std::string, V>> bad = {
        {"nan", V::fromDouble(std::nan(""))},
        {"infinity", V::fromDouble(std::numeric_limits<double>::infinity())},
        {"latin1", V::fromString("caf\xe9")},
        {"nested", V::fromArray({V::fromString("\xff")})},
    };
    for (const auto& [key, value] : bad) {
        auto result = domain.setValue(key, value);
        ASSERT_FALSE(result) << key;
        EXPECT_EQ(result.error().cause, DefaultsWriteError::Cause::notEncodable) << key;
        // The error is both returned and remembered, so a caller that ignores the result can still
        // ask later.
        EXPECT_EQ(domain.lastWriteError(), result.error());
        EXPECT_FALSE(domain.value(key));
    }
    // Keys have to be valid UTF-8 too, since they become JSON object names.
    EXPECT_FALSE(domain.setValue("bad key \xff", V::fromBool(true)));
    EXPECT_EQ(readFile(f.file()), before);
    ASSERT_TRUE(domain.setValue("fine", V::fromBool(true)));
    EXPECT_FALSE(domain.lastWriteError()) << "a successful write clears the last error";
}

TEST(JsonFileDefaultsDomain, AFolderThatCannotBeCreatedIsReported) {
    TempDir dir;
    // With a regular file in the place of a parent folder, creating tavrelo below it gives
    // ENOTDIR, and this works for root as well.
    dir.write("config", "a file where the folder should be");
    JsonFileDefaultsDomain domain(dir.file("config/tavrelo/d.json"), real);
    auto result = domain.setValue("k", V::fromInteger(1));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().cause, DefaultsWriteError::Cause::notWritable);
    EXPECT_EQ(result.error().errorNumber, ENOTDIR);
    EXPECT_EQ(domain.lastWriteError(), result.error());
    EXPECT_FALSE(domain.value("k"));
}

TEST(JsonFileDefaultsDomain, AFailedWriteIsReportedAndKeepsTheOldStateAsUser) {
    // Root passes over the permission bits, so the chmod below would not make the write fail.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    DomainFolder f;
    JsonFileDefaultsDomain domain(f.file(), real);
    ASSERT_TRUE(domain.setValue("showInDock", V::fromBool(true)));
    const std::string before = readFile(f.file());
    // Mode 0500 takes away only the right to create or rename entries in the folder. The file
    // itself stays writable, so the refusal shows that a write does not go straight into the
    // existing file.
    ASSERT_EQ(::chmod(f.dir.file("tavrelo").c_str(), 0500), 0);

    auto result = domain.setValue("showInDock", V::fromBool(false));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().cause, DefaultsWriteError::Cause::notWritable);
    EXPECT_EQ(result.error().errorNumber, EACCES);
    EXPECT_NE(result.error().message().find("Permission denied"), std::string::npos);
    EXPECT_EQ(domain.lastWriteError(), result.error());
    // If memory took the new value despite the failure, the domain would answer false while the
    // file still said true.
    EXPECT_EQ(domain.value("showInDock"), V::fromBool(true)) << "memory matches the file";
    EXPECT_EQ(readFile(f.file()), before);

    // Once the folder is writable again the same domain must recover without being reopened.
    ASSERT_EQ(::chmod(f.dir.file("tavrelo").c_str(), 0700), 0);
    ASSERT_TRUE(domain.setValue("showInDock", V::fromBool(false)));
    EXPECT_FALSE(domain.lastWriteError());
    EXPECT_EQ(f.dir.names(), (std::set<std::string>{"tavrelo"}));
}

TEST(JsonFileDefaultsDomain, AnUnreadableFileIsLeftInPlaceThenMovedAsideByTheNextWrite) {
    // Covers text that is no JSON, valid JSON whose top level is not an object, a cut-off object
    // and an empty file. An empty file is therefore treated as damaged, not as a domain without
    // values.
    const std::vector<std::string> unreadable = {"not json", "[]", "3", "\"text\"", "{\"a\":", ""};
    for (const auto& bytes : unreadable) {
        DomainFolder f;
        f.dir.write("tavrelo/com.example.domain.json", bytes);
        // Created before the domain, so that a message logged while the file is loaded is
        // captured.
        test::LogCapture log;
        JsonFileDefaultsDomain domain(f.file(), real);
        EXPECT_TRUE(domain.allValues().empty()) << bytes;
        EXPECT_EQ(log.messages("preferences").size(), 1u) << bytes;
        // The file is the same one that was already found unreadable, so there is no change to
        // report.
        EXPECT_FALSE(domain.synchronize());
        EXPECT_EQ(readFile(f.file()), bytes) << "reading never touches it";

        // The write succeeds by first moving the damaged file to a .corrupt name, which keeps its
        // bytes for the user and leaves the path free for a new file.
        ASSERT_TRUE(domain.setValue("k", V::fromInteger(1))) << bytes;
        EXPECT_EQ(readFile(f.dir.file("tavrelo/com.example.domain.corrupt.json")), bytes);
        EXPECT_EQ(JsonFileDefaultsDomain(f.file(), real).allValues(),
                  (DefaultsValue::Dictionary{{"k", V::fromInteger(1)}}));
    }
}

TEST(JsonFileDefaultsDomain, ASecondUnreadableFileNeverReplacesTheFirstCopy) {
    DomainFolder f;
    f.dir.write("tavrelo/com.example.domain.json", "first");
    // A fresh domain per step loads the damaged bytes just written, the way a new start of the
    // program would.
    ASSERT_TRUE(JsonFileDefaultsDomain(f.file(), real).setValue("k", V::fromInteger(1)));
    f.dir.write("tavrelo/com.example.domain.json", "second");
    ASSERT_TRUE(JsonFileDefaultsDomain(f.file(), real).setValue("k", V::fromInteger(2)));
    EXPECT_EQ(readFile(f.dir.file("tavrelo/com.example.domain.corrupt.json")), "first");
    // The name without a number is taken by "first", so the next copy gets "-1". Reusing the name
    // would destroy the earlier copy.
    EXPECT_EQ(readFile(f.dir.file("tavrelo/com.example.domain.corrupt-1.json")), "second");
}

TEST(JsonFileDefaultsDomain, AnUnreadableFileThatCannotBeMovedAsideIsNotOverwrittenAsUser) {
    TAVRELO_REQUIRE_UNPRIVILEGED();
    DomainFolder f;
    f.dir.write("tavrelo/com.example.domain.json", "unreadable");
    JsonFileDefaultsDomain domain(f.file(), real);
    // Moving the file aside needs write access to the folder, so that step fails before any new
    // content can be put in place.
    ASSERT_EQ(::chmod(f.dir.file("tavrelo").c_str(), 0500), 0);
    // The mode is restored right after this call, ahead of the assertions, so a failed one does
    // not leave the folder locked.
    auto result = domain.setValue("k", V::fromInteger(1));
    ::chmod(f.dir.file("tavrelo").c_str(), 0700);
    ASSERT_FALSE(result);
    // A cause of its own, apart from notWritable, tells the caller that old data stood in the way.
    EXPECT_EQ(result.error().cause, DefaultsWriteError::Cause::unreadableFileKept);
    EXPECT_EQ(readFile(f.file()), "unreadable");
}

/// A settings file that cannot be read is not a damaged one: the domain starts
/// empty, every write is refused without touching the file (nothing moved
/// aside), and once it can be read again its values are all there and the
/// next write keeps them.
void expectASettingsFileThatCannotBeReadIsKept(const test::ReadBreaker& breaker) {
    DomainFolder f;
    // Written through the real calls before reading is broken, so there is something valuable to
    // lose.
    ASSERT_TRUE(JsonFileDefaultsDomain(f.file(), real).setValue("kept", V::fromString("precious")));
    const std::string before = readFile(f.file());
    breaker.breakReading(f.file());

    test::LogCapture log;
    JsonFileDefaultsDomain domain(f.file(), breaker.calls);
    EXPECT_TRUE(domain.allValues().empty());
    EXPECT_EQ(log.messages("preferences").size(), 1u);
    // The initializer list runs the three writes in order before the loop body checks them: a set,
    // a removal and a batch must all be refused alike. Accepting one would replace the file by the
    // nearly empty memory.
    for (auto result : {domain.setValue("k", V::fromInteger(1)), domain.removeValue("kept"),
                        domain.setValues({{"k", V::fromInteger(1)}})}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().cause, DefaultsWriteError::Cause::notReadable);
        EXPECT_EQ(result.error().errorNumber, breaker.errorNumber);
    }
    EXPECT_EQ(domain.lastWriteError()->cause, DefaultsWriteError::Cause::notReadable);
    EXPECT_EQ(log.messages("preferences").size(), 1u) << "one line while the same error lasts";

    // Has to come before the next check, which reads the file itself.
    breaker.mendReading(f.file());
    EXPECT_EQ(readFile(f.file()), before);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(f.dir.file("tavrelo")))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"com.example.domain.json"}) << "nothing moved aside or left behind";
    // The stored bytes are the same as before, yet this is a reload: memory goes from empty to the
    // real values.
    EXPECT_TRUE(domain.synchronize());
    EXPECT_EQ(domain.value("kept"), V::fromString("precious"));
    ASSERT_TRUE(domain.setValue("k", V::fromInteger(1)));
    // "kept" survives beside "k", so the write built on the reloaded values and not on the empty
    // start.
    EXPECT_EQ(JsonFileDefaultsDomain(f.file(), real).allValues(),
              (DefaultsValue::Dictionary{{"k", V::fromInteger(1)}, {"kept", V::fromString("precious")}}));
}

TEST(JsonFileDefaultsDomain, AFileWithoutReadPermissionIsNeverReplacedAsUser) {
    TAVRELO_REQUIRE_UNPRIVILEGED();
    expectASettingsFileThatCannotBeReadIsKept(test::withoutReadPermission());
}

TEST(JsonFileDefaultsDomain, AnIOErrorWhileReadingIsNotCorruption) {
    expectASettingsFileThatCannotBeReadIsKept(test::withIOErrors());
}

TEST(JsonFileDefaultsDomain, ABatchOfChangesIsOneWriteOfAllOrNone) {
    DomainFolder f;
    JsonFileDefaultsDomain domain(f.file(), real);
    ASSERT_TRUE(domain.setValues({{"a", V::fromInteger(1)}, {"b", V::fromInteger(2)}, {"c", V::fromInteger(3)}}));
    // The inode is noted because a write puts a new file in place; an unchanged inode below means
    // that no write happened.
    struct stat before {};
    ASSERT_EQ(::stat(f.file().c_str(), &before), 0);

    // One value that cannot be stored stops the whole batch.
    auto refused = domain.setValues({{"a", V::fromInteger(10)}, {"bad", V::fromString("\xff")}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().cause, DefaultsWriteError::Cause::notEncodable);
    struct stat after {};
    ASSERT_EQ(::stat(f.file().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was not replaced";
    // "a" came before the bad entry and was valid by itself, yet it keeps 1 and not 10: the batch
    // is checked as a whole before anything is applied.
    EXPECT_EQ(domain.value("a"), V::fromInteger(1));

    // Sets and removals in order, a later change of a key winning.
    ASSERT_TRUE(domain.setValues({{"a", std::nullopt},
                                  {"b", V::fromInteger(20)},
                                  {"c", std::nullopt},
                                  {"c", V::fromInteger(30)},
                                  {"d", V::fromBool(true)}}));
    const DefaultsValue::Dictionary expected{
        {"b", V::fromInteger(20)}, {"c", V::fromInteger(30)}, {"d", V::fromBool(true)}};
    EXPECT_EQ(domain.allValues(), expected);
    EXPECT_EQ(JsonFileDefaultsDomain(f.file(), real).allValues(), expected);

    MemoryDefaultsDomain memory;
    ASSERT_TRUE(memory.setValues({{"a", V::fromInteger(1)}, {"b", V::fromInteger(2)}}));
    // Two changes count as one write, the same promise as for the file domain.
    EXPECT_EQ(memory.writeCount(), 1);
    EXPECT_FALSE(memory.setValues({{"c", V::fromInteger(3)}, {"bad", V::fromString("\xff")}}));
    // Still just "a" and "b": the valid "c" was dropped together with the bad entry.
    EXPECT_EQ(memory.allValues().size(), 2u);
}

TEST(JsonFileDefaultsDomain, LeftoversOfInterruptedWritesAreClearedWhenADomainOpens) {
    DomainFolder f;
    ASSERT_TRUE(JsonFileDefaultsDomain(f.file(), real).setValue("k", V::fromInteger(1)));
    const std::string killed = f.dir.write("tavrelo/.tavrelo-0A0B0C0D-0E0F-4011-8213-141516171819.tmp", "{");
    const std::string running = f.dir.write("tavrelo/.tavrelo-1A0B0C0D-0E0F-4011-8213-141516171819.tmp", "{");
    // An hour back makes the first file old; the second keeps the time of its creation a moment
    // ago, as if another process were still writing it.
    const timespec longAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, killed.c_str(), longAgo, 0), 0);

    JsonFileDefaultsDomain domain(f.file(), real);
    EXPECT_EQ(domain.value("k"), V::fromInteger(1));
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(running));
}

TEST(JsonFileDefaultsDomain, EntriesThatDoNotDecodeAreHiddenButKeptInTheFile) {
    DomainFolder f;
    const std::string bad = R"({"t":"date","v":3})";
    // An int entry with 2.0 does not decode, because the number must be written as an integer to
    // match its type tag.
    const std::string badInt = R"({"t":"int","v":2.0})";
    f.dir.write("tavrelo/com.example.domain.json",
                R"({"bad":)" + bad + R"(,"badInt":)" + badInt + R"(,"good":{"t":"int","v":1},"noType":5})");
    JsonFileDefaultsDomain domain(f.file(), real);
    EXPECT_EQ(domain.allValues(), (DefaultsValue::Dictionary{{"good", V::fromInteger(1)}}));

    ASSERT_TRUE(domain.setValue("other", V::fromBool(true)));
    const std::string text = readFile(f.file());
    // The unknown entry must come through a write of another key unchanged, so that values of a
    // kind this reader does not know are not lost.
    EXPECT_NE(text.find(R"("bad":)" + bad), std::string::npos) << text;
    EXPECT_NE(text.find(R"("noType":5)"), std::string::npos) << text;

    // Hidden entries can still be replaced or removed by key, although value and allValues do not
    // show them.
    ASSERT_TRUE(domain.setValue("bad", V::fromString("now readable")));
    ASSERT_TRUE(domain.removeValue("noType"));
    const auto reread = JsonFileDefaultsDomain(f.file(), real).allValues();
    EXPECT_EQ(*reread.at("bad").asString(), "now readable");
    EXPECT_EQ(readFile(f.file()).find("noType"), std::string::npos);
    EXPECT_EQ(reread.count("badInt"), 0u);
}

TEST(JsonFileDefaultsDomain, FilePathFollowsTheConfigFolderAndRefusesOddNames) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because later setenv calls may invalidate the pointer from getenv. The
    // pointer itself is used afterwards only to tell unset from empty.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(JsonFileDefaultsDomain::filePathFor("com.apple.screencapture"),
              "/x/config/tavrelo/com.apple.screencapture.json");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules demand, and the path falls back to
    // .config under HOME, the same as when the variable is unset.
    EXPECT_EQ(JsonFileDefaultsDomain::filePathFor("d"), "/home/u/.config/tavrelo/d.json");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(JsonFileDefaultsDomain::filePathFor("d"), "/home/u/.config/tavrelo/d.json");
    // The explicit length 3 keeps the zero byte inside the view; a plain literal would end at "a"
    // and be a valid name. The checks here are EXPECT, not ASSERT, so the environment is restored
    // below even when one fails.
    for (std::string_view bad :
         std::vector<std::string_view>{"", ".", "..", ".hidden", "a/b", std::string_view("a\0b", 3)})
        EXPECT_FALSE(JsonFileDefaultsDomain::filePathFor(bad)) << bad;

    // XDG_CONFIG_HOME is already unset at this point and needs work only if it had a value. HOME
    // still holds the test's path, so it needs both branches.
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(MemoryDefaultsDomain, FailsWritesOnRequestAndCountsTheOthers) {
    MemoryDefaultsDomain domain({{"k", V::fromInteger(1)}});
    const DefaultsWriteError full{DefaultsWriteError::Cause::notWritable, ENOSPC, ""};
    domain.setWriteFailure(full);
    auto failed = domain.setValue("k", V::fromInteger(2));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), full);
    EXPECT_EQ(domain.lastWriteError(), full);
    EXPECT_EQ(domain.value("k"), V::fromInteger(1));
    // A refused write does not count, so tests can use the counter to see how many changes were
    // stored.
    EXPECT_EQ(domain.writeCount(), 0);

    domain.setWriteFailure(std::nullopt);
    // Passing nullopt above lifts the failure; the set and the removal then make up the count of
    // 2.
    ASSERT_TRUE(domain.setValue("k", V::fromInteger(2)));
    ASSERT_TRUE(domain.removeValue("k"));
    EXPECT_FALSE(domain.value("k"));
    EXPECT_FALSE(domain.lastWriteError());
    EXPECT_EQ(domain.writeCount(), 2);
    EXPECT_EQ(domain.setValue("nan", V::fromDouble(std::nan(""))).error().cause,
              DefaultsWriteError::Cause::notEncodable);

    EXPECT_FALSE(domain.synchronize());
    // Changes the stored side only. As with the file domain, the new value stays invisible until
    // synchronize takes it in.
    domain.replaceFromOutside({{"x", V::fromBool(true)}});
    EXPECT_FALSE(domain.value("x"));
    EXPECT_TRUE(domain.synchronize());
    EXPECT_EQ(domain.value("x"), V::fromBool(true));
}

} // namespace
} // namespace tavrelo
