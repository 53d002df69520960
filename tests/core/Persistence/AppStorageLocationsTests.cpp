/*
 * Checks where the application keeps its files and how those folders are made, using real folders
 * under a temporary directory. Ordinary storage is worked out from a root and then created in
 * order: root, thumbnails, drafts, stopping at the first error. The fallback root may lie in the
 * shared /tmp, so it goes through preparePrivateDirectory, which accepts only a real folder owned
 * by the current user and gives it mode 0700. Environment variables are replaced for the length of
 * a scope, so the lookup must run while that scope is open.
 */
#include "Persistence/AppStorageLocations.h"
#include "Persistence/PrivateDirectory.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;
using tavrelo::test::ScopedEnvironment;
using tavrelo::test::TempDir;
namespace fs = std::filesystem;

namespace {

/// Creates folders for real, remembering each request, and fails on request.
class RecordingFileManager final : public StorageFileManager {
public:
    // Paths that must fail, matched as exact strings, so they have to be spelled as the locations
    // object spells them.
    std::set<std::string> failing;
    // Mutable because createDirectory is const. A request is recorded before it can fail, so the
    // failed path is the last entry.
    mutable std::vector<std::string> requested;

    Expected<void, std::error_code> createDirectory(const std::string& path) const override {
        requested.push_back(path);
        if (failing.count(path)) return unexpected(std::make_error_code(std::errc::read_only_file_system));
        return StorageFileManager::createDirectory(path);
    }
};

bool isDirectory(const std::string& path) {
    std::error_code ec;
    // With an error code a missing path gives false and throws nothing.
    return fs::is_directory(path, ec);
}

mode_t permissions(const std::string& path) {
    // lstat looks at the name itself and does not follow a symbolic link. The mask drops the file
    // type and keeps the permission bits together with the set-ID and sticky bits.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(AppStorageLocations, PlacesAreDerivedFromTheRoot) {
    const AppStorageLocations locations("/tmp/x");
    EXPECT_EQ(locations.root(), "/tmp/x");
    EXPECT_EQ(locations.historyIndexFile(), "/tmp/x/history.json");
    EXPECT_EQ(locations.thumbnailsDirectory(), "/tmp/x/Thumbnails");
    EXPECT_EQ(locations.draftsDirectory(), "/tmp/x/Drafts");
    EXPECT_EQ(AppStorageLocations("/tmp/x/").draftsDirectory(), "/tmp/x/Drafts");
}

TEST(AppStorageLocations, CreatesMissingParentsAndAcceptsFoldersAlreadyThere) {
    TempDir t;
    const AppStorageLocations locations(t.file("a/b/Tavrelo"));
    // The second round finds all three folders in place and must succeed as well, so the call can
    // be repeated at each start.
    for (int round = 0; round < 2; ++round) {
        auto created = locations.createDirectories();
        ASSERT_TRUE(created) << created.error().message();
        EXPECT_TRUE(isDirectory(locations.root()));
        EXPECT_TRUE(isDirectory(locations.thumbnailsDirectory()));
        EXPECT_TRUE(isDirectory(locations.draftsDirectory()));
    }
}

TEST(AppStorageLocations, StopsAtTheFirstFolderThatCannotBeMade) {
    TempDir t;
    t.write("file", "");
    {
        // The root's parent is a file: only the root is attempted, and its error is reported.
        const AppStorageLocations locations(t.file("file/Tavrelo"));
        RecordingFileManager manager;
        auto created = locations.createDirectories(manager);
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error(), std::make_error_code(std::errc::not_a_directory));
        EXPECT_EQ(manager.requested, std::vector<std::string>{locations.root()});
    }
    {
        const AppStorageLocations locations(t.file("Tavrelo"));
        RecordingFileManager manager;
        // The root is made before the failure and stays afterwards, as nothing is rolled back.
        // Drafts comes after thumbnails and so is not attempted.
        manager.failing.insert(locations.thumbnailsDirectory());
        auto created = locations.createDirectories(manager);
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error(), std::make_error_code(std::errc::read_only_file_system));
        EXPECT_EQ(manager.requested, (std::vector<std::string>{locations.root(), locations.thumbnailsDirectory()}));
        EXPECT_TRUE(isDirectory(locations.root()));
        EXPECT_FALSE(fs::exists(locations.draftsDirectory()));
    }
    {
        const AppStorageLocations locations(t.file("Other"));
        // The name exists but is a file, which must not pass for a folder already there.
        // Thumbnails is made first and remains.
        t.write("Other/Drafts", "a file where a folder belongs");
        auto created = locations.createDirectories();
        ASSERT_FALSE(created);
        EXPECT_EQ(created.error(), std::make_error_code(std::errc::not_a_directory));
        EXPECT_TRUE(isDirectory(locations.thumbnailsDirectory()));
    }
}

