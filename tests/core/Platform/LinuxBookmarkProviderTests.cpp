/*
 * Checks that a bookmark made for a file or folder leads back to it after renames, and resolves to
 * nothing when the item is out of reach or the bookmark's bytes are damaged. Each test makes a
 * bookmark with makeBookmark, usually changes the temporary folder, and passes the bytes to
 * resolveBookmark. The provider is const and all that links the two calls is the bookmark string,
 * so making has to come before the change.
 */
#include "Platform/LinuxBookmarkProvider.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace tavrelo;
using tavrelo::test::TempDir;
namespace fs = std::filesystem;

namespace {

// One change made between bookmarking and resolving. An empty `expected` means the bookmark must
// resolve to nothing, and `stale` is then not looked at.
struct MoveCase {
    const char* name;
    std::function<void(const TempDir&)> change;
    std::optional<std::string> expected; ///< relative to the temporary folder
    bool stale;
};

// The table marks how far the search reaches: a new name in the same folder, a new name for that
// folder, or both at once are found. A file moved to an unrelated folder, or a folder moved
// deeper, is not.
TEST(LinuxBookmarkProvider, FindsTheFileWhereItCanHonestlyBeFound) {
    const std::vector<MoveCase> cases = {
        {"unchanged", [](const TempDir&) {}, "Shots/a.png", false},
        {"renamed in its folder",
         [](const TempDir& t) { fs::rename(t.file("Shots/a.png"), t.file("Shots/b.png")); }, "Shots/b.png", true},
        {"its folder renamed", [](const TempDir& t) { fs::rename(t.file("Shots"), t.file("Renamed")); },
         "Renamed/a.png", true},
        {"renamed and its folder renamed",
         [](const TempDir& t) {
             fs::rename(t.file("Shots/a.png"), t.file("Shots/b.png"));
             // The order matters: the file is renamed while Shots still exists, and the folder
             // rename then carries b.png along to Renamed/b.png.
             fs::rename(t.file("Shots"), t.file("Renamed"));
         },
         "Renamed/b.png", true},
        {"another file put in its place",
         [](const TempDir& t) {
             fs::rename(t.file("Shots/a.png"), t.file("Shots/b.png"));
             // The old path exists again but holds a different file. The expected answer is
             // Shots/b.png, so a match on the path alone is not enough; the original file has to
             // be recognised.
             t.write("Shots/a.png", "other");
         },
         "Shots/b.png", true},
        {"moved to an unrelated folder",
         [](const TempDir& t) {
             fs::create_directories(t.file("Elsewhere/deep"));
             fs::rename(t.file("Shots/a.png"), t.file("Elsewhere/deep/a.png"));
         },
         std::nullopt, false},
        {"its folder moved two levels away",
         [](const TempDir& t) {
             fs::create_directories(t.file("x/y"));
             // Shots goes from directly under the temporary folder to x/y/Shots, so its former
             // parent no longer lists it.
             fs::rename(t.file("Shots"), t.file("x/y/Shots"));
         },
         std::nullopt, false},
        {"deleted", [](const TempDir& t) { fs::remove(t.file("Shots/a.png")); }, std::nullopt, false},
    };
    const LinuxBookmarkProvider provider;
    for (const auto& c : cases) {
        TempDir t;
        t.write("Shots/a.png", "png");
        // A second file with the same content in the same folder, so a search that settled for
        // similar content or the first entry could pick the wrong one.
        t.write("Shots/neighbour.png", "png");
        auto bookmark = provider.makeBookmark(t.file("Shots/a.png"), false);
        ASSERT_TRUE(bookmark) << c.name;
        c.change(t);
        // The last argument asks for security scope, matching the false given to makeBookmark.
        auto resolved = provider.resolveBookmark(*bookmark, true, false);
        if (!c.expected) {
            EXPECT_EQ(resolved, std::nullopt) << c.name;
            continue;
        }
        ASSERT_TRUE(resolved) << c.name;
        EXPECT_EQ(resolved->path, t.file(*c.expected)) << c.name;
        EXPECT_EQ(resolved->isStale, c.stale) << c.name;
    }
}

TEST(LinuxBookmarkProvider, FindsARenamedFolder) {
    TempDir t;
    fs::create_directories(t.file("Parent/Watched"));
    const LinuxBookmarkProvider provider;
    auto bookmark = provider.makeBookmark(t.file("Parent/Watched"), false);
    ASSERT_TRUE(bookmark);
    // The parent stays where it is, so the renamed folder can be found among its entries, just as
    // a renamed file is.
    fs::rename(t.file("Parent/Watched"), t.file("Parent/Screens"));
    auto resolved = provider.resolveBookmark(*bookmark, true, false);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, t.file("Parent/Screens"));
}

