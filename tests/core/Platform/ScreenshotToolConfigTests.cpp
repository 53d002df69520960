// The desktop screenshot tools' own settings files, made here in the shape the
// tools write them (their groups, comments, escapes and markers): every key
// read, every write changing only its own lines, restores giving back the
// original bytes, and files that may not be touched left alone.
#include "CaptureMonitor/ScreenshotSystemSettings.h"
#include "Platform/ConfigFileLines.h"
#include "Platform/GettextCatalog.h"
#include "Platform/ScreenshotToolSetup.h"
#include "Platform/ToolScreenshotPreferences.h"
#include "support/Privileges.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;
using test::ScopedEnvironment;
using Value = ScreenshotPreferenceValue;

namespace {

// As Flameshot 12.1 leaves it: Qt 5's INI, [General] first, non-ASCII as
// "\x" escapes (the "e" after "ß" escaped too, being a hex digit), a comment
// a user added, and another group.
const std::string flameshotFile = "[General]\n"
                                  "; set by hand\n"
                                  "contrastOpacity=188\n"
                                  "filenamePattern=%F_%H-%M\n"
                                  "savePath=/home/ada/Bilder/Gr\\xfc\\xdf\\x65\n"
                                  "savePathFixed=false\n"
                                  "uiColor=#740096\n"
                                  "\n"
                                  "[Shortcuts]\n"
                                  "TYPE_ARROW=A\n";

// As Spectacle 22.12 leaves it: KConfig, the folder a URL with shell
// expansion ("[$e]"), its own update marker group.
const std::string spectacleFile = "[$Version]\n"
                                  "update_info=spectacle_newConfig.upd:spectacle-new-config\n"
                                  "\n"
                                  "[General]\n"
                                  "autoSaveImage=false\n"
                                  "onLaunchAction=UseLastUsedCapturemode\n"
                                  "\n"
                                  "[GuiConfig]\n"
                                  "window-position=263,180\n"
                                  "\n"
                                  "[Save]\n"
                                  "defaultSaveImageFormat=PNG\n"
                                  "defaultSaveLocation[$e]=file://$HOME/Pictures/\n"
                                  "saveFilenameFormat=Screenshot_%Y%M%D_%H%m%S\n";

// As xfce4-screenshooter 1.10 leaves it: no group; here with CRLF endings,
// which every written line must keep.
const std::string xfceFile = "app=\r\n"
                             "action=2\r\n"
                             "delay=0\r\n"
                             "screenshot_dir=file:///home/ada/Pictures\r\n"
                             "show_mouse=1\r\n";

// One screenshot tool: its name for failure messages, the layout that says where its settings
// live, and the bytes its settings file starts with.
struct Tool {
    const char* name;
    ToolConfigLayout layout;
    std::string file;
};

// The order is relied on elsewhere: the read test pairs its rows with these by position, and the
// write test refers to them as 0 for Flameshot, 1 for Spectacle and 2 for Xfce.
std::vector<Tool> tools() {
    return {{"flameshot", ToolConfigLayout::flameshot(), flameshotFile},
            {"spectacle", ToolConfigLayout::spectacle(false), spectacleFile},
            {"xfce", ToolConfigLayout::xfceScreenshooter(), xfceFile}};
}

// Builds an expected file from a fixture by swapping the first occurrence of `from`. It throws
// when `from` is missing; otherwise a changed fixture would leave the text as it was, and the test
// would compare against the wrong bytes.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("fixture has no " + from);
    return text.replace(at, from.size(), to);
}

