/*
 * Checks how ScreenshotSystemSettings turns a folder and an instant-editor choice into stored
 * screenshot preferences, using an in-memory store whose contents, write count and failing keys
 * the tests can inspect. apply hands back a snapshot of the earlier values and writes the managed
 * keys together; restore takes such a snapshot and undoes the write, so the snapshot has to date
 * from before the change. plannedChanges reads the same store and reports what would differ
 * without writing. Later tests cover the snapshot's JSON form and stores of a tool that has extra
 * keys, lacks some, or is read-only.
 */
#include "CaptureMonitor/ScreenshotSystemSettings.h"
#include "Preferences/AppPreferences.h"
#include "support/MemoryScreenshotPreferences.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <unistd.h>

using namespace tavrelo;
using tavrelo::test::MemoryScreenshotPreferences;
using Value = ScreenshotPreferenceValue;

namespace {

// The stored values have types the settings would not write themselves: text for the thumbnail and
// a Boolean for the target. A backup must therefore keep the type along with the value; turning
// "yes" into true on the way back would already fail the final comparison.
TEST(ScreenshotSystemSettings, RestoreReturnsEveryKeyToItsTypeAndValue) {
    MemoryScreenshotPreferences prefs;
    // "unrelated" is not a managed key. It takes part in the whole-map comparison, so a restore
    // that cleared the store first would be caught.
    prefs.values = {{"show-thumbnail", std::string("yes")}, {"target", false}, {"unrelated", 3.0}};
    const auto original = prefs.values;
    ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Desktop");

    // The returned backup describes the store before the write: "target" is still false in it
    // although the store now holds "file", and "location", which had no entry, is recorded as
    // absent rather than left out.
    const ScreenshotSettingsBackup backup = *settings.apply("/home/ada/Pictures/Shots", true);
    EXPECT_EQ(backup.values.at("show-thumbnail"), Value::string("yes"));
    EXPECT_EQ(backup.values.at("target"), Value::boolean(false));
    EXPECT_EQ(backup.values.at("location"), Value::absent());
    // Without this check an apply that wrote nothing would let the restore comparison below pass.
    EXPECT_NE(prefs.values, original);

    ASSERT_TRUE(settings.restore(backup).hasValue());
    EXPECT_EQ(prefs.values, original);
}

TEST(ScreenshotSystemSettings, ApplyWritesAllFourKeysAndTheThumbnail) {
    MemoryScreenshotPreferences prefs;
    ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Desktop");
    // The folder is normalized before it is stored: "." is dropped, "Pictures/.." cancels out and
    // the trailing slash goes, which leaves /home/ada/Shots. Both location keys get the same text.
    ASSERT_TRUE(settings.apply("/home/ada/./Pictures/../Shots/", true).hasValue());
    EXPECT_EQ(prefs.string("location"), "/home/ada/Shots");
    EXPECT_EQ(prefs.string("location-screenshot"), "/home/ada/Shots");
    EXPECT_EQ(prefs.string("target"), "file");
    EXPECT_EQ(prefs.string("target-screenshot"), "file");
    // The true passed to apply asks for the instant editor, and that switches the floating
    // thumbnail off, so the stored value is the inverse of the argument.
    EXPECT_EQ(prefs.boolean("show-thumbnail"), false);
    EXPECT_FALSE(settings.showsFloatingThumbnail());
}

// Two forms of "nothing was set" must restore alike: five entries marked absent, and a map with no
// entries. A managed key missing from the backup is thus removed, not left as it is.
TEST(ScreenshotSystemSettings, EmptyOrAbsentBackupRemovesAllFiveKeys) {
    MemoryScreenshotPreferences prefs;
    ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Desktop");
    const ScreenshotSettingsBackup none = settings.backup();
    ASSERT_EQ(none.values.size(), 5u);
    for (const auto& [key, value] : none.values) EXPECT_TRUE(value.isAbsent()) << key;
    // Each round applies first, so that the restore has managed keys to remove.
    for (const auto& backup : {none, ScreenshotSettingsBackup{}}) {
        ASSERT_TRUE(settings.apply("/x", false).hasValue());
        // A key outside the managed set must outlive the restore; the size of 1 checked below is
        // this entry alone.
        prefs.values["other"] = true;
        ASSERT_TRUE(settings.restore(backup).hasValue());
        EXPECT_EQ(prefs.values.size(), 1u);
        EXPECT_TRUE(prefs.values.count("other"));
    }
}

TEST(ScreenshotSystemSettings, ApplyWritesEverySettingInOneWriteOrNone) {
    // Any one of the five keys failing fails the whole write: no setting is half applied.
    for (const auto& key : ScreenshotSystemSettings::managedKeys()) {
        // A fresh store for each failing key keeps one round's outcome from hiding another's.
        MemoryScreenshotPreferences prefs;
        prefs.values = {{"location", std::string("/old")}};
        const auto before = prefs.values;
        // The key under test refuses the write while the other four would accept it. This shows
        // that the result does not depend on where in the batch the failure falls.
        prefs.failingKeys = {key};
        ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Desktop");
        auto applied = settings.apply("/home/ada/Shots", true);
        ASSERT_FALSE(applied.hasValue()) << key;
        EXPECT_EQ(applied.error(), MemoryScreenshotPreferences::writeFailure()) << key;
        EXPECT_EQ(prefs.values, before) << key;
        // The write count stays 0, so the old values are there because nothing was written, not
        // because a first write was rolled back by a second.
        EXPECT_EQ(prefs.writes, 0) << key;
    }
    MemoryScreenshotPreferences prefs;
    ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Desktop");
    ASSERT_TRUE(settings.apply("/home/ada/Shots", true).hasValue());
    // Five keys but one write: the count goes up per batch, not per key.
    EXPECT_EQ(prefs.writes, 1);
    EXPECT_EQ(prefs.values.size(), 5u);
    // saveScreenshots is a batch of its own and adds exactly one write, from 1 to 2.
    ASSERT_TRUE(settings.saveScreenshots("/home/ada/Other").hasValue());
    EXPECT_EQ(prefs.writes, 2);

    prefs.failingKeys = {"show-thumbnail"};
    EXPECT_FALSE(settings.setShowsFloatingThumbnail(true).hasValue());
    // The earlier apply stored false. Had the failed call changed the value, or had the key been
    // lost and the default taken over, this would read true.
    EXPECT_FALSE(settings.showsFloatingThumbnail());
}

// Restoring mixes writes and removals: "location" and "show-thumbnail" had values, the other three
// keys had none. Both kinds have to go through as one batch.
TEST(ScreenshotSystemSettings, RestorePutsEveryKeyBackInOneWriteOrNone) {
    MemoryScreenshotPreferences prefs;
    prefs.values = {{"location", std::string("/old")}, {"show-thumbnail", false}};
    ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Desktop");
    const ScreenshotSettingsBackup backup = settings.backup();
    ASSERT_TRUE(settings.apply("/new", true).hasValue());
    const auto applied = prefs.values;

    // "target" was absent in the backup, so the step that fails here is a removal. A removal that
    // fails must stop the batch just as a failed write does.
    prefs.failingKeys = {"target"};
    auto restored = settings.restore(backup);
    ASSERT_FALSE(restored.hasValue());
    EXPECT_EQ(restored.error(), MemoryScreenshotPreferences::writeFailure());
    EXPECT_EQ(prefs.values, applied) << "a failed restore changes no key";

    prefs.failingKeys.clear();
    // Read after the failed attempt, so the difference below measures the successful restore
    // alone.
    const int writes = prefs.writes;
    ASSERT_TRUE(settings.restore(backup).hasValue());
    EXPECT_EQ(prefs.writes, writes + 1);
    EXPECT_EQ(prefs.values, (std::map<std::string, MemoryScreenshotPreferences::Value>{
                                {"location", std::string("/old")}, {"show-thumbnail", false}}));
}

// A missing entry means the thumbnail is shown. Stored values are read loosely: the number 0.0 and
// the text "no" both count as off, and "YES" counts as on regardless of case. Text "no" must not
// fall back to the default of true.
TEST(ScreenshotSystemSettings, ThumbnailReadsAsBoolean) {
    const std::vector<std::pair<std::optional<MemoryScreenshotPreferences::Value>, bool>> cases = {
        {std::nullopt, true}, {0.0, false}, {std::string("YES"), true}, {std::string("no"), false}, {true, true}};
    for (const auto& [stored, shows] : cases) {
        MemoryScreenshotPreferences prefs;
        if (stored) prefs.values["show-thumbnail"] = *stored;
        EXPECT_EQ(ScreenshotSystemSettings(prefs, "/h", "/h/Desktop").showsFloatingThumbnail(), shows);
    }
}

// Each plan has three rows in a fixed order: location, target, thumbnail. A row carries the key it
// was read from, the stored value as it is, the value that would be written, and whether the two
// differ in effect. A difference in spelling alone is not a change.
TEST(ScreenshotSystemSettings, PlanRows) {
    // Real folders are needed because one case compares paths through a symbolic link, which text
    // comparison alone cannot settle.
    test::TempDir dir;
    const std::string home = dir.path();
    std::filesystem::create_directories(home + "/Desktop");
    std::filesystem::create_directories(home + "/Shots");
    ASSERT_EQ(::symlink((home + "/Shots").c_str(), (home + "/ShotsLink").c_str()), 0);

    struct Case {
        const char* name;
        std::map<std::string, MemoryScreenshotPreferences::Value> stored;
        std::string folder;
        bool instantEditor;
        bool locationChange, targetChange, thumbnailChange;
        // The key the target row was read from. It is "target" when only that key has an entry,
        // and "target-screenshot" when that key has one or when neither does.
        std::string targetKey;
        Value targetCurrent, thumbnailCurrent;
    };
    const Value none = Value::absent();
    // Traced by case: a location stored as ShotsLink names the same folder as Shots, so nothing
    // changes. With nothing stored, choosing the Desktop is still a location change although it is
    // the default folder, while an absent target already counts as "file". "FILE" matches "file"
    // regardless of case, and a Boolean under "target" is not a change either. Stored "no" already
    // means off, which is what the instant editor wants; stored false without the instant editor
    // has to become true.
    const std::vector<Case> cases = {
        {"already named through a link", {{"location", home + "/ShotsLink"}}, home + "/Shots", false, false, false,
         false, "target-screenshot", none, none},
        {"trailing dot", {{"location", home + "/Shots"}}, home + "/Shots/.", false, false, false, false,
         "target-screenshot", none, none},
        {"nothing stored, desktop", {}, home + "/Desktop", true, true, false, true, "target-screenshot", none, none},
        {"FILE target", {{"location", home + "/Shots"}, {"target", std::string("FILE")}}, home + "/Shots", false,
         false, false, false, "target", Value::string("FILE"), none},
        {"clipboard target", {{"target-screenshot", std::string("clipboard")}}, home + "/Shots", false, true, true,
         false, "target-screenshot", Value::string("clipboard"), none},
        {"Boolean under target", {{"location", home + "/Shots"}, {"target", true}}, home + "/Shots", false, false,
         false, false, "target", Value::boolean(true), none},
        {"thumbnail text no with instant editor",
         {{"show-thumbnail", std::string("no")}, {"location", home + "/Shots"}}, home + "/Shots", true, false,
         false, false, "target-screenshot", none, Value::string("no")},
        {"thumbnail off, editor not instant", {{"show-thumbnail", false}, {"location", home + "/Shots"}},
         home + "/Shots", false, false, false, true, "target-screenshot", none, Value::boolean(false)},
    };
    for (const auto& c : cases) {
        MemoryScreenshotPreferences prefs;
        prefs.values = c.stored;
        ScreenshotSystemSettings settings(prefs, home, home + "/Desktop");
        const auto rows = settings.plannedChanges(c.folder, c.instantEditor);
        // The rows are indexed below, so a wrong count has to end the test here.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].setting, SystemSettingChange::Setting::location);
        EXPECT_EQ(rows[1].setting, SystemSettingChange::Setting::target);
        EXPECT_EQ(rows[2].setting, SystemSettingChange::Setting::thumbnail);
        EXPECT_EQ(rows[0].key, "location") << c.name;
        EXPECT_EQ(rows[0].isChange, c.locationChange) << c.name;
        EXPECT_EQ(rows[1].isChange, c.targetChange) << c.name;
        EXPECT_EQ(rows[1].key, c.targetKey) << c.name;
        // The current value is reported as stored, "FILE" or Boolean true included, even where the
        // comparison treats it as equal to "file".
        EXPECT_EQ(rows[1].current, c.targetCurrent) << c.name;
        EXPECT_EQ(rows[1].newValue, Value::string("file")) << c.name;
        EXPECT_EQ(rows[2].key, "show-thumbnail") << c.name;
        EXPECT_EQ(rows[2].isChange, c.thumbnailChange) << c.name;
        EXPECT_EQ(rows[2].current, c.thumbnailCurrent) << c.name;
        EXPECT_EQ(rows[2].newValue, Value::boolean(!c.instantEditor)) << c.name;
        // Planning may be repeated without touching the store.
        EXPECT_EQ(prefs.writes, 0) << c.name;
    }
    // With an empty store the current value is absent, not the assumed default, and the new
    // location is the full path of the folder, even when that folder is the home itself.
    MemoryScreenshotPreferences empty;
    const auto rows = ScreenshotSystemSettings(empty, home, home + "/Desktop").plannedChanges(home, false);
    EXPECT_EQ(rows[1].current, Value::absent());
    EXPECT_EQ(rows[0].newValue, Value::string(home));
}

// The fourth constructor argument picks the location key that the plan compares against: false
// reads "location", true reads "location-screenshot". The same store and folder give no change in
// the first case and a change in the second.
TEST(ScreenshotSystemSettings, PlanReadsTheLocationKeyTheSystemUses) {
    test::TempDir dir;
    const std::string home = dir.path();
    std::filesystem::create_directories(home + "/Shots");
    MemoryScreenshotPreferences prefs;
    prefs.values = {{"location", home + "/Shots"}};

    const auto classic =
        ScreenshotSystemSettings(prefs, home, home + "/Desktop", false).plannedChanges(home + "/Shots", false);
    EXPECT_EQ(classic[0].key, "location");
    EXPECT_EQ(classic[0].current, Value::string(home + "/Shots"));
    EXPECT_FALSE(classic[0].isChange);

    // Only the separate key counts there: the folder under "location" is not seen.
    const auto separate =
        ScreenshotSystemSettings(prefs, home, home + "/Desktop", true).plannedChanges(home + "/Shots", false);
    EXPECT_EQ(separate[0].key, "location-screenshot");
    EXPECT_EQ(separate[0].current, Value::absent());
    EXPECT_TRUE(separate[0].isChange);
}

// These texts are the names under which the values are stored. Renaming one would make the
// settings read and write a different entry, and entries saved under the old name would no longer
// be found.
TEST(ScreenshotSystemSettings, KeyNames) {
    EXPECT_STREQ(ScreenshotSystemSettings::thumbnailKey, "show-thumbnail");
    EXPECT_STREQ(ScreenshotSystemSettings::locationKey, "location");
    EXPECT_STREQ(ScreenshotSystemSettings::screenshotLocationKey, "location-screenshot");
    EXPECT_STREQ(ScreenshotSystemSettings::targetKey, "target");
    EXPECT_STREQ(ScreenshotSystemSettings::screenshotTargetKey, "target-screenshot");
    EXPECT_EQ(ScreenshotSystemSettings::managedKeys(),
              (std::vector<std::string>{"location", "location-screenshot", "target", "target-screenshot",
                                        "show-thumbnail"}));
    EXPECT_STREQ(SystemScreenshotPreferences::domain, "com.apple.screencapture");
}

// Absent entries are written out as {"absent":{}} instead of being skipped, so all five keys
// survive the round trip. The keys come out in sorted order, which makes the text the same for
// equal backups.
TEST(ScreenshotSettingsBackupJson, EncodesSortedAndRoundTrips) {
    ScreenshotSettingsBackup backup;
    backup.values = {{"location", Value::absent()},          {"location-screenshot", Value::absent()},
                     {"show-thumbnail", Value::boolean(false)}, {"target", Value::string("file")},
                     {"target-screenshot", Value::absent()}};
    const auto text = encodeRecord(backup);
    ASSERT_TRUE(text.hasValue());
    EXPECT_EQ(*text, R"({"values":{"location":{"absent":{}},"location-screenshot":{"absent":{}},)"
                     R"("show-thumbnail":{"bool":{"_0":false}},"target":{"string":{"_0":"file"}},)"
                     R"("target-screenshot":{"absent":{}}}})");
    EXPECT_EQ(decodeJsonText<ScreenshotSettingsBackup>(*text), backup);

    AppPreferences preferences;
    preferences.systemScreenshotBackup = backup;
    const auto stored = encodeRecord(preferences);
    ASSERT_TRUE(stored.hasValue());
    // Inside the application preferences the backup is encoded to the same text as on its own, so
    // the two forms cannot drift apart unnoticed.
    EXPECT_NE(stored->find(R"("systemScreenshotBackup":)" + *text), std::string::npos) << *stored;
    EXPECT_EQ(decodeJsonText<AppPreferences>(*stored)->systemScreenshotBackup, backup);
}

// A value must name exactly one of the known kinds. "string" with "bool" makes two and "other"
// makes none, so both fail with the same error.
TEST(ScreenshotSettingsBackupJson, RejectsMalformedValues) {
    for (const char* bad : {R"({"string":{"_0":"a"},"bool":{"_0":true}})", R"({"other":{}})"}) {
        auto r = decodeJsonText<Value>(bad);
        ASSERT_FALSE(r.hasValue()) << bad;
        EXPECT_EQ(r.error().description, kInvalidNumberOfKeys);
    }
    // Here the kind is known but its content is wrong: a number for text, text for a Boolean, a
    // number where an object belongs, or no "_0" at all.
    for (const char* bad : {R"({"string":{"_0":1}})", R"({"bool":{"_0":"true"}})", R"({"absent":1})",
                            R"({"string":{}})"})
        EXPECT_FALSE(decodeJsonText<Value>(bad).hasValue()) << bad;
    // The "values" entry is required; an empty object is not read as an empty backup.
    EXPECT_FALSE(decodeJsonText<ScreenshotSettingsBackup>(R"({})").hasValue());
    // Unknown names are not counted, so "zzz" beside "string" still leaves one known kind and the
    // value decodes.
    EXPECT_EQ(*decodeJsonText<Value>(R"({"string":{"_0":"a"},"zzz":1})"), Value::string("a"));
}

} // namespace

