/*
 * Checks how stored screenshot preferences become a target and a folder, and which folders the
 * advisor calls generic. Most resolver tests use an in-memory preference store with a fixed home
 * and a stubbed existence check, so their results depend on no real folder. Tests of existence,
 * symbolic links and user directories build real folders in a TempDir. Table-driven tests attach
 * the row's name or input to each expectation, so a failure identifies its row. The last test
 * feeds one UserFolders to both the advisor and the system settings.
 */
#include "CaptureMonitor/ScreenshotFolderAdvisor.h"
#include "CaptureMonitor/ScreenshotLocation.h"
#include "CaptureMonitor/ScreenshotSystemSettings.h"
#include "support/MemoryScreenshotPreferences.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace tavrelo;
using tavrelo::test::MemoryScreenshotPreferences;

namespace {

const std::string home = "/home/ada";

// Gives no desktop folder, so the fallback is home/Desktop, and reports every folder as existing.
// With `separate` set, the location is read from "location-screenshot" instead of "location".
ScreenshotLocationResolver resolverOver(const MemoryScreenshotPreferences& prefs, bool separate = false) {
    return ScreenshotLocationResolver(prefs, home, std::nullopt, [](const std::string&) { return true; }, separate);
}

TEST(ScreenshotTarget, ReadsTargetScreenshotFirstThenTarget) {
    struct Case {
        const char* name;
        std::map<std::string, MemoryScreenshotPreferences::Value> stored;
        ScreenshotTarget expected;
    };
    // A text under "target-screenshot" wins even when it names no built-in target: "Mail" becomes
    // other("mail") and the stored "clipboard" is ignored. A value that is not text is passed
    // over, so 1.0 lets "preview" through. Case does not matter, and empty text means a file.
    const std::vector<Case> cases = {
        {"nothing stored", {}, ScreenshotTarget::file()},
        {"Clipboard under target", {{"target", std::string("Clipboard")}}, ScreenshotTarget::clipboard()},
        {"Mail under target-screenshot hides target",
         {{"target-screenshot", std::string("Mail")}, {"target", std::string("clipboard")}},
         ScreenshotTarget::other("mail")},
        {"number under target-screenshot is not text",
         {{"target-screenshot", 1.0}, {"target", std::string("preview")}}, ScreenshotTarget::preview()},
        {"FILE in capitals", {{"target", std::string("FILE")}}, ScreenshotTarget::file()},
        {"empty text", {{"target", std::string("")}}, ScreenshotTarget::file()},
    };
    for (const auto& c : cases) {
        MemoryScreenshotPreferences prefs;
        prefs.values = c.stored;
        EXPECT_EQ(resolverOver(prefs).resolve().target, c.expected) << c.name;
    }
}

TEST(ScreenshotLocationResolver, InterpretsStoredLocations) {
    struct Case {
        std::optional<std::string> stored;
        std::string folder;
        bool isExplicit;
    };
    // Only "~" alone or before a slash stands for the home folder; "~Shots" is an ordinary
    // relative name and lands under home. Surrounding white space is cut and ".." is resolved, so
    // "  /x/y/../z\n" gives "/x/z". A text of blanks counts as nothing stored: the desktop is used
    // and isExplicit is false.
    const std::vector<Case> cases = {
        {"~", "/home/ada", true},
        {"~/Pictures/Shots", "/home/ada/Pictures/Shots", true},
        {"/Volumes/Disk/Shots", "/Volumes/Disk/Shots", true},
        {"Shots", "/home/ada/Shots", true},
        {"~Shots", "/home/ada/~Shots", true},
        {"  /x/y/../z\n", "/x/z", true},
        // A folder name need not be UTF-8: its bytes are kept as they are.
        {"/x/Aufnahmen \xff\xfe", "/x/Aufnahmen \xff\xfe", true},
        {" \t/x/\xe9t\xe9/../Bilder \xff\n", "/x/Bilder \xff", true},
        {"   ", "/home/ada/Desktop", false},
        {std::nullopt, "/home/ada/Desktop", false},
    };
    for (const auto& c : cases) {
        MemoryScreenshotPreferences prefs;
        // Without a stored text the key stays absent, which is a different case from a blank one.
        if (c.stored) prefs.values["location"] = *c.stored;
        const ScreenshotLocation loc = resolverOver(prefs).resolve();
        EXPECT_EQ(loc.folder, c.folder) << c.stored.value_or("<none>");
        EXPECT_EQ(loc.isExplicit, c.isExplicit) << c.stored.value_or("<none>");
    }
}

TEST(ScreenshotLocationResolver, ReadsOnlyTheEffectiveKey) {
    MemoryScreenshotPreferences prefs;
    prefs.values["location"] = std::string("/classic");
    prefs.values["location-screenshot"] = std::string("/separate");
    EXPECT_EQ(resolverOver(prefs, false).resolve().folder, "/classic");
    EXPECT_EQ(resolverOver(prefs, true).resolve().folder, "/separate");
    EXPECT_EQ(resolverOver(prefs, false).effectiveLocationKey(), "location");
    EXPECT_EQ(resolverOver(prefs, true).effectiveLocationKey(), "location-screenshot");

    MemoryScreenshotPreferences onlyClassic;
    onlyClassic.values["location"] = std::string("/classic");
    // The two keys do not back each other up: with the separate key in effect, a folder under
    // "location" is not consulted and the result is the fallback.
    EXPECT_FALSE(resolverOver(onlyClassic, true).resolve().isExplicit);

    // These two arguments pin the boundary: 26 still uses the shared key, 27 the separate one.
    EXPECT_FALSE(ScreenshotLocationResolver::systemUsesSeparateScreenshotLocation(26));
    EXPECT_TRUE(ScreenshotLocationResolver::systemUsesSeparateScreenshotLocation(27));
}

TEST(ScreenshotLocationResolver, FolderExistsOnlyForARealFolder) {
    test::TempDir dir;
    const std::string file = dir.write("plain", "x");
    MemoryScreenshotPreferences prefs;
    // A plain file does not count as a folder, nor does a missing path. The last row writes a file
    // inside a folder whose name is not valid UTF-8, then takes the parent, to show that such a
    // name reaches the file system unchanged.
    for (const auto& [path, exists] : std::vector<std::pair<std::string, bool>>{
             {dir.path(), true}, {file, false}, {dir.file("missing"), false},
             {std::filesystem::path(dir.write("Aufnahmen \xff\xfe/x", "x")).parent_path().string(), true}}) {
        prefs.values["location"] = path;
        // No existence check is passed here, so the resolver looks at the real file system.
        const ScreenshotLocationResolver resolver(prefs, home);
        EXPECT_EQ(resolver.resolve().folderExists, exists) << path;
    }
}

TEST(ScreenshotLocationResolver, TheDesktopFallbackIsTestedForExistenceToo) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/home/Desktop");
    MemoryScreenshotPreferences prefs;
    // Blanks count as nothing stored, which sends both resolvers below to their fallback.
    prefs.values["location"] = std::string(" \n");