// Keeps the permission bits together with set-user-ID, set-group-ID and sticky, and drops the file
// type, so results compare directly with values such as 0640.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(ScreenshotToolConfig, EveryKeyReadsFromTheToolsOwnFile) {
    // Spectacle's stored folder contains $HOME, so the expected /home/ada/Pictures depends on this
    // variable rather than on who runs the test.
    ScopedEnvironment home("HOME", "/home/ada");
    struct Expected {
        const char* tool;
        std::optional<std::string> location;
        std::optional<std::string> target;
        // The tool's own keys with the text as it stands in the file, before any decoding; an
        // empty value is a key the tool knows but the file lacks.
        std::vector<std::pair<std::string, std::optional<std::string>>> toolKeys;
    };
    // The same entry is seen in two ways. Flameshot's folder reads as Grüße through "location" but
    // keeps its escapes through its own key. Spectacle's URL has $HOME filled in and its final
    // slash dropped for "location" only. Xfce's action=2 reads as the target "clipboard", while
    // neither of the other two files gives a target.
    const Expected expected[] = {
        {"flameshot", "/home/ada/Bilder/Grüße", std::nullopt,
         {{"flameshot.ini:General/savePath", "/home/ada/Bilder/Gr\\xfc\\xdf\\x65"},
          {"flameshot.ini:General/savePathFixed", "false"},
          {"flameshot.ini:General/saveAfterCopy", std::nullopt}}},
        {"spectacle", "/home/ada/Pictures", std::nullopt,
         {{"spectaclerc:Save/defaultSaveLocation", "file://$HOME/Pictures/"},
          {"spectaclerc:General/autoSaveImage", "false"}}},
        {"xfce", "/home/ada/Pictures", "clipboard",
         {{"xfce4-screenshooter:screenshot_dir", "file:///home/ada/Pictures"}, {"xfce4-screenshooter:action", "2"}}},
    };
    const auto all = tools();
    for (std::size_t i = 0; i < all.size(); ++i) {
        test::TempDir dir;
        ToolScreenshotPreferences prefs(all[i].layout, OwnedConfigFile(dir.write("tool/settings", all[i].file)));
        const Expected& e = expected[i];
        // The general key and the one for screenshots must agree, since both are answered from the
        // tool's single folder entry.
        for (const char* key : {"location", "location-screenshot"}) EXPECT_EQ(prefs.string(key), e.location) << e.tool;
        for (const char* key : {"target", "target-screenshot"}) EXPECT_EQ(prefs.string(key), e.target) << e.tool;
        EXPECT_EQ(prefs.string("show-thumbnail"), std::nullopt) << e.tool;
        EXPECT_EQ(prefs.boolean("show-thumbnail"), std::nullopt) << e.tool;
        // None of these tools has a thumbnail setting, so the key has to be reported as not held,
        // besides reading as absent.
        EXPECT_FALSE(prefs.holdsKey("show-thumbnail")) << e.tool;
        std::vector<std::string> keys;
        for (const auto& [key, value] : e.toolKeys) {
            EXPECT_EQ(prefs.string(key), value) << e.tool << " " << key;
            keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        auto own = prefs.toolKeys();
        // Both lists are sorted because the test cares which keys are offered, not in what order.
        std::sort(own.begin(), own.end());
        EXPECT_EQ(own, keys) << e.tool;
    }
}

