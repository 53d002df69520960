/*
 * Checks how BatchEnumerator turns chosen files and folders into an ordered list of images. The
 * fixture gives each test its own temp folder of images, hidden entries and non-images; a test
 * adds links, locked folders or extra files, calls enumerate, and compares the items through
 * found(), which cuts the temp path off. Skipped and truncated results are checked beside the
 * items, since both tell the caller about files that are not in the list. The last tests check the
 * name-to-identifier and identifier-to-extension lookups on plain strings, without touching the
 * disk.
 */
#include "ImageProcessing/BatchEnumerator.h"

#include "support/Privileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;

namespace {

// Equality lets whole vectors be compared in one expectation, and the stream operator makes
// GoogleTest print readable names when they differ.
struct Found {
    std::string name; ///< path relative to the temp folder
    std::string relativeDirectory;
    friend bool operator==(const Found&, const Found&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Found& f) {
        return os << f.name << " [" << f.relativeDirectory << "]";
    }
};

std::vector<Found> found(const test::TempDir& dir, const BatchEnumeration& e) {
    std::vector<Found> out;
    // The extra 1 drops the slash after the temp path: with a path of "/tmp/t",
    // "/tmp/t/Shots/a.png" is cut at 7 to "Shots/a.png". Every url must therefore begin with the
    // temp path as written; a shorter one would make substr throw.
    for (const auto& item : e.items) out.push_back({item.url.substr(dir.path().size() + 1), item.relativeDirectory});
    return out;
}

class BatchEnumeratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The contents are plain text, so the image types expected in WalkTable can only come from
        // the file names.
        dir.write("Shots/a.png", "png bytes");
        dir.write("Shots/b.JPG", "jpeg");
        dir.write("Shots/2024/c.webp", "webp");
        dir.write("Shots/2024/May/d.heic", "heic");
        // The three dot entries must appear neither among the items nor in skippedCount, even
        // where the extension is an image's.
        dir.write("Shots/.hidden.png", "dot");
        dir.write("Shots/.tavrelo-0F1E.tmp", "temp");
        dir.write("Shots/.cache/e.png", "inside a hidden folder");
        // These three are the whole expected skippedCount of 3. All sit directly in Shots, so a
        // flat walk counts the same number as a deep one.
        dir.write("Shots/report.pdf", "pdf");
        dir.write("Shots/notes.txt", "text");
        dir.write("Shots/README", "no extension");
    }
    test::TempDir dir;
};

TEST_F(BatchEnumeratorTest, WalkTable) {
    // Order ignores letter case: c.webp comes before May/d.heic, although plain byte order would
    // put the capital M first.
    const auto deep = BatchEnumerator::enumerate({dir.file("Shots")}, true, 100);
    EXPECT_EQ(found(dir, deep), (std::vector<Found>{{"Shots/2024/c.webp", "Shots/2024"},
                                                    {"Shots/2024/May/d.heic", "Shots/2024/May"},
                                                    {"Shots/a.png", "Shots"},
                                                    {"Shots/b.JPG", "Shots"}}));
    EXPECT_EQ(deep.skippedCount, 3) << "pdf, txt and the extensionless file";
    EXPECT_FALSE(deep.truncated);

    // The trailing slash must not leak into the result: relativeDirectory is still "Shots".
    const auto flat = BatchEnumerator::enumerate({dir.file("Shots/")}, false, 100);
    EXPECT_EQ(found(dir, flat), (std::vector<Found>{{"Shots/a.png", "Shots"}, {"Shots/b.JPG", "Shots"}}));
    EXPECT_EQ(flat.skippedCount, 3);

    // Index 2 is Shots/a.png in the order checked above, and its 9 bytes are the length of "png
    // bytes".
    const auto& item = deep.items[2];
    EXPECT_EQ(item.byteCount, 9);
    EXPECT_EQ(item.typeIdentifier, "public.png");
    EXPECT_EQ(deep.items[0].typeIdentifier, "org.webmproject.webp");
    EXPECT_EQ(deep.items[1].typeIdentifier, "public.heic");
    EXPECT_EQ(deep.items[3].typeIdentifier, "public.jpeg");
}