    const ScreenshotLocation standard = ScreenshotLocationResolver(prefs, dir.path() + "/home").resolve();
    EXPECT_EQ(standard.folder, dir.path() + "/home/Desktop");
    EXPECT_FALSE(standard.isExplicit);
    EXPECT_TRUE(standard.folderExists);

    // A desktop folder given by the caller replaces home/Desktop.
    const ScreenshotLocation given =
        ScreenshotLocationResolver(prefs, dir.path() + "/home", dir.path() + "/Schreibtisch/./").resolve();
    // The trailing "/./" is normalised away. This folder was never created, so folderExists is
    // false although home/Desktop exists: the check follows the folder actually chosen.
    EXPECT_EQ(given.folder, dir.path() + "/Schreibtisch");
    EXPECT_FALSE(given.isExplicit);
    EXPECT_FALSE(given.folderExists);
}

TEST(ScreenshotFolderAdvisor, GenericFoldersAndRecommendations) {
    test::TempDir dir;
    const std::string realHome = dir.path() + "/home";
    for (const char* sub : {"Desktop", "Documents", "Downloads", "Pictures", "Desktop/Screens"})
        std::filesystem::create_directories(realHome + "/" + sub);
    // Asserted, because the rows for the two links mean nothing if the links are not there.
    ASSERT_EQ(::symlink(realHome.c_str(), (dir.path() + "/homelink").c_str()), 0);
    ASSERT_EQ(::symlink((realHome + "/Desktop").c_str(), (dir.path() + "/desk").c_str()), 0);
    const ScreenshotFolderAdvisor advisor(realHome);

    // Generic means the folder itself, not what lies in it: Desktop is, Desktop/Screens is not.
    // Links are followed and a trailing "/" or "/." is ignored, so each spelling of the same
    // folder gets the same answer.
    const std::vector<std::pair<std::string, bool>> cases = {
        {realHome + "/", true},
        {dir.path() + "/homelink", true},
        {dir.path() + "/desk", true},
        {realHome + "/Downloads", true},
        {realHome + "/Documents/.", true},
        {realHome + "/Desktop/Screens", false},
        {realHome + "/Pictures", false},
        {"/", false},
    };
    for (const auto& [folder, generic] : cases) EXPECT_EQ(advisor.isGeneric(folder), generic) << folder;

    // A generic folder is replaced by the named folder under Pictures. One that is not generic is
    // kept, without its trailing slash, and the name is not used; Pictures/Shots need not exist
    // for that.
    EXPECT_EQ(advisor.recommendedFolder(realHome + "/Downloads", "Screenshots"), realHome + "/Pictures/Screenshots");
    EXPECT_EQ(advisor.recommendedFolder(realHome + "/Pictures/Shots/", "Screenshots"), realHome + "/Pictures/Shots");
    EXPECT_EQ(advisor.suggestedFolder("Shots"), realHome + "/Pictures/Shots");
}