TEST(ScreenshotToolConfig, EachWriteChangesOnlyItsOwnLines) {
    ScopedEnvironment home("HOME", "/home/ada");
    // One write and the whole file expected after it. Comparing all the bytes is what shows that
    // comments, other groups and line endings stay as they were.
    struct Case {
        const char* name;
        std::size_t tool; // index into tools()
        std::string key;
        Value value;
        std::string expected;
    };
    const std::string grusse = "/home/ada/Mein Ordner/Grüße";
    const Case cases[] = {
        {"flameshot folder, spaces and non-ASCII in Qt's escapes", 0, "location", Value::string(grusse),
         replaced(flameshotFile, "savePath=/home/ada/Bilder/Gr\\xfc\\xdf\\x65",
                  "savePath=/home/ada/Mein Ordner/Gr\\xfc\\xdf\\x65")},
        {"flameshot folder with a comma is quoted", 0, "location-screenshot", Value::string("/home/ada/a,b"),
         replaced(flameshotFile, "savePath=/home/ada/Bilder/Gr\\xfc\\xdf\\x65", "savePath=\"/home/ada/a,b\"")},
        {"flameshot saves as files: both switches, the missing one after the group's last entry", 0, "target",
         Value::string("file"),
         replaced(replaced(flameshotFile, "savePathFixed=false", "savePathFixed=true"), "uiColor=#740096\n",
                  "uiColor=#740096\nsaveAfterCopy=true\n")},
        {"flameshot target removed", 0, "target-screenshot", Value::absent(),
         replaced(flameshotFile, "savePathFixed=false\n", "")},
        {"spectacle folder keeps its marker and is a URL", 1, "location", Value::string("/home/ada/My Shots #1"),
         replaced(spectacleFile, "defaultSaveLocation[$e]=file://$HOME/Pictures/",
                  "defaultSaveLocation[$e]=file:///home/ada/My Shots %231/")},
        {"spectacle saves without asking", 1, "target", Value::string("File"),
         replaced(spectacleFile, "autoSaveImage=false", "autoSaveImage=true")},
        {"spectacle's own entry written exactly", 1, "spectaclerc:General/autoSaveImage", Value::string("  odd"),
         replaced(spectacleFile, "autoSaveImage=false", "autoSaveImage=  odd")},
        {"xfce folder as file:// and the raw path, CRLF kept", 2, "location", Value::string(grusse),
         replaced(xfceFile, "screenshot_dir=file:///home/ada/Pictures\r\n",
                  "screenshot_dir=file://" + grusse + "\r\n")},
        {"xfce saves files", 2, "target", Value::string("file"), replaced(xfceFile, "action=2", "action=1")},
        {"xfce clipboard is its own setting", 2, "target", Value::string("clipboard"), xfceFile},
        {"the thumbnail is no tool's: nothing changes", 0, "show-thumbnail", Value::boolean(false), flameshotFile},
    };
    const auto all = tools();
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir.write("tool/settings", all[c.tool].file);
        ToolScreenshotPreferences prefs(all[c.tool].layout, OwnedConfigFile(path));
        ASSERT_TRUE(prefs.setAll({{c.key, c.value}}).hasValue()) << c.name;
        EXPECT_EQ(test::readFile(path), c.expected) << c.name;
        const std::string* text = c.value.stringValue();
        // Only folder keys are read back. The prefix test matches "location" and
        // "location-screenshot" but not a tool's own key such as
        // "spectaclerc:General/autoSaveImage", and an absent value has no text to compare.
        if (text && c.key.rfind("location", 0) == 0) {
            EXPECT_EQ(prefs.string(c.key), *text) << c.name << ": reads back";
        }
    }
}

TEST(ScreenshotToolConfig, ApplyThenRestoreGivesBackTheFileByteForByte) {
    ScopedEnvironment home("HOME", "/home/ada");
    const auto all = tools();
    for (const auto& tool : all) {
        test::TempDir dir;
        const std::string path = dir.write("tool/settings", tool.file);
        ::chmod(path.c_str(), 0640);
        ToolScreenshotPreferences prefs(tool.layout, OwnedConfigFile(path));
        ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Pictures");
        // The space in the name makes the folder go through each tool's own way of storing paths.
        // The folder does not exist yet, which the directory check below depends on.
        const std::string shots = dir.file("Screens hots");

        // apply() returns the values from before the change; that backup is what restore() needs
        // later to undo it.
        const auto backup = settings.apply(shots, true);
        ASSERT_TRUE(backup.hasValue()) << tool.name << ": " << backup.error().message();
        const ScreenshotLocation now = settings.resolver().resolve();
        EXPECT_EQ(now.folder, shots) << tool.name;
        EXPECT_TRUE(now.isExplicit) << tool.name;
        EXPECT_TRUE(now.target.createsFile()) << tool.name;
        // 0640 was set by hand before the file was opened, so a rewrite has to carry the mode over
        // instead of leaving a default one.
        EXPECT_EQ(modeOf(path), 0640u) << tool.name << ": mode kept";
        // Flameshot refuses a folder that is not there, so it is made for it.
        EXPECT_EQ(std::filesystem::is_directory(shots), tool.layout.folderMustExist) << tool.name;
        // A second apply changes nothing more.
        const std::string applied = test::readFile(path);
        ASSERT_TRUE(settings.apply(shots, true).hasValue());
        EXPECT_EQ(test::readFile(path), applied) << tool.name;

        ASSERT_TRUE(settings.restore(*backup).hasValue()) << tool.name;
        // For Flameshot this includes taking out the saveAfterCopy line that apply() had to add,
        // besides putting the old values back in their places.
        EXPECT_EQ(test::readFile(path), tool.file) << tool.name;
        EXPECT_EQ(modeOf(path), 0640u) << tool.name;
        // The backup survives its JSON form.
        EXPECT_EQ(ScreenshotSettingsBackup::decode(JsonIn(backup->toJson())), *backup) << tool.name;
    }
}

