/*
 * Checks the small text, UUID, hash and path helpers, mostly as tables of inputs and expected
 * results. A shared theme is that values which compare equal must also hash alike. Apart from the
 * symbolic link test, which builds a real folder under /tmp, the path tests work on strings.
 */
#include "Foundation/Hash.h"
#include "Foundation/Paths.h"
#include "Foundation/Text.h"
#include "Foundation/Uuid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;

namespace {

TEST(Text, PrecomposedAndDecomposedAreEqualAndHashAlike) {
    const Text pre("caf\xC3\xA9");    // é as U+00E9
    const Text dec("cafe\xCC\x81");   // e + U+0301
    EXPECT_EQ(pre, dec);
    // Equal texts need equal hashes, or a hashed container could hold both spellings or miss one
    // when searching for the other.
    EXPECT_EQ(hashValue(pre), hashValue(dec));
    EXPECT_NE(pre, Text("cafe"));
    EXPECT_NE(Text("a"), Text("A"));
}

TEST(Text, Utf8Validation) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The refused sequences are a lone lead byte, the overlong forms C0 AF and E0 80 AF, a
    // surrogate, and F4 90 80 80, which lies past U+10FFFF. The embedded zero byte is valid, but
    // needs the explicit length 3 or the string would end at "a".
    const std::vector<Case> cases = {
        {"plain", true},           {"\xC3\xA9", true},        {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},           {"\xC0\xAF", false},       {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\xE0\x80\xAF", false}, {std::string("a\0b", 3), true},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Text, TrimsSpacesAndTabsOnlyWhereAsked) {
    // Trimming from the right removes the space and the tab, then stops at the newline, which is
    // neither.
    EXPECT_EQ(trimmedSpacesAndTabs(QStringLiteral(" \t a b\n\t ")), QStringLiteral("a b\n"));
    EXPECT_EQ(trimmedWhitespace(QStringLiteral(" \t a b\n\t ")), QStringLiteral("a b"));
}

TEST(Uuid, ParsesEitherCaseWritesUpperCaseAndRejectsLooseForms) {
    auto u = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(Uuid::parse(u->toString()), u);
    // In order: braces, no hyphens, a URN prefix, one digit short, an underscore for a hyphen, a
    // non-hexadecimal letter, and plain text.
    for (const char* bad : {"{0f8fad5b-d9cb-469f-a165-70867728950e}", "0f8fad5bd9cb469fa16570867728950e",
                            "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950",
                            "0f8fad5b-d9cb-469f-a165_70867728950e", "gf8fad5b-d9cb-469f-a165-70867728950e", "not-a-uuid"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(Uuid, RandomIsVersion4AndUnique) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    EXPECT_NE(a, b);
    // The upper half of byte 6 holds the version, and the top two bits of byte 8 hold the variant,
    // binary 10.
    EXPECT_EQ(a.bytes[6] >> 4, 4);
    EXPECT_EQ(a.bytes[8] & 0xC0, 0x80);
}

TEST(Hash, NegativeZeroHashesLikeZeroAndOptionalsHashPresence) {
    EXPECT_EQ(hashDouble(-0.0), hashDouble(0.0));
    // An empty optional and one holding 0 differ, so presence has to enter the hash along with the
    // value.
    EXPECT_NE(hashFields(std::optional<int>{}), hashFields(std::optional<int>{0}));
}

TEST(Paths, StandardizedPath) {
    // A ".." at the root has nothing to remove and vanishes, while a relative path keeps the one
    // it cannot resolve: in "a/../../b" the first cancels "a" and the second stays.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Users/a/./Desktop/", "/Users/a/Desktop"}, {"/a//b///c", "/a/b/c"}, {"/a/b/../c", "/a/c"},
        {"/../a", "/a"}, {"/", "/"}, {"//", "/"}, {"a/../../b", "../b"}, {"/a/.", "/a"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(paths::standardizedPath(in), out) << in;
}

TEST(Paths, SplitExtensionFollowsFileNameRules) {
    // A leading dot alone starts no extension, and a trailing dot stays in the stem, so "a." does
    // not lose a character when split.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"archive.tar.gz", "archive.tar", "gz"}, {"README", "README", ""}, {".hidden", ".hidden", ""},
        {"a.", "a.", ""}, {"shot.PNG", "shot", "PNG"}, {".hidden.png", ".hidden", "png"},
    };
    for (const auto& [name, stem, ext] : cases) {
        auto [s, e] = paths::splitExtension(name);
        EXPECT_EQ(s, stem) << name;
        EXPECT_EQ(e, ext) << name;
    }
}

TEST(Paths, ComponentHelpers) {
    EXPECT_EQ(paths::lastComponent("/a/b.png"), "b.png");
    EXPECT_EQ(paths::lastComponent("/a/b/"), "b");
    EXPECT_EQ(paths::lastComponent("/"), "");
    EXPECT_EQ(paths::deletingLastComponent("/a/b.png"), "/a");
    EXPECT_EQ(paths::deletingLastComponent("/a"), "/");
    EXPECT_EQ(paths::appendComponent("/a/", "b"), "/a/b");
    EXPECT_EQ(paths::appendComponent("/", "b"), "/b");
    EXPECT_TRUE(paths::isDotName(".tavrelo-x.tmp"));
    EXPECT_FALSE(paths::isDotName("x"));
}

TEST(Paths, ResolvingSymlinksResolvesTheExistingPrefix) {
    char tmpl[] = "/tmp/tavrelo-paths-XXXXXX";
    // mkdtemp writes the chosen name into its argument, so the template must be a writable array
    // and not a literal.
    const std::string dir = mkdtemp(tmpl);
    const std::string real = dir + "/real";
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(real.c_str(), (dir + "/link").c_str()), 0);
    // The expected side resolves the real folder too, because /tmp may itself be reached through a
    // link.
    EXPECT_EQ(paths::resolvingSymlinks(dir + "/link/missing/x.png"), paths::realpathOr(real) + "/missing/x.png");
    // The folder "nope" does not exist, so the system cannot resolve this path; the fallback still
    // works out the ".." in the text.
    EXPECT_EQ(paths::realpathOr(dir + "/nope/../x"), dir + "/x");
    std::filesystem::remove_all(dir);
}

} // namespace