TEST(LinuxBookmarkProvider, RecordsTheRealFileBehindASymbolicLink) {
    TempDir t;
    t.write("Real/a.png", "png");
    fs::create_directory_symlink(t.file("Real"), t.file("Link"));
    const LinuxBookmarkProvider provider;
    auto bookmark = provider.makeBookmark(t.file("Link/a.png"), false);
    ASSERT_TRUE(bookmark);
    fs::rename(t.file("Real/a.png"), t.file("Real/b.png"));
    auto resolved = provider.resolveBookmark(*bookmark, true, false);
    ASSERT_TRUE(resolved);
    // Link/b.png would reach the same file, but the answer has to be the path through Real, which
    // shows that the link was resolved when the bookmark was made.
    EXPECT_EQ(resolved->path, t.file("Real/b.png"));
}

TEST(LinuxBookmarkProvider, MakesNoBookmarkOfAMissingFile) {
    TempDir t;
    EXPECT_EQ(LinuxBookmarkProvider().makeBookmark(t.file("missing.png"), false), std::nullopt);
}

TEST(LinuxBookmarkProvider, SecurityScopeIsCarriedInTheBookmark) {
    TempDir t;
    const std::string file = t.write("a.png", "png");
    const LinuxBookmarkProvider provider;
    auto plain = provider.makeBookmark(file, false);
    auto scoped = provider.makeBookmark(file, true);
    ASSERT_TRUE(plain && scoped);
    // The scope flag changes the stored bytes, yet the loop below resolves all four pairings of
    // stored and requested scope to the same path.
    EXPECT_NE(*plain, *scoped);
    EXPECT_EQ(plain->substr(0, 4), "TVBK");
    for (const auto& bookmark : {*plain, *scoped})
        for (bool scope : {false, true}) {
            auto resolved = provider.resolveBookmark(bookmark, true, scope);
            ASSERT_TRUE(resolved);
            EXPECT_EQ(resolved->path, file);
        }
}

TEST(LinuxBookmarkProvider, DamagedBookmarksResolveToNothing) {
    TempDir t;
    const LinuxBookmarkProvider provider;
    auto bookmark = provider.makeBookmark(t.write("a.png", "png"), false);
    ASSERT_TRUE(bookmark);
    // Cuts the bookmark at each length from 0 up to one byte short of whole, so each missing
    // field, or part of one, has to be noticed.
    for (std::size_t n = 0; n < bookmark->size(); ++n)
        EXPECT_EQ(provider.resolveBookmark(bookmark->substr(0, n), true, false), std::nullopt) << n;

    std::string otherMagic = *bookmark;
    otherMagic[0] = 'X';
    std::string otherVersion = *bookmark;
    // Index 4 is the byte right after the four letters TVBK.
    otherVersion[4] = 2;
    // The third entry is a whole bookmark with one byte too many: leftover bytes are refused as
    // well as missing ones.
    for (const std::string& damaged : {otherMagic, otherVersion, *bookmark + "x", std::string("garbage")})
        EXPECT_EQ(provider.resolveBookmark(damaged, true, false), std::nullopt);
}

TEST(LinuxBookmarkProvider, ExistsFollowsSymbolicLinks) {
    TempDir t;
    const std::string file = t.write("a.png", "png");
    fs::create_symlink(file, t.file("good"));
    fs::create_symlink(t.file("missing"), t.file("dangling"));
    const LinuxBookmarkProvider provider;
    EXPECT_TRUE(provider.exists(file));
    EXPECT_TRUE(provider.exists(t.path()));
    EXPECT_TRUE(provider.exists(t.file("good")));
    // The link itself is there, but its target is not, and the target decides.
    EXPECT_FALSE(provider.exists(t.file("dangling")));
    EXPECT_FALSE(provider.exists(t.file("missing")));
}

} // namespace