TEST(ScreenshotToolConfig, AMissingFileReadsAbsentAndGetsOnlyTheKeysWritten) {
    test::TempDir dir;
    // Neither the file nor the two folders above it exist, so reading has to cope with that and
    // the first write has to create them.
    const std::string path = dir.file("config/flameshot/flameshot.ini");
    ToolScreenshotPreferences prefs(ToolConfigLayout::flameshot(), OwnedConfigFile(path));
    ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Pictures");
    const ScreenshotLocation before = settings.resolver().resolve();
    EXPECT_EQ(before.folder, "/home/ada/Pictures");
    EXPECT_FALSE(before.isExplicit);
    // Taken while there is no file, so each value is recorded as absent; restoring it later means
    // removing keys, not writing empty ones.
    const ScreenshotSettingsBackup backup = settings.backup();
    for (const auto& [key, value] : backup.values) EXPECT_TRUE(value.isAbsent()) << key;

    ASSERT_TRUE(prefs.set(std::optional<std::string>(dir.path()), "location").hasValue());
    EXPECT_EQ(test::readFile(path), "[General]\nsavePath=" + dir.path() + "\n");
    // The folder made for the file is open to its owner alone.
    EXPECT_EQ(modeOf(dir.file("config/flameshot")), 0700u);
    ASSERT_TRUE(settings.restore(backup).hasValue());
    // Nothing remains of savePath or of the [General] line that was added for it.
    EXPECT_EQ(test::readFile(path), "");
    // After the restore, the settings read just as they did when the file was missing.
    EXPECT_EQ(settings.backup(), backup);
}

TEST(ScreenshotToolConfig, AFileThatMayNotBeTouchedReadsAbsentAndRefusesWrites) {
    struct Case {
        const char* name;
        std::function<std::string(test::TempDir&)> make; // returns the settings path
        // The user the file is expected to belong to, handed to OwnedConfigFile along with the
        // path.
        uid_t owner;
        const char* reason;
    };
    // Files made by the test belong to the effective user. Expecting `me + 1` therefore plays the
    // part of another user's file without changing any ownership, which would need privileges.
    const uid_t me = ::geteuid();
    const Case cases[] = {
        {"a symbolic link", [](test::TempDir& d) {
             const std::string real = d.write("elsewhere.ini", flameshotFile);
             std::filesystem::create_directories(d.file("flameshot"));
             std::filesystem::create_symlink(real, d.file("flameshot/flameshot.ini"));
             return d.file("flameshot/flameshot.ini");
         }, me, "symbolic link"},
        {"its folder a symbolic link", [](test::TempDir& d) {
             d.write("real/flameshot.ini", flameshotFile);
             std::filesystem::create_directory_symlink(d.file("real"), d.file("flameshot"));
             return d.file("flameshot/flameshot.ini");
         }, me, "folder"},
        {"another user's", [](test::TempDir& d) { return d.write("flameshot/flameshot.ini", flameshotFile); }, me + 1,
         "another user"},
        {"not a file", [](test::TempDir& d) {
             std::filesystem::create_directories(d.file("flameshot/flameshot.ini"));
             return d.file("flameshot/flameshot.ini");
         }, me, "not a regular file"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = c.make(dir);
        // The listing is taken after the case has been set up, so the comparison after the refused
        // write shows that nothing was created or removed.
        const auto before = dir.names();
        ToolScreenshotPreferences prefs(ToolConfigLayout::flameshot(), OwnedConfigFile(path, c.owner));
        EXPECT_EQ(prefs.string("location"), std::nullopt) << c.name;
        EXPECT_EQ(prefs.string("flameshot.ini:General/savePathFixed"), std::nullopt) << c.name;
        const auto written = prefs.set(std::optional<std::string>("/tmp"), "location");
        ASSERT_FALSE(written.hasValue()) << c.name;
        // The message has to name the file as well as the reason, so that a user can find what
        // stands in the way.
        EXPECT_NE(written.error().message().find(path), std::string::npos) << written.error().message();
        EXPECT_NE(written.error().message().find(c.reason), std::string::npos) << written.error().message();
        EXPECT_EQ(dir.names(), before) << c.name;
        // This check follows symbolic links, so in both link cases the real file behind the link
        // is compared; the case where a folder sits at the path is skipped.
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(test::readFile(path), flameshotFile) << c.name;
        }
    }
}