TEST(ScreenshotFolderAdvisor, ALocalisedDesktopsFoldersAreTheGenericOnes) {
    test::TempDir dir;
    const std::string user = dir.path() + "/home";
    for (const char* sub : {"Schreibtisch", "Dokumente", "Downloads", "Bilder", "Desktop"})
        std::filesystem::create_directories(user + "/" + sub);
    // Both variables must be set before UserFolders::standard() is called, since the
    // user-dirs.dirs file is found through XDG_CONFIG_HOME and its entries refer to $HOME.
    test::ScopedEnvironment homeVariable("HOME", user);
    test::ScopedEnvironment config("XDG_CONFIG_HOME", dir.path() + "/config");
    // There is no entry for the download folder, yet home/Downloads is expected to be generic
    // below, so the default name has to fill the gap.
    dir.write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    const UserFolders folders = UserFolders::standard();
    const ScreenshotFolderAdvisor advisor(folders);

    const std::vector<std::pair<std::string, bool>> cases = {
        {user, true},
        {user + "/Schreibtisch/", true},
        {user + "/Dokumente", true},
        {user + "/Downloads", true},
        {user + "/Desktop", false}, // only a folder of that name here
        {user + "/Bilder", false},
    };
    for (const auto& [folder, generic] : cases) EXPECT_EQ(advisor.isGeneric(folder), generic) << folder;
    // The configured pictures folder takes the place of home/Pictures, which does not exist here.
    EXPECT_EQ(advisor.recommendedFolder(user + "/Schreibtisch", "Bildschirmfotos"), user + "/Bilder/Bildschirmfotos");

    // The screenshot settings fall back to the same desktop when no location is stored.
    MemoryScreenshotPreferences prefs;
    // The preferences are empty, so the desktop passed in decides the location: Schreibtisch, even
    // though a folder called Desktop exists too.
    const ScreenshotSystemSettings settings(prefs, folders.home, folders.desktop);
    const ScreenshotLocation location = settings.resolver().resolve();
    EXPECT_EQ(location.folder, user + "/Schreibtisch");
    EXPECT_FALSE(location.isExplicit);
    EXPECT_TRUE(location.folderExists);
}

} // namespace
