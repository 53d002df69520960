/*
 * Checks how a file reference, a path plus an optional bookmark, is made and later resolved to a
 * file. The path is tried first, and the bookmark is used only when nothing exists there; a file
 * found through it comes back with a fresh reference for the caller to store. One test runs a
 * table of cases on real files with the Linux provider, and the others use a fake provider that
 * records its calls, so they can also prove what was not asked. The last one ties the security
 * scope to an environment variable.
 */
#include "Persistence/FileReferences.h"

#include "Platform/LinuxBookmarkProvider.h"
#include "support/FakeBookmarkProvider.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace tavrelo;
using tavrelo::test::FakeBookmarkProvider;
using tavrelo::test::ScopedEnvironment;
using tavrelo::test::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSandboxVariable = "APP_SANDBOX_CONTAINER_ID";

/// The provider the application makes its references with.
const LinuxBookmarkProvider linuxBookmarks;

struct ResolveCase {
    const char* name;
    /// Makes the reference in the folder, then changes the files.
    std::function<StoredFileReference(const TempDir&)> arrange;
    std::optional<std::string> expectedFile; ///< relative to the folder; nothing: not found
    // Read only when a file is expected, because the loop moves on before this check for cases
    // that resolve to nothing.
    bool expectsUpdate;
};

