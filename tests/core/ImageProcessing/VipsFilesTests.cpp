#include "ImageProcessing/VipsFiles.h"

#include "ImageProcessing/ImageFrames.h"
#include "support/HostileImages.h"
#include "support/ImageFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;
using vips::VImage;

namespace {

/// Whether `address` lies in one of this process's mappings.
bool isMapped(const void* address) {
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2 && target >= from && target < to) return true;
    }
    return false;
}

TEST(ComputedInMemory, HoldsThePipelinesPixelsAndMetadataAndUnmapsWhenClosed) {
    // A lazy pipeline with an alpha band, a metadata field and rows that
    // differ, so a copy that drops or shifts anything shows.
    VImage gradient = VImage::xyz(300, 200)[0].cast(VIPS_FORMAT_UCHAR);
    VImage image = gradient.bandjoin(VImage::xyz(300, 200)[1].cast(VIPS_FORMAT_UCHAR)).bandjoin_const({128, 255});
    image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    image.set("orientation", 6);

    const void* data = nullptr;
    {
        const VImage computed = computedInMemory(image);
        ASSERT_EQ(computed.width(), 300);
        ASSERT_EQ(computed.height(), 200);
        ASSERT_EQ(computed.bands(), 4);
        EXPECT_EQ(computed.interpretation(), VIPS_INTERPRETATION_sRGB);
        EXPECT_EQ(computed.get_int("orientation"), 6);
        EXPECT_EQ((computed - image).abs().max(), 0.0);
        data = vips_image_get_data(computed.get_image());
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(isMapped(data));
        const auto* pixels = static_cast<const unsigned char*>(data);
        const std::size_t row = 300 * 4;
        EXPECT_EQ(pixels[199 * row + 299 * 4 + 0], 255); // the cast clamps x = 299
        EXPECT_EQ(pixels[199 * row + 100 * 4 + 0], 100);
        EXPECT_EQ(pixels[199 * row + 299 * 4 + 1], 199);
        EXPECT_EQ(pixels[199 * row + 299 * 4 + 3], 255);
    }
    EXPECT_FALSE(isMapped(data)) << "the pixels stay mapped after the image is gone";
}

TEST(ComputedInMemory, ADecodingFailureThrows) {
    // A PNG cut in the middle of its pixel data: the header opens, the
    // pixels fail only when computed.
    VImage source = VImage::xyz(400, 400)[0].cast(VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(vips_pngsave_buffer(source.get_image(), &buffer, &size, "compression", 0, nullptr), 0);
    const std::string cut(static_cast<const char*>(buffer), size / 2);
    g_free(buffer);
    VImage lazy =
        VImage::new_from_buffer(cut.data(), cut.size(), "", VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
    EXPECT_THROW(computedInMemory(lazy), vips::VError);
    vips_error_clear();
}

using Kind = ImageFileError::Kind;

// Only a regular file reached without a final symbolic link is opened, and a
// FIFO is refused at once instead of blocking the open.
TEST(ImageFile, OpensRegularFilesOnlyWithoutFollowingTheName) {
    test::TempDir dir;
    const std::string png = dir.file("real.png");
    test::solid(4, 3, {1, 2, 3}).pngsave(png.c_str());
    ASSERT_EQ(::mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(png.c_str(), dir.file("link.png").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.png").c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::optional<ImageFileError> error;
    };
    const std::vector<Case> cases = {
        {"real.png", std::nullopt},
        {"fifo.png", ImageFileError{Kind::notRegularFile}},
        {"link.png", ImageFileError{Kind::cannotOpen, ELOOP}},
        {"folder.png", ImageFileError{Kind::notRegularFile}},
        {"missing.png", ImageFileError{Kind::cannotOpen, ENOENT}},
    };
    for (const auto& c : cases) {
        const auto file = ImageFile::open(dir.file(c.name));
        if (c.error) {
            ASSERT_FALSE(file.hasValue()) << c.name;
            EXPECT_EQ(file.error(), *c.error) << c.name << ": " << file.error().describe();
            EXPECT_THROW(openImageHeader(dir.file(c.name)), vips::VError) << c.name;
            EXPECT_THROW(thumbnailOfFile(dir.file(c.name), 8), vips::VError) << c.name;
        } else {
            ASSERT_TRUE(file.hasValue()) << c.name;
            EXPECT_EQ(file->acceptedLoader(), "pngload");
            EXPECT_EQ(openImageHeader(dir.file(c.name)).width(), 4);
        }
    }
}

// Conversion, loading and thumbnails open files here: an animation is read
// as its first frame, and one with more frames than the limit is refused
// before libvips walks its frames.
TEST(ImageFile, AnimationsOpenAsTheirFirstFrameWithinTheFrameLimit) {
    test::TempDir dir;
    for (const auto& [name, bytes] : test::framesInEachFormat(3, 5, 4)) {
        const std::string path = dir.write(name, bytes);
        const auto file = ImageFile::open(path);
        ASSERT_TRUE(file.hasValue()) << name;
        EXPECT_TRUE(file->decodableLoader().hasValue()) << name;
        const VImage first = openImageFile(path, VIPS_ACCESS_RANDOM);
        EXPECT_EQ(first.get_int("n-pages"), 3) << name;
        EXPECT_EQ(first.height(), 4) << name << ": more than the first frame";
        EXPECT_NO_THROW(first.avg()) << name;
        EXPECT_EQ(thumbnailOfFile(path, 2).width(), 2) << name;
    }
    for (const auto& [name, bytes] : test::framesInEachFormat(static_cast<int>(ImageFrames::maximumCount) + 1)) {
        const std::string path = dir.write(name, bytes);
        const auto file = ImageFile::open(path);
        ASSERT_TRUE(file.hasValue()) << name;
        const auto loader = file->decodableLoader();
        ASSERT_FALSE(loader.hasValue()) << name;
        EXPECT_EQ(loader.error().kind, Kind::tooManyFrames) << name;
        EXPECT_THROW(openImageHeader(path), vips::VError) << name;
        EXPECT_THROW(openImageFile(path, VIPS_ACCESS_RANDOM), vips::VError) << name;
        EXPECT_THROW(thumbnailOfFile(path, 8), vips::VError) << name;
    }
}

} // namespace