TEST_F(BatchEnumeratorTest, TheSameFileIsTakenOnceByIdentityAndTheFirstMetSurvives) {
    ASSERT_EQ(::symlink(dir.file("Shots/a.png").c_str(), dir.file("link.png").c_str()), 0);
    ASSERT_EQ(::link(dir.file("Shots/b.JPG").c_str(), dir.file("hard.jpg").c_str()), 0);
    // Five choices lead to two files. The repeated path and link.png both reach a.png, and
    // hard.jpg shares its file with Shots/b.JPG but is met before the folder is walked, so its
    // name stays. A file chosen directly has an empty relativeDirectory, which shows that the
    // walk's own "Shots" entries were the ones dropped. The result is sorted, not left in choice
    // order: hard.jpg was chosen after a.png.
    const auto e = BatchEnumerator::enumerate({dir.file("Shots/a.png"), dir.file("Shots/a.png"), dir.file("link.png"),
                                               dir.file("hard.jpg"), dir.file("Shots")},
                                              false, 100);
    EXPECT_EQ(found(dir, e), (std::vector<Found>{{"hard.jpg", ""}, {"Shots/a.png", ""}}));
}

TEST_F(BatchEnumeratorTest, ASymlinkedFolderChosenDirectlyIsWalkedUnderItsOwnName) {
    ASSERT_EQ(::symlink(dir.file("Shots").c_str(), dir.file("Linked").c_str()), 0);
    const auto e = BatchEnumerator::enumerate({dir.file("Linked")}, true, 100);
    EXPECT_EQ(found(dir, e), (std::vector<Found>{{"Linked/2024/c.webp", "Linked/2024"},
                                                 {"Linked/2024/May/d.heic", "Linked/2024/May"},
                                                 {"Linked/a.png", "Linked"},
                                                 {"Linked/b.JPG", "Linked"}}));
    // Met inside a walk, a link to a folder is not entered.
    const auto outer = BatchEnumerator::enumerate({dir.path()}, true, 100);
    // The url check is needed besides the count: files reached twice are taken once, so the total
    // could stay at 4 even if the link were entered.
    for (const auto& item : outer.items) EXPECT_EQ(item.url.find("/Linked/"), std::string::npos) << item.url;
    EXPECT_EQ(outer.items.size(), 4u);
}

TEST_F(BatchEnumeratorTest, NamesDifferingOnlyInLetterCaseAreTwoFiles) {
    // This needs a file system that tells letter case apart; elsewhere the second write would
    // replace the first file.
    dir.write("Case/Img.png", "upper");
    dir.write("Case/img.png", "lower");
    const auto e = BatchEnumerator::enumerate({dir.file("Case")}, true, 100);
    ASSERT_EQ(e.items.size(), 2u);
    EXPECT_EQ(found(dir, e), (std::vector<Found>{{"Case/Img.png", "Case"}, {"Case/img.png", "Case"}}))
        << "equal ignoring case: ordered by exact text";
}

TEST_F(BatchEnumeratorTest, LimitTable) {
    // Empty files are enough here, as a file of zero bytes is still taken as an item.
    dir.write("Three/1.png", "");
    dir.write("Three/2.png", "");
    dir.write("Three/3.png", "");
    dir.write("Two/1.png", "");
    dir.write("Two/2.png", "");
    struct Case {
        std::vector<std::string> chosen;
        // One allowance shared by all the chosen paths, not one for each folder.
        int limit;
        std::size_t items;
        bool truncated;
    };
    // Reaching the limit exactly is not truncation: two files at limit 2 give false, three give
    // true. With limit 0 any choice counts as cut short, even a text file that would never become
    // an item, while an empty choice does not. In the last row Two and Three hold five images
    // together and share a limit of 3.
    const std::vector<Case> cases = {
        {{dir.file("Three")}, 2, 2, true},
        {{dir.file("Two")}, 2, 2, false},
        {{dir.file("Two")}, 0, 0, true},
        {{dir.file("Shots/notes.txt")}, 0, 0, true},
        {{}, 0, 0, false},
        {{dir.file("Two"), dir.file("Three")}, 3, 3, true},
    };
    for (const auto& c : cases) {
        const auto e = BatchEnumerator::enumerate(c.chosen, true, c.limit);
        EXPECT_EQ(e.items.size(), c.items) << c.limit;
        EXPECT_EQ(e.truncated, c.truncated) << c.limit;
    }
    EXPECT_EQ(BatchEnumerator::enumerate({}, true, 10), BatchEnumeration{});
}