namespace {

/// A tool's store as the settings see it: it may lack keys, keep a fixed
/// folder, and keep entries of its own behind the settings.
class ToolLikePreferences : public MemoryScreenshotPreferences {
public:
    // Keys the tool has beyond the managed ones. Left empty, the store reports none and behaves
    // like one without switches of its own.
    std::vector<std::string> ownKeys;

    std::string toolName() const override { return "Shooter"; }
    std::vector<std::string> toolKeys() const override { return ownKeys; }
};

// A plan keeps its three rows even when the tool cannot carry out some of them; those rows are
// marked as no change instead of being left out, so callers can rely on the positions.
TEST(ScreenshotToolSettings, PlanRowsAreNoChangeForWhatTheToolCannotChange) {
    struct Case {
        const char* name;
        bool readOnly;
        std::set<std::string> lacking;
        std::array<bool, 3> isChange; // location, target, thumbnail
    };
    // The stored values differ from the wanted ones in all three rows: another folder, "clipboard"
    // instead of "file", and a thumbnail shown by default while the instant editor wants it off.
    // What turns a row false is therefore the missing key or the read-only store.
    const Case cases[] = {
        {"every key, writable", false, {}, {true, true, true}},
        {"no thumbnail", false, {"show-thumbnail"}, {true, true, false}},
        {"read-only", true, {}, {false, false, false}},
    };
    for (const Case& c : cases) {
        ToolLikePreferences prefs;
        prefs.readOnly = c.readOnly;
        prefs.lacking = c.lacking;
        prefs.values = {{"location", std::string("/home/ada/Bilder/Bildschirmfotos")},
                        {"target", std::string("clipboard")}};
        ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Bilder");
        const auto rows = settings.plannedChanges("/home/ada/Shots", true);
        ASSERT_EQ(rows.size(), 3u) << c.name;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i].isChange, c.isChange[i]) << c.name << " row " << i;
        EXPECT_EQ(settings.isReadOnly(), c.readOnly) << c.name;
        EXPECT_EQ(settings.toolName(), "Shooter");
        EXPECT_EQ(settings.defaultFolder(), "/home/ada/Bilder");
    }
}