// Without read permission on the file, or on its folder, the tool's settings
// read as absent (the tool's default folder stands in) and every write is
// refused naming the file and why, leaving the file as it was; once readable
// again, every value is there.
TEST(ScreenshotToolConfig, AFileWithoutReadPermissionReadsAbsentAndRefusesWritesAsUser) {
    // Root is not held back by permission bits, so mode 000 would block nothing and the test would
    // have no meaning.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    struct Case {
        const char* name;
        const char* locked; ///< made mode 000, under the fixture folder
        mode_t unlockedMode;
        const char* reason;
    };
    const Case cases[] = {
        {"the file", "tool/settings", 0600, "it cannot be read: Permission denied"},
        {"its folder", "tool", 0700, "its folder cannot be opened: Permission denied"},
    };
    for (const Case& c : cases) {
        for (const Tool& tool : tools()) {
            SCOPED_TRACE(std::string(c.name) + " of " + tool.name);
            test::TempDir dir;
            const std::string path = dir.write("tool/settings", tool.file);
            ToolScreenshotPreferences prefs(tool.layout, OwnedConfigFile(path));
            ScreenshotSystemSettings settings(prefs, "/home/ada", "/home/ada/Pictures");
            // Taken while the file can still be read, for two uses: it is one of the writes tried
            // under the lock, and it is compared with a fresh backup at the end.
            const ScreenshotSettingsBackup readable = settings.backup();
            const auto namesBefore = dir.names();
            ASSERT_EQ(::chmod(dir.file(c.locked).c_str(), 0), 0);

            std::vector<std::string> keys = prefs.toolKeys();
            // The tool's own keys and the four general ones are checked together, as both routes
            // lead to the same unreadable file.
            for (const char* key : {"location", "location-screenshot", "target", "target-screenshot"})
                keys.emplace_back(key);
            for (const std::string& key : keys) EXPECT_EQ(prefs.string(key), std::nullopt) << key;
            const ScreenshotLocation location = settings.resolver().resolve();
            EXPECT_EQ(location.folder, "/home/ada/Pictures");
            EXPECT_FALSE(location.isExplicit);

            // All three writes are carried out while this list is being built, that is, while the
            // file or its folder is still locked; the loop afterwards only looks at their results.
            const std::vector<Expected<void, DefaultsWriteError>> writes{
                prefs.set(std::optional<std::string>(dir.path()), "location"),
                prefs.set(std::optional<std::string>("file"), "target"),
                settings.restore(readable),
            };
            for (const auto& written : writes) {
                ASSERT_FALSE(written.hasValue());
                // The full text is compared, so setting the folder, setting the target and
                // restoring a backup must all fail with the same message.
                EXPECT_EQ(written.error().message(),
                          "The settings file cannot be written (" + path + ": " + c.reason + ")");
            }

            // Access has to come back before the checks below, which read the file and list its
            // folder.
            ASSERT_EQ(::chmod(dir.file(c.locked).c_str(), c.unlockedMode), 0);
            EXPECT_EQ(test::readFile(path), tool.file);
            EXPECT_EQ(dir.names(), namesBefore);
            // The settings file must be the one entry in its folder; a temporary file left by a
            // refused write would make the count 2.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("tool")), {}), 1)
                << "nothing left beside it";
            EXPECT_EQ(settings.backup(), readable);
        }
    }
}

TEST(ScreenshotToolConfig, AFileThatDoesNotParseIsLeftUntouched) {
    test::TempDir dir;
    // The group line lacks its closing bracket; the second input has a proper group but a line
    // that is no entry.
    const std::string broken = "[General\nsavePath=/x\n";
    for (const std::string& bytes : {broken, std::string("[General]\nthis line has no equals sign\n")}) {
        const std::string path = dir.write("flameshot.ini", bytes);
        ToolScreenshotPreferences prefs(ToolConfigLayout::flameshot(), OwnedConfigFile(path));
        EXPECT_EQ(prefs.string("location"), std::nullopt);
        // The file could hold the new value, but rewriting text that was not understood might lose
        // some of it, so the write is refused as a whole.
        const auto written = prefs.set(std::optional<std::string>("file"), "target");
        ASSERT_FALSE(written.hasValue());
        // The message continues after the path with "line ", pointing to the place in the file
        // that stopped the parser.
        EXPECT_NE(written.error().message().find(path + ": line "), std::string::npos) << written.error().message();
        EXPECT_EQ(test::readFile(path), bytes);
    }
}