TEST(AppStorageLocations, StandardRootIsTavreloInTheDataFolderAndOnlyThatFolderIsCreated) {
    TempDir t;
    {
        ScopedEnvironment data("XDG_DATA_HOME", t.file("data/share"));
        auto locations = AppStorageLocations::standard();
        ASSERT_TRUE(locations) << locations.error().message();
        EXPECT_EQ(locations->root(), t.file("data/share/Tavrelo"));
        // The lookup makes the data folder with its missing parents but leaves the Tavrelo folder
        // inside it to createDirectories.
        EXPECT_TRUE(isDirectory(t.file("data/share")));
        EXPECT_FALSE(fs::exists(locations->root()));
    }
    {
        t.write("plain", "");
        // A file stands where a parent folder is needed, so the data folder cannot be made and the
        // lookup returns that error.
        ScopedEnvironment data("XDG_DATA_HOME", t.file("plain/share"));
        auto locations = AppStorageLocations::standard();
        ASSERT_FALSE(locations);
        EXPECT_EQ(locations.error(), std::make_error_code(std::errc::not_a_directory));
    }
}

TEST(AppStorageLocations, PrivateFallbackIsPerUserAndNeverAFixedSharedName) {
    using List = std::vector<std::string>;
    // The runtime folder comes first, then a name in /tmp that ends in the user ID. A runtime
    // value that is null, empty or relative is passed over, leaving only the /tmp candidate.
    EXPECT_EQ(AppStorageLocations::privateFallbackCandidates("/run/user/1000", 1000),
              (List{"/run/user/1000/Tavrelo", "/tmp/Tavrelo-1000"}));
    EXPECT_EQ(AppStorageLocations::privateFallbackCandidates(nullptr, 1000), List{"/tmp/Tavrelo-1000"});
    EXPECT_EQ(AppStorageLocations::privateFallbackCandidates("", 0), List{"/tmp/Tavrelo-0"});
    EXPECT_EQ(AppStorageLocations::privateFallbackCandidates("run/user", 7), List{"/tmp/Tavrelo-7"});

    TempDir t;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", t.path());
    auto locations = AppStorageLocations::privateFallback();
    ASSERT_TRUE(locations) << locations.error().message();
    EXPECT_EQ(locations->root(), t.file("Tavrelo"));
    EXPECT_EQ(permissions(locations->root()), 0700u);
}

TEST(PrivateDirectory, CreatesOrTakesOnlyAFolderOfOurOwn) {
    TempDir t;
    const std::string fresh = t.file("fresh");
    ASSERT_TRUE(preparePrivateDirectory(fresh));
    EXPECT_EQ(permissions(fresh), 0700u);

    const std::string loose = t.file("loose");
    ASSERT_EQ(::mkdir(loose.c_str(), 0755), 0);
    // The mode given to mkdir is reduced by the umask, so chmod sets exactly 0755 as the starting
    // point. The folder is then narrowed to 0700, not refused.
    ASSERT_EQ(::chmod(loose.c_str(), 0755), 0);
    ASSERT_TRUE(preparePrivateDirectory(loose));
    EXPECT_EQ(permissions(loose), 0700u);

    // A symbolic link planted at the name, even to a folder of ours, is refused and left alone.
    fs::create_directory(t.file("target"));
    ::chmod(t.file("target").c_str(), 0755);
    fs::create_directory_symlink(t.file("target"), t.file("planted"));
    auto viaLink = preparePrivateDirectory(t.file("planted"));
    ASSERT_FALSE(viaLink);
    EXPECT_EQ(viaLink.error(), std::make_error_code(std::errc::too_many_symbolic_link_levels));
    // The target still has 0755, which shows that the mode was not changed through the link before
    // the refusal.
    EXPECT_EQ(permissions(t.file("target")), 0755u);

    t.write("file", "");
    auto onFile = preparePrivateDirectory(t.file("file"));
    ASSERT_FALSE(onFile);
    EXPECT_EQ(onFile.error(), std::make_error_code(std::errc::not_a_directory));

    // Only the last part of the path is created, unlike createDirectories, which also makes
    // missing parents.
    auto noParent = preparePrivateDirectory(t.file("missing/child"));
    ASSERT_FALSE(noParent);
    EXPECT_EQ(noParent.error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST(PrivateDirectory, RefusesAFolderAnotherUserOwns) {
    // As root the folder is planted and handed to another user; without root
    // that is impossible, and /tmp itself (root's) is another user's folder.
    TempDir t;
    std::string foreign = "/tmp";
    if (::geteuid() == 0) {
        foreign = t.file("Tavrelo-planted");
        ASSERT_EQ(::mkdir(foreign.c_str(), 0777), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    }
    // The mode is recorded here because it varies: /tmp has its own bits and the umask affects the
    // planted folder.
    struct stat before {};
    ASSERT_EQ(::lstat(foreign.c_str(), &before), 0);
    // If the folder belonged to the current user, the refusal below would prove nothing.
    ASSERT_NE(before.st_uid, ::geteuid());

    auto prepared = preparePrivateDirectory(foreign);
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), std::make_error_code(std::errc::operation_not_permitted));
    // Ownership must be settled before any mode change, so a refused folder keeps its bits.
    EXPECT_EQ(permissions(foreign), before.st_mode & 07777);
}

} // namespace
