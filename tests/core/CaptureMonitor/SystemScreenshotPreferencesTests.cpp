/*
 * Covers the typed view that SystemScreenshotPreferences gives of a defaults domain, first over
 * memory and then over a JSON file. Reads fetch the domain's current state before converting a
 * value to text or Boolean, so changes made by another instance show up. Writes pass through to
 * the domain and hand its error back to the caller. The last test covers the applier that has no
 * tool to notify.
 */
#include "CaptureMonitor/SystemScreenshotPreferences.h"

#include "CaptureMonitor/ScreenshotSystemSettings.h"
#include "Composition/CoreServices.h"
#include "Platform/JsonFileDefaultsDomain.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Platform/ScreenshotToolApplier.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace tavrelo {
namespace {

using test::TempDir;

// Text is returned only for stored text; a number does not turn into a string. The Boolean reading
// is wider: numbers are true unless zero, and "YES", "True" and "1" are true while other text, the
// empty one included, is false. Data and arrays give no value either way, which callers can tell
// apart from false.
TEST(SystemScreenshotPreferences, ReadsTextAndBooleansByTheToolsRules) {
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        std::optional<std::string> text;
        std::optional<bool> flag;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        {"integer 0", DefaultsValue::fromInteger(0), std::nullopt, false},
        {"integer 5", DefaultsValue::fromInteger(5), std::nullopt, true},
        {"real 0", DefaultsValue::fromDouble(0.0), std::nullopt, false},
        {"real 0.5", DefaultsValue::fromDouble(0.5), std::nullopt, true},
        {"Boolean false", DefaultsValue::fromBool(false), std::nullopt, false},
        {"text YES", DefaultsValue::fromString("YES"), "YES", true},
        {"text True", DefaultsValue::fromString("True"), "True", true},
        {"text 1", DefaultsValue::fromString("1"), "1", true},
        {"text no is false, not absent", DefaultsValue::fromString("no"), "no", false},
        {"empty text", DefaultsValue::fromString(""), "", false},
        {"data", DefaultsValue::fromData("yes"), std::nullopt, std::nullopt},
        {"array", DefaultsValue::fromArray({DefaultsValue::fromBool(true)}), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto domain = std::make_shared<MemoryDefaultsDomain>();
        // The absent case leaves the key unset instead of storing an empty value.
        if (c.stored) {
            ASSERT_TRUE(domain->setValue("k", *c.stored).hasValue());
        }
        const SystemScreenshotPreferences prefs(domain);
        EXPECT_EQ(prefs.string("k"), c.text) << c.name;
        EXPECT_EQ(prefs.boolean("k"), c.flag) << c.name;
    }
}

TEST(SystemScreenshotPreferences, WritesTypedValuesAndRemovesOnAbsentText) {
    auto domain = std::make_shared<MemoryDefaultsDomain>();
    SystemScreenshotPreferences prefs(domain);
    // The optional is spelled out to reach the text overload. A bare literal would rather convert
    // from pointer to bool, a built-in conversion, and would store a Boolean.
    ASSERT_TRUE(prefs.set(std::optional<std::string>("/x"), "location").hasValue());
    ASSERT_TRUE(prefs.set(false, "show-thumbnail").hasValue());
    EXPECT_EQ(domain->value("location"), DefaultsValue::fromString("/x"));
    EXPECT_EQ(domain->value("show-thumbnail"), DefaultsValue::fromBool(false));
    // An empty optional removes the entry; it does not store empty text.
    ASSERT_TRUE(prefs.set(std::optional<std::string>(), "location").hasValue());
    EXPECT_EQ(domain->value("location"), std::nullopt);
}

TEST(SystemScreenshotPreferences, SynchronisesBeforeEveryRead) {
    auto domain = std::make_shared<MemoryDefaultsDomain>(
        DefaultsDomain::Dictionary{{"target", DefaultsValue::fromString("clipboard")}});
    const SystemScreenshotPreferences prefs(domain);
    EXPECT_EQ(prefs.string("target"), "clipboard");
    // Stands for a change made by another process, behind the back of the existing instance. The
    // next reads must return "preview" and the new thumbnail entry, not the values loaded earlier.
    domain->replaceFromOutside(
        {{"target", DefaultsValue::fromString("preview")}, {"show-thumbnail", DefaultsValue::fromInteger(0)}});
    EXPECT_EQ(prefs.string("target"), "preview");
    EXPECT_EQ(prefs.boolean("show-thumbnail"), false);
}

TEST(SystemScreenshotPreferences, AFailedWriteIsReportedAndChangesNothing) {
    auto domain = std::make_shared<MemoryDefaultsDomain>(
        DefaultsDomain::Dictionary{{"location", DefaultsValue::fromString("/old")}});
    SystemScreenshotPreferences prefs(domain);
    const DefaultsWriteError full{DefaultsWriteError::Cause::notWritable, ENOSPC, "test"};
    domain->setWriteFailure(full);
    // The three ways to write, namely text, Boolean and removal, all run before the loop body
    // starts, since the list is built first. The check after the loop therefore sees the effect of
    // all three.
    for (auto written : {prefs.set(std::optional<std::string>("/new"), "location"), prefs.set(true, "location"),
                         prefs.set(std::optional<std::string>(), "location")}) {
        ASSERT_FALSE(written.hasValue());
        EXPECT_EQ(written.error(), full);
    }
    EXPECT_EQ(prefs.string("location"), "/old");

    // The file-backed domain where a plain file stands in for its folder.
    TempDir dir;
    // A path below a plain file cannot be created whatever the user's permissions, so the write
    // fails even when the tests run as root.
    const std::string blocker = dir.write("not-a-folder", "x");
    SystemScreenshotPreferences onFile(
        std::make_shared<JsonFileDefaultsDomain>(blocker + "/com.apple.screencapture.json", CoreServices::fileCalls()));
    auto written = onFile.set(false, "show-thumbnail");
    ASSERT_FALSE(written.hasValue());
    EXPECT_EQ(written.error().cause, DefaultsWriteError::Cause::notWritable);
    // The refused value must not linger in memory: a read after the failure still finds nothing.
    EXPECT_EQ(onFile.boolean("show-thumbnail"), std::nullopt);
}

TEST(SystemScreenshotPreferences, ASecondInstanceOverTheSameFileSeesEveryWrite) {
    TempDir dir;
    // Set before the services are created, because the file path is derived from this variable. It
    // also keeps the test out of the user's real configuration.
    test::ScopedEnvironment config("XDG_CONFIG_HOME", dir.path() + "/config");
    auto writer = CoreServices().screenshotPreferences();
    auto reader = CoreServices().screenshotPreferences();
    ASSERT_TRUE(writer && reader);
    // Confirms that both instances are backed by a file at the expected place; over separate
    // memory domains the checks below would have nothing to share.
    EXPECT_EQ(std::dynamic_pointer_cast<JsonFileDefaultsDomain>(writer->defaults())->filePath(),
              dir.path() + "/config/tavrelo/com.apple.screencapture.json");

    EXPECT_EQ(reader->string("location"), std::nullopt); // loaded before anything was written
    ScreenshotSystemSettings settings(*writer, "/home/ada", "/home/ada/Desktop");
    ASSERT_TRUE(settings.saveScreenshots("/home/ada/./Pictures/../Shots/").hasValue());
    ASSERT_TRUE(settings.setShowsFloatingThumbnail(false).hasValue());

    for (const char* key : {"location", "location-screenshot"}) {
        // The typed read comes first because it refreshes the reader's domain; the direct look at
        // the domain then finds the same value.
        EXPECT_EQ(reader->string(key), "/home/ada/Shots") << key;
        EXPECT_EQ(reader->defaults()->value(key), DefaultsValue::fromString("/home/ada/Shots")) << key;
    }
    for (const char* key : {"target", "target-screenshot"}) EXPECT_EQ(reader->string(key), "file") << key;
    EXPECT_EQ(reader->defaults()->value("show-thumbnail"), DefaultsValue::fromBool(false));
    EXPECT_FALSE(ScreenshotSystemSettings(*reader, "/home/ada", "/home/ada/Desktop").showsFloatingThumbnail());

    // The same holds in the other direction: the instance that only read so far removes a key, and
    // the first writer sees it gone.
    ASSERT_TRUE(reader->set(std::optional<std::string>(), "location").hasValue());
    EXPECT_EQ(writer->string("location"), std::nullopt);
}

TEST(NoOpScreenshotToolApplier, OnlyLogsThatNothingWasApplied) {
    // The capture has to exist before the call, since it is what collects the message.
    test::LogCapture log;
    NoOpScreenshotToolApplier().applyChangedSettings();
    EXPECT_TRUE(log.contains(
        "app", "Screenshot settings saved; no screenshot tool on this system reads them, so none was restarted"));
}

} // namespace
} // namespace tavrelo
