#include "App/Startup.h"
#include "support/LogCapture.h"
#include "support/Privileges.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;
using test::ScopedEnvironment;

namespace {

TEST(Startup, CreatesTheStandardStorageFolders) {
    test::TempDir dir;
    ScopedEnvironment data("XDG_DATA_HOME", dir.path() + "/data");
    const auto storage = app::prepareStorage();
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->root(), dir.path() + "/data/Tavrelo");
    EXPECT_TRUE(std::filesystem::is_directory(storage->draftsDirectory()));
    EXPECT_TRUE(std::filesystem::is_directory(storage->thumbnailsDirectory()));
}

TEST(Startup, FallsBackToAPrivateFolderWhenDataHomeIsUnusable) {
    test::TempDir dir;
    const std::string blocker = dir.write("data", "a file where a folder should be");
    ScopedEnvironment data("XDG_DATA_HOME", blocker);
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir.path());
    const auto storage = app::prepareStorage();
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->root(), dir.path() + "/Tavrelo");
    EXPECT_TRUE(std::filesystem::is_directory(storage->draftsDirectory()));
}

/// What another user can leave at a fallback folder's name: a symbolic link to
/// a folder they can read, and a folder of their own. As root the folder is
/// made and handed to uid 65534; running as that user, a folder of root's
/// (/tmp itself) stands in for it.
struct Planted {
    test::TempDir dir;
    std::string linkTarget = dir.file("theirs");
    std::string link = dir.file("Tavrelo-link");
    std::string foreign = dir.file("Tavrelo-foreign");
    std::string usable = dir.file("Tavrelo-ours");

    Planted() {
        std::filesystem::create_directory(linkTarget);
        std::filesystem::create_directory_symlink(linkTarget, link);
        if (::geteuid() == 0) {
            std::filesystem::create_directory(foreign);
            if (::chown(foreign.c_str(), 65534, 65534) != 0) throw std::runtime_error("chown failed");
        } else {
            foreign = "/tmp";
        }
    }
    /// Nothing of the storage went into a folder that is not ours.
    void expectUntouched() const {
        EXPECT_TRUE(std::filesystem::is_empty(linkTarget));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        for (const char* name : {"Drafts", "Thumbnails", "history.json"})
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(foreign) / name)) << name;
        struct stat st {};
        ASSERT_EQ(::lstat(foreign.c_str(), &st), 0);
        EXPECT_NE(st.st_uid, ::geteuid());
    }
};

void refusedFoldersAreNeverUsed() {
    Planted p;
    ScopedEnvironment data("XDG_DATA_HOME", p.dir.write("data", "a file where a folder should be"));

    // A refused candidate is passed over for the next one.
    for (const auto& refused : {p.link, p.foreign}) {
        test::LogCapture log;
        const auto storage = app::prepareStorage({refused, p.usable});
        ASSERT_TRUE(storage) << refused;
        EXPECT_EQ(storage->root(), p.usable);
        EXPECT_TRUE(std::filesystem::is_directory(storage->draftsDirectory()));
        EXPECT_EQ(log.messages("app").size(), 2u) << "the fallback and the refusal";
        std::filesystem::remove_all(p.usable);
    }
    p.expectUntouched();

    // None usable: said so, nothing written, no storage.
    test::LogCapture log;
    EXPECT_FALSE(app::prepareStorage({p.link, p.foreign}));
    EXPECT_TRUE(log.contains("app", "No usable storage folder; Tavrelo cannot run"));
    p.expectUntouched();
    EXPECT_FALSE(app::prepareStorage({}));
}

TEST(Startup, RefusedFallbackFoldersAreNeverUsed) {
    refusedFoldersAreNeverUsed();
}

TEST(Startup, RefusedFallbackFoldersAreNeverUsedAsUser) {
    TAVRELO_REQUIRE_UNPRIVILEGED();
    refusedFoldersAreNeverUsed();
}

TEST(Startup, TheProgramEndsWithAnErrorWhenNoStorageFolderIsUsable) {
    Planted p;
    ScopedEnvironment data("XDG_DATA_HOME", p.dir.write("data", "a file where a folder should be"));
    EXPECT_EQ(app::runStartup({p.link, p.foreign}), 1);
    p.expectUntouched();
    EXPECT_EQ(app::runStartup({p.usable}), 0);
}

/// Sets an entry's change time `age` into the past (the entry itself, never what a link names).
void makeOld(const std::string& path, std::chrono::hours age) {
    const auto then = std::chrono::system_clock::now() - age;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(then.time_since_epoch()).count();
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(Startup, TheSweepRemovesEveryKindOfStaleLeftoverAndKeepsTheRest) {
    // The sweep as the launch runs it: the user's own private folder.
    test::TempDir dir;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir.path());
    const auto folder = app::PrivateTemporaryFiles().folder();
    ASSERT_TRUE(folder);
    ASSERT_EQ(folder->rfind(dir.path() + "/", 0), 0u) << *folder;
    const auto plant = [&](const std::string& name, std::chrono::hours age, bool asFolder) {
        const std::string path = *folder + "/" + name;
        if (asFolder) {
            std::filesystem::create_directory(path);
            std::ofstream(path + "/shot.png") << "png";
            makeOld(path + "/shot.png", age);
        } else {
            std::ofstream(path) << "png";
        }
        makeOld(path, age);
        return path;
    };
    const std::vector<std::string> stale{
        plant("tavrelo-notification-1.png", std::chrono::hours(25), false),
        plant("TavreloDrag-1", std::chrono::hours(25), true),
    };
    const std::vector<std::string> kept{
        plant("tavrelo-notification-2.png", std::chrono::hours(23), false),
        plant("TavreloDrag-2", std::chrono::hours(1), true),
        plant("someone-else-1.png", std::chrono::hours(48), false),
        plant("Drag-1", std::chrono::hours(48), true),
    };
    EXPECT_EQ(app::sweepTemporaryFiles(), 2);
    for (const auto& path : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(kept[1] + "/shot.png"));
    // Nothing stale is left: a second launch removes nothing more.
    EXPECT_EQ(app::sweepTemporaryFiles(), 0);
}

} // namespace
