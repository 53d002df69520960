/*
 * Runs the login item service against real files in a temporary folder, which each test that
 * touches the disk makes for itself and passes to the service's constructor along with an
 * executable path. One table lays out folders and compares the status read from them; another
 * compares executable paths with their quoted form. The remaining tests register and unregister,
 * then check both the files and the status. Because the status is asked again on the same service
 * object after the disk has changed, it has to follow the disk and not an earlier answer.
 */
#include "Platform/XdgAutostartLoginItemService.h"

#include "support/Privileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace tavrelo;
using test::TempDir;

namespace {

// Used both to lay out entries and to check entryPath(), so it must equal the file name the
// service looks for; otherwise the enabled cases would read as disabled.
const std::string kEntryName = "app.tavrelo.Tavrelo.desktop";

struct StatusCase {
    const char* name;
    /// Lays out the autostart folder under the temporary folder.
    std::function<void(const TempDir&)> prepare;
    LoginItemStatus expected;
};

// The base text alone counts as enabled, so a different status comes from the extra lines. They
// land in the [Desktop Entry] group because it is the last one open.
std::string entryWith(const std::string& extra) {
    return "[Desktop Entry]\nType=Application\nName=Tavrelo\nExec=\"/usr/bin/tavrelo\"\n" + extra;
}

// Disabled covers an absent entry as well as one whose content does not count; unavailable is kept
// for paths of the wrong kind, such as a file where the folder belongs.
TEST(XdgAutostartStatus, ReadsTheEntryTheWayTheSessionDoes) {
    const std::vector<StatusCase> cases = {
        {"no folder", [](const TempDir&) {}, LoginItemStatus::disabled},
        {"empty folder", [](const TempDir& t) { std::filesystem::create_directory(t.file("autostart")); },
         LoginItemStatus::disabled},
        {"enabled entry", [](const TempDir& t) { t.write("autostart/" + kEntryName, entryWith("")); },
         LoginItemStatus::enabled},
        {"comments and spaces around =",
         [](const TempDir& t) {
             // Hidden=true sits in a later group and must not override the Hidden = false of
             // [Desktop Entry].
             t.write("autostart/" + kEntryName, "# written by hand\n\n[Desktop Entry]\nType = Application\n"
                                                "Hidden = false\n[Desktop Action x]\nHidden=true\n");
         },
         LoginItemStatus::enabled},
        {"Hidden=true", [](const TempDir& t) { t.write("autostart/" + kEntryName, entryWith("Hidden=true\n")); },
         LoginItemStatus::disabled},
        {"switched off",
         [](const TempDir& t) { t.write("autostart/" + kEntryName, entryWith("X-GNOME-Autostart-enabled=false\n")); },
         LoginItemStatus::disabled},
        {"not a desktop entry", [](const TempDir& t) { t.write("autostart/" + kEntryName, "hello\n"); },
         LoginItemStatus::disabled},
        {"other group first",
         [](const TempDir& t) { t.write("autostart/" + kEntryName, "[Other]\nA=b\n[Desktop Entry]\nType=x\n"); },
         LoginItemStatus::disabled},
        {"empty file", [](const TempDir& t) { t.write("autostart/" + kEntryName, ""); }, LoginItemStatus::disabled},
        {"autostart is a file", [](const TempDir& t) { t.write("autostart", "x"); }, LoginItemStatus::unavailable},
        {"entry is a folder",
         [](const TempDir& t) { std::filesystem::create_directories(t.file("autostart/" + kEntryName)); },
         LoginItemStatus::unavailable},
    };
    for (const auto& c : cases) {
        TempDir dir;
        c.prepare(dir);
        XdgAutostartLoginItemService service(dir.file("autostart"), "/usr/bin/tavrelo");
        EXPECT_EQ(service.status(), c.expected) << c.name;
    }
}

TEST(XdgAutostartService, RegisterWritesAQuotedEntryAndUnregisterRemovesIt) {
    TempDir dir;
    // This path is never created, so registering must work without the executable being there. Its
    // quotes, space and dollar sign exercise the escaping.
    const std::string executable = dir.path() + "/my \"apps\"/tavrelo $HOME";
    XdgAutostartLoginItemService service(dir.file("config/autostart"), executable);
    ASSERT_EQ(service.status(), LoginItemStatus::disabled);

    ASSERT_TRUE(service.registerItem());
    EXPECT_EQ(service.entryPath(), dir.file("config/autostart/" + kEntryName));
    // Two layers of escaping show here: quoting turns $ into \$, then the string escaping of
    // desktop files doubles the backslash, so the file holds \\$HOME. The temporary path is
    // inserted unescaped, so it must contain no special characters itself.
    EXPECT_EQ(test::readFile(service.entryPath()),
              "[Desktop Entry]\nType=Application\nName=Tavrelo\nExec=\"" + dir.path() +
                  "/my \\\\\"apps\\\\\"/tavrelo \\\\$HOME\"\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(service.status(), LoginItemStatus::enabled);

    ASSERT_TRUE(service.unregisterItem());
    EXPECT_FALSE(std::filesystem::exists(service.entryPath()));
    EXPECT_EQ(service.status(), LoginItemStatus::disabled);
    EXPECT_TRUE(service.unregisterItem()) << "removing an absent entry is success";
}

TEST(XdgAutostartService, RegisterReplacesAHiddenEntry) {
    TempDir dir;
    dir.write("autostart/" + kEntryName, entryWith("Hidden=true\n"));
    XdgAutostartLoginItemService service(dir.file("autostart"), "/opt/tavrelo/bin/tavrelo");
    // Confirms that the old entry really counts as off, so the later enabled status can only come
    // from registering.
    ASSERT_EQ(service.status(), LoginItemStatus::disabled);
    ASSERT_TRUE(service.registerItem());
    EXPECT_EQ(service.status(), LoginItemStatus::enabled);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file("autostart"))) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file left behind";
}