// An absent target normally counts as "file" already. For a tool with keys of its own it does not,
// so the target row is a change until "file" is actually stored.
TEST(ScreenshotToolSettings, ATargetRowIsAChangeWhileTheToolsSwitchesAreOff) {
    for (const bool ownSwitches : {false, true}) {
        ToolLikePreferences prefs;
        if (ownSwitches) prefs.ownKeys = {"tool.ini:General/savePathFixed"};
        prefs.values = {{"location", std::string("/home/ada/Shots")}};
        ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Pictures");
        const auto rows = settings.plannedChanges("/home/ada/Shots", false);
        EXPECT_FALSE(rows[0].isChange);
        EXPECT_EQ(rows[1].isChange, ownSwitches);
        prefs.values["target"] = std::string("file");
        EXPECT_FALSE(settings.plannedChanges("/home/ada/Shots", false)[1].isChange);
    }
}

// A backup also takes in the keys the store names through toolKeys: five managed and two of its
// own make seven. An own key without an entry is recorded as absent, as a managed one is.
TEST(ScreenshotToolSettings, BackupKeepsTheToolsOwnEntriesAndRestorePutsThemBackLast) {
    ToolLikePreferences prefs;
    prefs.ownKeys = {"tool.ini:General/savePathFixed", "tool.ini:General/other"};
    prefs.values = {{"tool.ini:General/savePathFixed", std::string("false")}, {"location", std::string("/old")}};
    ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Pictures");

    const ScreenshotSettingsBackup backup = *settings.apply("/home/ada/Shots", false);
    EXPECT_EQ(backup.values.size(), 7u);
    EXPECT_EQ(backup.values.at("tool.ini:General/savePathFixed"), Value::string("false"));
    EXPECT_EQ(backup.values.at("tool.ini:General/other"), Value::absent());

    // The tool turned its switch on with the folder; the restore writes the
    // managed keys first, then the entry exactly as it was.
    prefs.values["tool.ini:General/savePathFixed"] = std::string("true");
    // This entry did not exist at backup time, so the restore has to remove it rather than reset
    // it.
    prefs.values["tool.ini:General/other"] = std::string("1");
    ASSERT_TRUE(settings.restore(backup).hasValue());
    EXPECT_EQ(prefs.string("tool.ini:General/savePathFixed"), "false");
    EXPECT_FALSE(prefs.values.count("tool.ini:General/other"));
    EXPECT_EQ(prefs.string("location"), "/old");

    // A backup taken from another tool restores only the managed keys.
    ScreenshotSettingsBackup foreign = backup;
    // An own key that the backup does not mention is left alone, so "true" stays; a missing
    // managed key would be removed instead. The entry under "other.rc" belongs to no key this
    // store names and must not be written into it.
    foreign.values.erase("tool.ini:General/savePathFixed");
    foreign.values.emplace("other.rc:Save/folder", Value::string("x"));
    prefs.values["tool.ini:General/savePathFixed"] = std::string("true");
    ASSERT_TRUE(settings.restore(foreign).hasValue());
    EXPECT_EQ(prefs.string("tool.ini:General/savePathFixed"), "true");
    EXPECT_FALSE(prefs.values.count("other.rc:Save/folder"));
}

} // namespace