TEST(FileReferences, ResolvesByPathFirstAndByBookmarkSecond) {
    const std::vector<ResolveCase> cases = {
        {"path exists, bookmark is garbage",
         [](const TempDir& t) { return StoredFileReference(t.write("a.png", "png"), "garbage"); }, "a.png", false},
        {"path exists, bookmark leads elsewhere",
         [](const TempDir& t) {
             t.write("b.png", "png");
             // A bookmark for b.png is joined to the path of a.png while both files exist, so a
             // result of a.png can only come from the path.
             auto b = FileReferences::make(t.file("b.png"), linuxBookmarks);
             return StoredFileReference(t.write("a.png", "png"), b.bookmarkData());
         },
         "a.png", false},
        {"path missing, no bookmark",
         [](const TempDir& t) { return StoredFileReference(t.file("a.png")); }, std::nullopt, false},
        {"renamed in its folder",
         [](const TempDir& t) {
             t.write("Shots/a.png", "png");
             auto ref = FileReferences::make(t.file("Shots/a.png"), linuxBookmarks);
             // After the rename the stored path is dead, so only the bookmark can still lead to
             // b.png.
             fs::rename(t.file("Shots/a.png"), t.file("Shots/b.png"));
             return ref;
         },
         "Shots/b.png", true},
        {"bookmark target deleted",
         [](const TempDir& t) {
             auto ref = FileReferences::make(t.write("a.png", "png"), linuxBookmarks);
             fs::remove(t.file("a.png"));
             return ref;
         },
         std::nullopt, false},
        {"moved to an unrelated folder",
         [](const TempDir& t) {
             auto ref = FileReferences::make(t.write("Shots/a.png", "png"), linuxBookmarks);
             // The target folder has to exist first, since fs::rename creates no parents and
             // throws. The file survives this move, yet the case expects nothing: the Linux
             // bookmark does not find it there.
             fs::create_directories(t.file("Other/Inner"));
             fs::rename(t.file("Shots/a.png"), t.file("Other/Inner/a.png"));
             return ref;
         },
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Each case gets its own folder, so files called a.png in one case can't satisfy another.
        TempDir t;
        const StoredFileReference reference = c.arrange(t);
        auto resolution = FileReferences::resolve(reference, linuxBookmarks);
        if (!c.expectedFile) {
            EXPECT_EQ(resolution, std::nullopt) << c.name;
            continue;
        }
        // A failed ASSERT leaves the whole test and skips the remaining cases; it is needed here
        // because the next lines dereference the resolution.
        ASSERT_TRUE(resolution) << c.name;
        EXPECT_EQ(resolution->url, t.file(*c.expectedFile)) << c.name;
        ASSERT_EQ(resolution->updatedReference.has_value(), c.expectsUpdate) << c.name;
        if (!c.expectsUpdate) continue;
        // This refers into the resolution, which must stay alive until the end of the pass. Only
        // the case renamed within Shots gets this far; a new case with an update also needs a
        // Shots folder, or the rename below throws.
        const StoredFileReference& updated = *resolution->updatedReference;
        EXPECT_EQ(updated.path(), t.file(*c.expectedFile)) << c.name;
        ASSERT_TRUE(updated.bookmarkData()) << c.name;
        EXPECT_NE(updated.bookmarkData(), reference.bookmarkData()) << c.name;
        // The fresh bookmark follows the file on its next rename.
        fs::rename(updated.path(), t.file("Shots/renamed-again.png"));
        auto again = FileReferences::resolve(updated, linuxBookmarks);
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(again->url, t.file("Shots/renamed-again.png")) << c.name;
    }
}

// The path loses its "/./" and its trailing slash, while the provider is handed the string
// unchanged. A path the provider can't bookmark still yields a reference, just one without
// bookmark data.
TEST(FileReferences, MakeStandardisesThePathButBookmarksTheUrlAsGiven) {
    ScopedEnvironment sandbox(kSandboxVariable, std::nullopt);
    FakeBookmarkProvider provider;
    const auto ref = FileReferences::make("/Users/a/./Desktop/", provider);
    EXPECT_EQ(ref.path(), "/Users/a/Desktop");
    EXPECT_EQ(ref.bookmarkData(), FakeBookmarkProvider::bookmarkFor("/Users/a/./Desktop/"));

    provider.unbookmarkable.insert("/Users/a/b.png");
    const auto withoutBookmark = FileReferences::make("/Users/a/b.png", provider);
    EXPECT_EQ(withoutBookmark, StoredFileReference("/Users/a/b.png"));
}

// Neither the old path nor the bookmark's target is listed as existing, so a resolved bookmark
// alone is not enough: its target must exist too. The bookmark is tried once and not retried.
TEST(FileReferences, BookmarkThatLeadsNowhereResolvesToNothing) {
    FakeBookmarkProvider provider;
    provider.resolutions["bk"] = ResolvedBookmark{"/gone/a.png", false};
    EXPECT_EQ(FileReferences::resolve(StoredFileReference("/old/a.png", "bk"), provider), std::nullopt);
    EXPECT_EQ(provider.resolveCalls().size(), 1u);
}

TEST(FileReferences, StalenessIsNotConsulted) {
    FakeBookmarkProvider provider;
    provider.existingPaths.insert("/new/a.png");
    // The flag is false here and a new reference is still expected, because the path has changed
    // from /old to /new.
    provider.resolutions["bk"] = ResolvedBookmark{"/new/a.png", false};
    auto resolution = FileReferences::resolve(StoredFileReference("/old/a.png", "bk"), provider);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(*resolution, (FileReferences::Resolution{
                               "/new/a.png", StoredFileReference("/new/a.png", "bookmark:/new/a.png")}));
}

TEST(FileReferences, AnExistingPathNeverConsultsTheBookmark) {
    FakeBookmarkProvider provider;
    provider.existingPaths.insert("/a.png");
    provider.resolutions["bk"] = ResolvedBookmark{"/b.png", true};
    auto resolution = FileReferences::resolve(StoredFileReference("/a.png", "bk"), provider);
    ASSERT_TRUE(resolution);
    EXPECT_EQ(*resolution, (FileReferences::Resolution{"/a.png", std::nullopt}));
    EXPECT_TRUE(provider.resolveCalls().empty());
}

TEST(FileReferences, SandboxVariableDecidesTheSecurityScope) {
    struct Case {
        std::optional<std::string> value;
        bool sandboxed;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{"", true}, Case{"app.container", true}}) {
        ScopedEnvironment sandbox(kSandboxVariable, c.value);
        EXPECT_EQ(FileReferences::isSandboxed(), c.sandboxed);
        FakeBookmarkProvider provider;
        provider.existingPaths.insert("/new.png");
        provider.resolutions["bk"] = ResolvedBookmark{"/new.png", true};
        (void)FileReferences::make("/a.png", provider);
        (void)FileReferences::resolve(StoredFileReference("/old.png", "bk"), provider);
        // The first call comes from make itself and the second from resolve, which bookmarks the
        // file at its new place. Both must carry the same scope, or a refreshed reference would
        // differ in kind from the original.
        EXPECT_EQ(provider.makeCalls(), (std::vector<FakeBookmarkProvider::MakeCall>{
                                            {"/a.png", c.sandboxed}, {"/new.png", c.sandboxed}}));
        EXPECT_EQ(provider.resolveCalls(),
                  (std::vector<FakeBookmarkProvider::ResolveCall>{{"bk", true, c.sandboxed}}));
    }
}

} // namespace