TEST(ScreenshotToolConfig, QtIniTextsRoundTripInQtsOwnEscapes) {
    // Each pair is the plain text and its stored form. A character that is a hex digit is escaped
    // when it follows an escape, or it would be read as part of it: hence \x65 for the e after ß,
    // and \x31 for the 1 after the emoji, which itself takes two UTF-16 escapes. An outer space or
    // a semicolon calls for quotes, and a leading @ is doubled.
    const std::pair<std::string, std::string> cases[] = {
        {"/plain/path", "/plain/path"},
        {"/home/ada/Grüße", "/home/ada/Gr\\xfc\\xdf\\x65"},
        {" lead", "\" lead\""},
        {"a;b", "\"a;b\""},
        {"back\\slash \"q\"", "back\\\\slash \\\"q\\\""},
        {"@at", "@@at"},
        {"😀1", "\\xd83d\\xde00\\x31"},
    };
    for (const auto& [text, stored] : cases) {
        // Both directions are checked, since a slip made alike in encoding and decoding would
        // survive a plain round trip. The last argument holds the entry's markers, none here.
        EXPECT_EQ(encodeConfigText(ConfigDialect::qtIni, text, ""), stored) << text;
        EXPECT_EQ(decodeConfigText(ConfigDialect::qtIni, stored, ""), text) << stored;
    }
    // Qt's own reading: a trailing comment, spaces around, a list is no text.
    EXPECT_EQ(decodeConfigText(ConfigDialect::qtIni, "  /a/b  ; note", ""), "/a/b");
    // An unquoted comma makes the entry a list, so there is no single text to return; this is why
    // a folder with a comma has to be stored in quotes.
    EXPECT_EQ(decodeConfigText(ConfigDialect::qtIni, "a, b", ""), std::nullopt);
    // KConfig: "\s" for outer spaces, "$$" in expanded entries.
    EXPECT_EQ(encodeConfigText(ConfigDialect::kconfig, " a$b ", "[$e]"), "\\sa$$b\\s");
    // The marker matters: with "[$e]" a lone $ would begin a variable, so the doubled one has to
    // come back as a single character.
    EXPECT_EQ(decodeConfigText(ConfigDialect::kconfig, "\\sa$$b\\s", "[$e]"), " a$b ");
}

