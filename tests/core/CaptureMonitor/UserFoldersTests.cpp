/*
 * Checks the two ways UserFolders is filled: underHome appends the usual English names to a given
 * home, while standard reads HOME and the desktop's user-dirs file.
 */
#include "CaptureMonitor/UserFolders.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavrelo;
using test::ScopedEnvironment;

namespace {

TEST(UserFolders, UnderAHomeTheyTakeTheirUsualNames) {
    EXPECT_EQ(UserFolders::underHome("/home/ada"), (UserFolders{"/home/ada", "/home/ada/Desktop", "/home/ada/Documents",
                                                                "/home/ada/Downloads", "/home/ada/Pictures"}));
}

// Named folders come from the file with $HOME expanded, so the desktop becomes home +
// "/Schreibtisch". Downloads has no line there and falls back to home + "/Downloads". Both
// variables must be set before standard is called.
TEST(UserFolders, TheDesktopsOwnNamesComeFromUserDirs) {
    test::TempDir dir;
    const std::string home = dir.path() + "/home";
    ScopedEnvironment homeVariable("HOME", home);
    ScopedEnvironment config("XDG_CONFIG_HOME", dir.path() + "/config");
    // As xdg-user-dirs writes it for a German desktop; downloads left unnamed.
    dir.write("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                       "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(UserFolders::standard(),
              (UserFolders{home, home + "/Schreibtisch", home + "/Dokumente", home + "/Downloads", home + "/Bilder"}));
}

} // namespace