// A single backslash becomes two by quoting and four by string escaping. A percent sign is doubled
// because Exec reads it as the start of a field code, and a real newline becomes the two
// characters \n, keeping the entry on one line.
TEST(XdgAutostartService, ExecArgumentFollowsTheDesktopEntryQuotingRules) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"/usr/bin/tavrelo", R"("/usr/bin/tavrelo")"},
        {"/opt/my apps/tavrelo", R"("/opt/my apps/tavrelo")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a`b", R"("/a\\`b")"},
        {"/a$b", R"("/a\\$b")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/x", R"("/100%%/x")"},
        {"/a\nb", R"("/a\nb")"},
    };
    for (const auto& [path, expected] : table) EXPECT_EQ(XdgAutostartLoginItemService::execArgument(path), expected);
}

TEST(XdgAutostartService, RegisterFailsWithTheSystemsTextWhenTheFolderCannotBeMade) {
    TempDir dir;
    // A plain file as parent makes creating the folder fail, and the status is then unavailable,
    // whereas a merely missing parent gives disabled.
    dir.write("config", "a file where the config folder should be");
    XdgAutostartLoginItemService service(dir.file("config/autostart"), "/usr/bin/tavrelo");
    auto result = service.registerItem();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Not a directory");
    EXPECT_EQ(service.status(), LoginItemStatus::unavailable);
}

TEST(XdgAutostartService, RegisterAndStatusInALockedFolderAsUser) {
    // Root bypasses permission bits, so the failures below occur only for an ordinary user.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    TempDir dir;
    std::filesystem::create_directory(dir.file("autostart"));
    XdgAutostartLoginItemService service(dir.file("autostart"), "/usr/bin/tavrelo");
    // Mode 0500 still allows listing and lookup but not creating a file, so it is the write that
    // fails.
    ASSERT_EQ(::chmod(dir.file("autostart").c_str(), 0500), 0);
    auto result = service.registerItem();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "Permission denied");

    // Without search permission the entry cannot be looked up, so its absence is unknown and must
    // not be reported as disabled.
    ASSERT_EQ(::chmod(dir.file("autostart").c_str(), 0000), 0);
    EXPECT_EQ(service.status(), LoginItemStatus::unavailable);
}

} // namespace
