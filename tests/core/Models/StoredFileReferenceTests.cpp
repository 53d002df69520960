/*
 * Checks how a file path with an optional bookmark is built, written as JSON, read back and
 * compared. fromUrl tidies the path, while the constructor keeps it as given, so later steps work
 * on whichever text was stored. Bookmark bytes pass through JSON as Base64. A missing bookmark and
 * an empty one stay different throughout.
 */
#include "Models/StoredFileReference.h"

#include <gtest/gtest.h>

#include <set>

using namespace tavrelo;

namespace {

TEST(StoredFileReference, UrlFormIsStandardisedAndPathFormIsKeptAsWritten) {
    struct Case {
        const char* url;
        const char* path;
    };
    // Repeated slashes, "." and ".." are resolved and a trailing slash is dropped, except for the
    // root itself. Going up from the root stays at the root, so "/../x" becomes "/x".
    const std::vector<Case> cases = {
        {"/Users/a/./Desktop/", "/Users/a/Desktop"},
        {"/Users/a/b/../Desktop", "/Users/a/Desktop"},
        {"//Users//a///Desktop//", "/Users/a/Desktop"},
        {"/", "/"},
        {"/../x", "/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoredFileReference::fromUrl(c.url).path(), c.path) << c.url;
        EXPECT_EQ(StoredFileReference(c.url).path(), c.url);
    }
    EXPECT_EQ(StoredFileReference::fromUrl("/a/./b", "bk").bookmarkData(), "bk");
}

TEST(StoredFileReference, UrlIsThePathAndRelativePathsAreTakenFromTheWorkingFolder) {
    EXPECT_EQ(StoredFileReference("/a/b c.png").url(), "/a/b c.png");
    const std::string relative = StoredFileReference("b c.png").url();
    // The calls to front and substr below need a non-empty string. The last 8 characters are the
    // slash and the file name, with its space left unescaped.
    ASSERT_FALSE(relative.empty());
    EXPECT_EQ(relative.front(), '/');
    EXPECT_EQ(relative.substr(relative.size() - 8), "/b c.png");
}

TEST(StoredFileReference, JsonWithoutBookmarkHasOnlyThePath) {
    const Json json = StoredFileReference("/a/b.png").toJson();
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.size(), 1u);
    EXPECT_EQ(json["path"], "/a/b.png");
    auto text = encodeRecord(StoredFileReference("/a/b.png"));
    ASSERT_TRUE(text);
    // Slashes are written as \/ in the encoded text, though the Json value above holds them plain.
    EXPECT_EQ(*text, R"({"path":"\/a\/b.png"})");
}

TEST(StoredFileReference, EveryByteValueOfTheBookmarkSurvivesJson) {
    std::string bytes;
    // The bytes include zero and values that are not valid UTF-8, so they could not be stored as a
    // plain JSON string. Lengths 256, 255 and 254 leave 1, 0 and 2 bytes over after groups of
    // three, which gives two, no and one padding signs.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // Three lengths so that each Base64 padding form occurs.
    for (std::size_t n : {bytes.size(), bytes.size() - 1, bytes.size() - 2}) {
        const StoredFileReference ref("/a/b.png", bytes.substr(0, n));
        auto text = encodeRecord(ref);
        ASSERT_TRUE(text);
        auto back = decodeJsonText<StoredFileReference>(*text);
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(*back, ref);
        EXPECT_EQ(back->bookmarkData()->size(), n);
    }
    // FF FE splits into the six-bit values 63, 63 and 56, which are "/", "/" and "4" in the
    // standard Base64 alphabet, then one padding sign.
    EXPECT_EQ(StoredFileReference("/a", "\xFF\xFE").toJson()["bookmarkData"], "//4=");
}

TEST(StoredFileReference, DecodingAcceptsOrRejectsEachVariation) {
    struct Case {
        const char* json;
        bool succeeds;
        std::optional<std::string> bookmark;
    };
    // A null bookmark counts as absent, but an empty string is a bookmark of no bytes. The
    // expected "\0\1" needs its length given, or it would end at the zero byte. Base64 without
    // padding, with padding in the middle, with a space or from the URL alphabet makes the whole
    // decoding fail.
    const std::vector<Case> cases = {
        {R"({"path":"/a"})", true, std::nullopt},
        {R"({"path":"/a","bookmarkData":null})", true, std::nullopt},
        {R"({"path":"/a","bookmarkData":"AAE="})", true, std::string("\0\1", 2)},
        {R"({"path":"/a","bookmarkData":""})", true, std::string()},
        {R"({"path":"/a","other":[1,2]})", true, std::nullopt},
        {R"({"bookmarkData":"AAE="})", false, std::nullopt},
        {R"({"path":null})", false, std::nullopt},
        {R"({"path":12})", false, std::nullopt},
        {R"({"path":"/a","bookmarkData":"AAE"})", false, std::nullopt},
        {R"({"path":"/a","bookmarkData":"AA=E"})", false, std::nullopt},
        {R"({"path":"/a","bookmarkData":"AA E"})", false, std::nullopt},
        {R"({"path":"/a","bookmarkData":"AA-_"})", false, std::nullopt},
        {R"({"path":"/a","bookmarkData":12})", false, std::nullopt},
        {R"("/a")", false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto decoded = decodeJsonText<StoredFileReference>(c.json);
        ASSERT_EQ(decoded.hasValue(), c.succeeds) << c.json;
        if (decoded) {
            EXPECT_EQ(decoded->path(), "/a");
            EXPECT_EQ(decoded->bookmarkData(), c.bookmark) << c.json;
        }
    }
}

TEST(StoredFileReference, EqualityComparesPathsCanonicallyAndBookmarksByByte) {
    // The same accented letter, once as one code point and once as e with a combining accent. The
    // bytes differ but the references are equal, so their hashes must be equal too, or hashed
    // containers would miss one of them.
    const StoredFileReference pre("/home/caf\xC3\xA9", "bk");
    const StoredFileReference dec("/home/cafe\xCC\x81", "bk");
    EXPECT_EQ(pre, dec);
    EXPECT_EQ(hashValue(pre), hashValue(dec));
    EXPECT_EQ(std::hash<StoredFileReference>{}(pre), std::hash<StoredFileReference>{}(dec));

    EXPECT_NE(StoredFileReference("/a", "bk"), StoredFileReference("/a"));
    EXPECT_NE(StoredFileReference("/a", ""), StoredFileReference("/a"));
    EXPECT_NE(StoredFileReference("/a", "bk"), StoredFileReference("/a", "bK"));
    EXPECT_NE(StoredFileReference("/a"), StoredFileReference("/A"));
    // Comparison does not tidy paths: a trailing slash makes a difference unless fromUrl removed
    // it first.
    EXPECT_NE(StoredFileReference("/a/"), StoredFileReference("/a"));
}

} // namespace