// A folder the walk cannot read must not pass for an empty one: the result is
// marked truncated (the list then says some files were left out), and the
// walk still takes everything it can read around it.
TEST_F(BatchEnumeratorTest, AFolderThatCannotBeReadLeavesTheWalkIncompleteAsUser) {
    // Permission bits do not stop root from reading a folder, so the chmod below has an effect
    // only for an ordinary user.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    dir.write("Shots/2024/Locked/e.png", "png");
    const std::string locked = dir.file("Shots/2024/Locked");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // All three walks run while the folder is locked; the results are compared only after its mode
    // is restored.
    const auto deep = BatchEnumerator::enumerate({dir.file("Shots")}, true, 100);
    const auto flat = BatchEnumerator::enumerate({dir.file("Shots")}, false, 100);
    const auto chosen = BatchEnumerator::enumerate({locked, dir.file("Shots/a.png")}, true, 100);
    ::chmod(locked.c_str(), 0700);

    EXPECT_EQ(found(dir, deep), (std::vector<Found>{{"Shots/2024/c.webp", "Shots/2024"},
                                                    {"Shots/2024/May/d.heic", "Shots/2024/May"},
                                                    {"Shots/a.png", "Shots"},
                                                    {"Shots/b.JPG", "Shots"}}));
    EXPECT_TRUE(deep.truncated);
    // The unreadable folder shows only in the truncated flag; it does not add to the skipped
    // count.
    EXPECT_EQ(deep.skippedCount, 3);
    EXPECT_FALSE(flat.truncated) << "a folder the walk does not enter leaves no gap";
    EXPECT_EQ(flat.items.size(), 2u);
    // A locked folder chosen directly does not end the run: the path chosen after it is still
    // taken.
    EXPECT_EQ(found(dir, chosen), (std::vector<Found>{{"Shots/a.png", ""}}));
    EXPECT_TRUE(chosen.truncated);
}

TEST_F(BatchEnumeratorTest, DigitsSortByValue) {
    // Plain text order would give IMG3, img1, img10, img2. Comparing digit runs as numbers and
    // ignoring case puts 3 between 2 and 10.
    for (const char* name : {"img10.png", "img2.png", "IMG3.png", "img1.png"}) dir.write(std::string("N/") + name, "");
    const auto e = BatchEnumerator::enumerate({dir.file("N")}, false, 100);
    EXPECT_EQ(found(dir, e), (std::vector<Found>{
                                 {"N/img1.png", "N"}, {"N/img2.png", "N"}, {"N/IMG3.png", "N"}, {"N/img10.png", "N"}}));
}

TEST_F(BatchEnumeratorTest, ImageTypeTable) {
    // No such files exist in the temp folder; the name alone decides. A nullopt marks a name that
    // is not an image's, which includes pdf.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"a.png", "public.png"},         {"a.jpeg", "public.jpeg"},      {"a.tif", "public.tiff"},
        {"a.gif", "com.compuserve.gif"}, {"a.bmp", "com.microsoft.bmp"}, {"a.svg", "public.svg-image"},
        {"a.pdf", std::nullopt},         {"a.txt", std::nullopt},        {"a", std::nullopt},
        {"a.heif", "public.heif"},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(BatchEnumerator::imageTypeIdentifier(name), id) << name;
}

TEST_F(BatchEnumeratorTest, EveryIdentifierTheWalkGivesHasItsPreferredExtension) {
    // Through the identifier a file name gets, so a type added to one table
    // and not the other shows here.
    const std::vector<std::pair<const char*, std::optional<std::string>>> byName = {
        {"a.png", "png"},   {"a.jpg", "jpeg"}, {"a.heic", "heic"}, {"a.heif", "heif"}, {"a.tiff", "tiff"},
        {"a.gif", "gif"},   {"a.webp", "webp"}, {"a.bmp", "bmp"},  {"a.svg", "svg"},   {"a.avif", "avif"},
        {"a.ico", std::nullopt}, // an image type without an identifier of its own: public.image
    };
    for (const auto& [name, extension] : byName) {
        const auto identifier = BatchEnumerator::imageTypeIdentifier(name);
        // Must stop the test on failure, because the next line dereferences the identifier.
        ASSERT_TRUE(identifier.has_value()) << name;
        // The extension follows the identifier, not the original name: a.jpg becomes public.jpeg
        // and comes back as "jpeg".
        EXPECT_EQ(BatchEnumerator::preferredFileExtension(*identifier), extension) << name << " " << *identifier;
    }
    // The lookup wants the exact identifier, so a change of case, a MIME type or a trailing space
    // finds nothing.
    for (const char* other : {"public.image", "", "PUBLIC.PNG", "image/png", "public.png "})
        EXPECT_EQ(BatchEnumerator::preferredFileExtension(other), std::nullopt) << other;
}

} // namespace
