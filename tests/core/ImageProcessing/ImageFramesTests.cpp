#include "ImageProcessing/ImageFrames.h"

#include "support/HostileImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tavrelo;

namespace {

std::int64_t count(const std::string& bytes, const char* loader, std::int64_t limit = 1000) {
    test::TempDir dir;
    const int fd = ::open(dir.write("f", bytes).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const std::int64_t n = ImageFrames::countUpTo(fd, loader, limit);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << "the file offset moved";
    ::close(fd);
    return n;
}

TEST(ImageFrames, CountsFramesAndPagesByTheirContainer) {
    const std::string webp = test::animatedWebP(7, 20, 10);
    // A 38-byte head (signature, screen, colours, loop), then frames of 23 bytes.
    const std::string gif = test::animatedGif(5, 20, 10);
    const std::string tiff = test::multiPageTiff(4);
    // "RIFF" size "WEBP", a VP8X and an ANIM chunk, then 7 frame chunks of one size.
    const std::size_t frameChunk = (webp.size() - 44) / 7;
    struct Case {
        const char* name;
        std::string bytes;
        const char* loader;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"animated WebP", webp, "webpload", 7},
        {"animated WebP cut inside its fourth frame's header", webp.substr(0, 44 + 3 * frameChunk + 4), "webpload", 3},
        {"GIF", gif, "gifload", 5},
        {"GIF of one frame declaring a huge screen", test::gifDeclaring(65535, 65535), "gifload", 1},
        {"GIF cut inside its second frame", gif.substr(0, 38 + 23 + 8 + 12), "gifload", 2},
        {"TIFF", tiff, "tiffload", 4},
        {"TIFF cut inside its third directory", tiff.substr(0, 8 + 2 * 128 + 40), "tiffload", 3},
        {"TIFF signature alone", std::string("II*\0", 4), "tiffload", 0},
        {"a loader without frames", "anything", "pngload", 1},
        {"WebP whose RIFF holds no frame chunk", std::string("RIFF\4\0\0\0WEBP", 12), "webpload", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(count(c.bytes, c.loader), c.expected) << c.name;
}

// The count stops one past the limit, so a file of a million frames costs no
// more to refuse than one of limit + 1.
TEST(ImageFrames, CountingStopsOnePastTheLimit) {
    EXPECT_EQ(count(test::animatedWebP(50), "webpload", 10), 11);
    EXPECT_EQ(count(test::animatedGif(50), "gifload", 10), 11);
    EXPECT_EQ(count(test::multiPageTiff(50), "tiffload", 10), 11);
}

// A directory chain that points back to itself ends at the limit, not never.
TEST(ImageFrames, ALoopOfDirectoriesEndsAtTheLimit) {
    std::string tiff = test::multiPageTiff(2);
    // The second directory's "next" offset: back to the first directory.
    const std::size_t next = 8 + 128 + 2 + 10 * 12;
    tiff.replace(next, 4, std::string("\x08\0\0\0", 4));
    EXPECT_EQ(count(tiff, "tiffload", 10), 11);
}

} // namespace
