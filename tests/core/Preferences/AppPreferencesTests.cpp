/*
 * Exercises the JSON form of the preferences record and the small rules around it: reading,
 * writing, normalising, equality and the raw values of its enums. Most reader cases follow one
 * path: start from a default record, apply the change a piece of JSON should cause, and compare
 * the whole record with what was decoded. A key the reader cannot use must therefore leave the
 * others as they were. The warning cases decode through the same helper and compare the log
 * instead of the result.
 */
#include "Preferences/AppPreferences.h"

#include "DefaultRecord.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace tavrelo;

namespace {

// Decodes through the public entry point and never stops the calling test: a failed decode is
// recorded with its text, then defaults are returned. Since defaults are also what several cases
// expect, the check on the next line is what tells a real failure from a proper fallback.
AppPreferences read(const std::string& text) {
    auto result = decodeJsonText<AppPreferences>(text);
    EXPECT_TRUE(result.hasValue()) << text;
    return result ? *result : AppPreferences{};
}

TEST(AppPreferencesJson, DefaultRecordEncodesToTheExactStoredLine) {
    // The text is compared byte for byte, so a new field, another key order or a changed default
    // has to be matched in the shared constant.
    EXPECT_EQ(*encodeRecord(AppPreferences{}), test::kDefaultPreferencesRecord);
    EXPECT_EQ(read(test::kDefaultPreferencesRecord), AppPreferences{});
}

struct TolerantCase {
    const char* json;
    std::function<void(AppPreferences&)> expectedChange; ///< applied to the defaults
};

// Pins what one missing or unusable key does to the rest of the record. Types are not converted:
// "yes", 1 and 0 are no booleans and "10" is no number, so those keys keep their defaults while
// their usable neighbours are still read.
TEST(AppPreferencesJson, TolerantReaderFallsBackKeyByKey) {
    const std::vector<TolerantCase> cases = {
        {"{}", [](AppPreferences&) {}},
        {R"({"autoOpenEditor":false})",
         [](AppPreferences& p) {
             // With no captureAction in the text, a readable autoOpenEditor decides it: false
             // gives none instead of the default openEditor. An unreadable one, such as "yes",
             // decides nothing.
             p.autoOpenEditor = false;
             p.captureAction = CaptureAction::none;
         }},
        {R"({"autoOpenEditor":false,"captureAction":"notification"})",
         [](AppPreferences& p) {
             // An explicit captureAction wins over the value that autoOpenEditor would have given.
             p.autoOpenEditor = false;
             p.captureAction = CaptureAction::notification;
         }},
        {R"({"autoOpenEditor":"yes","captureAction":"none"})",
         [](AppPreferences& p) { p.captureAction = CaptureAction::none; }},
        {R"({"autoOpenEditor":"yes"})", [](AppPreferences&) {}},
        {R"({"autoOpenEditor":false,"captureAction":"OpenEditor"})",
         [](AppPreferences& p) {
             // "OpenEditor" differs from the raw value in case only, yet it counts as unusable, so
             // the action again follows autoOpenEditor.
             p.autoOpenEditor = false;
             p.captureAction = CaptureAction::none;
         }},
        {R"({"autoOpenEditor":null,"captureAction":null})", [](AppPreferences&) {}},
        {R"({"recentTabLimit":4})", [](AppPreferences&) {}},
        {R"({"recentTabLimit":"10"})", [](AppPreferences&) {}},
        {R"({"recentTabLimit":20})", [](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::twenty; }},
        {R"({"recentTabLimit":15})", [](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::fifteen; }},
        {R"({"schemaVersion":1})", [](AppPreferences& p) { p.schemaVersion = 1; }},
        {R"({"schemaVersion":"2x","watchingEnabled":true})", [](AppPreferences& p) { p.watchingEnabled = true; }},
        {R"({"showInDock":1,"openAtLogin":0,"copyOriginalToClipboard":true})",
         [](AppPreferences& p) { p.copyOriginalToClipboard = true; }},
        {R"({"originalHandling":"moveToDestination","returnKeyAction":"doNothing"})",
         [](AppPreferences& p) {
             p.originalHandling = OriginalHandling::moveToDestination;
             p.returnKeyAction = ReturnKeyAction::doNothing;
         }},
        {R"({"originalHandling":"MoveToDestination","returnKeyAction":7})", [](AppPreferences&) {}},
        {R"({"sourceFolder":null,"hasCompletedOnboarding":true})",
         [](AppPreferences& p) { p.hasCompletedOnboarding = true; }},
        {R"({"sourceFolder":{"path":"/x","bookmarkData":"%%%"},"autoSaveEditedImage":true})",
         [](AppPreferences& p) { p.autoSaveEditedImage = true; }},
        {R"({"destinationFolder":{"path":"\/home\/ada\/Shots"},"showMenuBarIcon":false})",
         [](AppPreferences& p) {
             // A folder needs only its path, and the JSON escape "\/" reads as a plain slash. A
             // folder whose bookmarkData cannot be decoded, as in the case above with "%%%", is
             // dropped whole, path included.
             p.destinationFolder = StoredFileReference("/home/ada/Shots");
             p.showMenuBarIcon = false;
         }},
        {R"({"systemScreenshotBackup":{"values":{"target":{"string":{"_0":"file"},"bool":{"_0":true}}}},"openAtLogin":true})",
         [](AppPreferences& p) { p.openAtLogin = true; }},
        {R"({"systemScreenshotBackup":{"values":{"show-thumbnail":{"bool":{"_0":false}}}},"unknown":[1]})",
         [](AppPreferences& p) {
             // An unknown key beside a good one is ignored. In the case before, one entry holding
             // both a string and a bool makes the whole backup unusable, while openAtLogin is
             // still read.
             p.systemScreenshotBackup =
                 ScreenshotSettingsBackup{{{"show-thumbnail", ScreenshotPreferenceValue::boolean(false)}}};
         }},
    };
    for (const auto& c : cases) {
        AppPreferences expected;
        c.expectedChange(expected);
        EXPECT_EQ(read(c.json), expected) << c.json;
    }
}

struct FallbackWarningCase {
    const char* json;
    std::vector<std::string> warnings;
};

// The lists are compared in order, and that order is the reader's, not the text's: in the third
// case captureAction comes first in the JSON, but the schemaVersion warning comes first in the
// log. Short strings are quoted in the warning, while the one of 50 bytes is described by its
// length alone.
TEST(AppPreferencesJson, EachKeyThatFallsBackIsWarnedAboutOnceWithWhatItHeld) {
    const std::vector<FallbackWarningCase> cases = {
        {R"({"watchingEnabled":"yes"})",
         {R"(Preference "watchingEnabled" unusable (found the string "yes"); using its default)"}},
        {R"({"watchingEnabled":1,"recentTabLimit":4,"returnKeyAction":"DoNothing","sourceFolder":[],"showInDock":true})",
         {R"(Preference "watchingEnabled" unusable (found number 1); using its default)",
          R"(Preference "sourceFolder" unusable (found an array); using its default)",
          R"(Preference "recentTabLimit" unusable (found number 4); using its default)",
          R"(Preference "returnKeyAction" unusable (found the string "DoNothing"); using its default)"}},
        {R"({"captureAction":false,"schemaVersion":{"v":2}})",
         {R"(Preference "schemaVersion" unusable (found an object); using its default)",
          R"(Preference "captureAction" unusable (found boolean false); using its default)"}},
        {R"({"originalHandling":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})",
         {R"(Preference "originalHandling" unusable (found a string of 50 bytes); using its default)"}},
        // Absent, null and well-typed keys are no fallback worth a word.
        {R"({"watchingEnabled":null,"showInDock":false,"unknown":"x"})", {}},
    };
    for (const auto& c : cases) {
        // The capture has to exist before the read, and a new one for each case keeps earlier
        // warnings out of the comparison.
        test::LogCapture log;
        (void)read(c.json);
        EXPECT_EQ(log.messages("preferences"), c.warnings) << c.json;
    }
}

TEST(AppPreferencesJson, OnlyTextThatIsNotAnObjectFailsTheRead) {
    // Wrong top-level types, bare words, empty text and a cut-off object all fail as a whole,
    // unlike a bad value inside an object, which costs only its own key.
    for (const char* text : {"[]", "3", "\"x\"", "x", "", "{\"a\":"})
        EXPECT_FALSE(decodeJsonText<AppPreferences>(text).hasValue()) << text;
}

TEST(AppPreferencesJson, FullRecordRoundTripsAndLeavesAbsentFieldsOut) {
    AppPreferences p;
    p.schemaVersion = 1;
    // The length is passed explicitly, and the bytes are unprintable, so the round trip also
    // covers bookmark data that is not text.
    p.sourceFolder = StoredFileReference("/home/ada/Desktop", std::string("\x01\x02", 2));
    p.destinationFolder = StoredFileReference("/home/ada/Shots");
    p.captureAction = CaptureAction::floatingPreview;
    p.recentTabLimit = RecentTabLimit::ten;
    // An entry marked absent() is still an entry: it must come back from the round trip along with
    // its key, not vanish from the map.
    p.systemScreenshotBackup = ScreenshotSettingsBackup{
        {{"location", ScreenshotPreferenceValue::absent()}, {"target", ScreenshotPreferenceValue::string("file")}}};
    const std::string text = *encodeRecord(p);
    EXPECT_EQ(read(text), p);
    EXPECT_NE(text.find(R"("schemaVersion":1)"), std::string::npos);
    EXPECT_NE(text.find(R"("recentTabLimit":10)"), std::string::npos);

    const std::string plainText = *encodeRecord(AppPreferences{});
    // Unset optional fields are left out altogether, so even their key names must not occur in the
    // text.
    for (const char* key : {"sourceFolder", "destinationFolder", "systemScreenshotBackup"})
        EXPECT_EQ(plainText.find(key), std::string::npos) << key;
}

TEST(AppPreferences, NormalizedOnlyForcesTheMenuBarIconWhenTheDockIconIsOff) {
    struct Case {
        bool dock, menuBar, expectedMenuBar;
    };
    // Only the last case changes anything: with both icons off, the menu-bar icon is turned on.
    // Dock on with the menu-bar icon off is a valid choice and stays.
    for (auto c :
         {Case{true, true, true}, Case{true, false, false}, Case{false, true, true}, Case{false, false, true}}) {
        AppPreferences p;
        // These two values differ from the defaults, so a normalisation that reset unrelated
        // fields would show: schemaVersion has to stay 1, not become 2.
        p.schemaVersion = 1;
        p.autoOpenEditor = false;
        p.showInDock = c.dock;
        p.showMenuBarIcon = c.menuBar;
        AppPreferences expected = p;
        expected.showMenuBarIcon = c.expectedMenuBar;
        EXPECT_EQ(p.normalized(), expected) << c.dock << c.menuBar;
    }
}

TEST(AppPreferences, EveryFieldTakesPartInEquality) {
    AppPreferences a;
    AppPreferences b;
    b.autoOpenEditor = false;
    EXPECT_NE(a, b);
    // Makes the two equal again, so the next difference can come only from the backup.
    b = a;
    // A backup that is present but empty is not the same as no backup.
    b.systemScreenshotBackup = ScreenshotSettingsBackup{};
    EXPECT_NE(a, b);
}

TEST(PreferenceEnums, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(fromRawValue<CaptureAction>("floatingPreview"), CaptureAction::floatingPreview);
    EXPECT_EQ(fromRawValue<CaptureAction>("FloatingPreview"), std::nullopt);
    EXPECT_EQ(fromRawValue<OriginalHandling>("copyToDestination"), OriginalHandling::copyToDestination);
    EXPECT_EQ(fromRawValue<ReturnKeyAction>("copyOnly"), ReturnKeyAction::copyOnly);
    EXPECT_EQ(defaultCase<CaptureAction>(), CaptureAction::openEditor);
    EXPECT_EQ(defaultCase<ReturnKeyAction>(), ReturnKeyAction::copyAndHide);
    EXPECT_EQ(defaultCase<OriginalHandling>(), OriginalHandling::keepInPlace);
    // The count is fixed here, so adding or removing a capture action means changing this line as
    // well.
    EXPECT_EQ(allCases<CaptureAction>().size(), 4u);
    // Numbers near a valid limit are refused, not rounded: 4 does not become 3, and 21 does not
    // become 20.
    for (std::int64_t raw : {0, 1, 4, 11, 21, -3}) EXPECT_EQ(recentTabLimitFromRawValue(raw), std::nullopt) << raw;
    for (RecentTabLimit limit : allRecentTabLimits) EXPECT_EQ(recentTabLimitFromRawValue(rawValue(limit)), limit);
}

} // namespace