TEST(ScreenshotToolConfig, LinesKeepMarkersLocalisedKeysAndNewGroups) {
    // key[de] is a translation and a separate entry, whereas [$e][$i] are markers on the plain
    // key. Looking up "key" must pass over the first and find the second.
    auto file = ConfigFileLines::parse("[Save]\nkey[de]=deutsch\nkey[$e][$i]=$HOME\n# end\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->rawValue("Save", "key"), "$HOME");
    EXPECT_EQ(file->markers("Save", "key"), "[$e][$i]");
    file->setRawValue("Save", "key", "x");
    file->setRawValue("New", "other", "1");
    // The new value takes the old one's place behind the same markers, the German entry and the
    // comment stay, and a new group is set apart by an empty line.
    EXPECT_EQ(file->bytes(), "[Save]\nkey[de]=deutsch\nkey[$e][$i]=x\n# end\n\n[New]\nother=1\n");
    file->remove("New", "other");
    // Removing a group's last entry also takes out its heading and the empty line before it, so
    // adding and removing cancel out.
    EXPECT_EQ(file->bytes(), "[Save]\nkey[de]=deutsch\nkey[$e][$i]=x\n# end\n");
    // A file without a final line break gets one only where a line is added.
    auto open = ConfigFileLines::parse("[General]\na=1");
    ASSERT_TRUE(open);
    open->setRawValue("General", "b", "2");
    // The missing line break after a=1 has to be supplied first, or the new entry would run on
    // from it as a=1b=2.
    EXPECT_EQ(open->bytes(), "[General]\na=1\nb=2\n");
}

/// A message catalogue as msgfmt writes it (little-endian, no hash table).
std::string moFile(const std::vector<std::pair<std::string, std::string>>& messages) {
    std::string out;
    // Appends a number as four bytes, lowest first, whatever the byte order of the machine running
    // the test.
    auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto n = static_cast<std::uint32_t>(messages.size());
    // The header is seven numbers of four bytes, 28 in all, followed by two tables with eight
    // bytes per message, then the strings. With three messages the tables start at 28 and 52 and
    // the strings at 76.
    const std::uint32_t originals = 28, translations = 28 + 8 * n;
    std::uint32_t at = 28 + 16 * n;
    put(0x950412de), put(0), put(n), put(originals), put(translations), put(0), put(at);
    std::string strings;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> o, t;
    // The offset is noted before the string is appended, and the length leaves out the closing
    // zero byte although that byte takes up room. For the ids "", "Screenshot" and "Screenshots"
    // this gives offsets 76, 77 and 88. The messages stay in the order given; the format wants the
    // ids sorted, which is up to the caller.
    for (const auto& [id, text] : messages) o.emplace_back(id.size(), at + strings.size()), strings += id + '\0';
    for (const auto& [id, text] : messages) t.emplace_back(text.size(), at + strings.size()), strings += text + '\0';
    // Originals before translations, matching the table offsets already written into the header.
    for (const auto& [len, off] : o) put(len), put(off);
    for (const auto& [len, off] : t) put(len), put(off);
    return out + strings;
}

TEST(ScreenshotToolReadOnly, GnomeShellSavesIntoItsTranslatedFolderUnderTheUsersPictures) {
    test::TempDir dir;
    const std::string home = dir.path() + "/home";
    ScopedEnvironment homeVariable("HOME", home);
    ScopedEnvironment config("XDG_CONFIG_HOME", dir.path() + "/config");
    // Written before the places are gathered, as the user's folders are looked up through HOME and
    // XDG_CONFIG_HOME, both pointing into the temporary folder by now.
    dir.write("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    dir.write("locale/de/LC_MESSAGES/gnome-shell.mo",
              moFile({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                      {"Screenshot", "Bildschirmfoto"},
                      {"Screenshots", "Bildschirmfotos"}}));

    ScreenshotToolPlaces places = ScreenshotToolPlaces::current([] { return false; });
    // The first folder does not exist, so the search has to move on to the second to find the
    // German catalogue.
    places.localeFolders = {dir.file("nowhere"), dir.file("locale")};
    struct Case {
        std::vector<std::string> languages;
        std::string folder;
    };
    // German takes the folder name from the catalogue, reached through the plain "de" at the end
    // of its list. French has no catalogue here, so the untranslated "Screenshots" is used.
    for (const Case& c : {Case{{"de_DE.UTF-8", "de_DE", "de"}, home + "/Bilder/Bildschirmfotos"},
                          Case{{"fr_FR", "fr"}, home + "/Bilder/Screenshots"}}) {
        places.languages = c.languages;
        const ScreenshotToolSetup setup = makeScreenshotToolSetup(ScreenshotTool::gnomeShell, places);
        ASSERT_TRUE(setup.store);
        ScreenshotSystemSettings settings(*setup.store, home, setup.defaultFolder);
        const ScreenshotLocation location = settings.resolver().resolve();
        EXPECT_EQ(location.folder, c.folder);
        // The folder counts as explicit although no file sets it: the tool has a fixed place,
        // which is not a mere fallback.
        EXPECT_TRUE(location.isExplicit);
        EXPECT_TRUE(location.target.createsFile());
        EXPECT_TRUE(settings.isReadOnly());
        EXPECT_EQ(settings.toolName(), "GNOME Shell");

        // No row can change; adopting the tool's own folder writes nothing
        // and succeeds, any other folder fails and says why.
        for (const std::string& folder : {c.folder, home + "/Elsewhere"})
            for (const auto& row : settings.plannedChanges(folder, true)) EXPECT_FALSE(row.isChange) << folder;
        // Asking for the folder already in use needs no write, so it succeeds even on a read-only
        // store and still yields a backup.
        const auto backup = settings.apply(c.folder, true);
        ASSERT_TRUE(backup.hasValue()) << backup.error().message();
        const auto elsewhere = settings.saveScreenshots(home + "/Elsewhere");
        ASSERT_FALSE(elsewhere.hasValue());
        EXPECT_NE(elsewhere.error().message().find("GNOME Shell saves screenshots to " + c.folder),
                  std::string::npos)
            << elsewhere.error().message();
        // The backup holds what is in force already, so restoring it has nothing to write and does
        // not fail.
        ASSERT_TRUE(settings.restore(*backup).hasValue());
        EXPECT_EQ(settings.resolver().resolve(), location);
    }

    // Saving to disk locked down: screenshots only reach the clipboard.
    places.saveToDiskLockedDown = [] { return true; };
    // The setup is made anew after the lockdown answer has changed; the checks above used ones
    // made while saving was allowed.
    const ScreenshotToolSetup locked = makeScreenshotToolSetup(ScreenshotTool::gnomeShell, places);
    EXPECT_EQ(locked.store->string("target"), "clipboard");
}

TEST(ScreenshotToolConfig, MessageLanguagesFollowGettextsOrder) {
    struct Case {
        // The variables LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in that order; an empty one stands
        // for a variable that is not set.
        std::optional<std::string> language, all, messages, lang;
        std::vector<std::string> expected;
    };
    // LANG alone expands from the full name to the bare language. LANGUAGE goes in front, and its
    // "de" is not repeated when the locale's own forms follow. With the C locale the list is empty
    // even though LANGUAGE is set. LC_ALL wins over LC_MESSAGES and LANG, and its name is
    // shortened step by step, losing first the character set, then the modifier.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8", {"de_DE.UTF-8", "de_DE", "de"}},
        {"fr:de", std::nullopt, std::nullopt, "de_DE.UTF-8", {"fr", "de", "de_DE.UTF-8", "de_DE"}},
        {"fr", std::nullopt, std::nullopt, "C", {}},
        {std::nullopt, "pt_BR.UTF-8@x", "de_DE", "en_US", {"pt_BR.UTF-8@x", "pt_BR@x", "pt_BR.UTF-8", "pt_BR", "pt"}},
    };
    for (const Case& c : cases) {
        // The guards live inside the loop body, so one row's variables are put back before the
        // next row sets its own.
        ScopedEnvironment a("LANGUAGE", c.language), b("LC_ALL", c.all), m("LC_MESSAGES", c.messages),
            l("LANG", c.lang);
        EXPECT_EQ(messageLanguages(), c.expected) << c.lang.value_or("");
    }
}

TEST(ScreenshotToolConfig, SpectacleFrom24KeepsItsFolderInImageSaveAndDefaultsToItsOwnFolder) {
    test::TempDir dir;
    ScreenshotToolPlaces places;
    places.folders = UserFolders::underHome("/home/ada");
    places.configHome = dir.path();
    // Without languages the expected folder name stays the untranslated "Screenshots", whatever
    // locale the test runs under.
    places.languages = {};
    const std::string file = "[General]\nautoSaveImage=true\n\n[ImageSave]\nimageSaveLocation=file:///home/ada/S/\n";
    dir.write("spectaclerc", file);
    // The file has to exist by now, because its [ImageSave] group decides which folder entry is
    // used and what the default folder is.
    const ScreenshotToolSetup setup = makeScreenshotToolSetup(ScreenshotTool::spectacle, places);
    EXPECT_EQ(setup.defaultFolder, "/home/ada/Pictures/Screenshots");
    EXPECT_EQ(setup.store->string("location"), "/home/ada/S");
    EXPECT_EQ(setup.store->string("target"), "file");
    ASSERT_TRUE(setup.store->set(std::optional<std::string>("/home/ada/T"), "location").hasValue());
    EXPECT_EQ(test::readFile(dir.file("spectaclerc")), replaced(file, "file:///home/ada/S/", "file:///home/ada/T/"));
    // 22.12 (no [ImageSave]) saves into Pictures itself.
    dir.write("spectaclerc", spectacleFile);
    // A fresh setup is made from the replaced file, so the default follows the settings found
    // there and not the earlier answer.
    EXPECT_EQ(makeScreenshotToolSetup(ScreenshotTool::spectacle, places).defaultFolder, "/home/ada/Pictures");
}

} // namespace
