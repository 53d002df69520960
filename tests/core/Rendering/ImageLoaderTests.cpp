/*
 * Writes small image files into a temporary directory and checks what the loader makes of them as
 * a QImage, a libvips image or a thumbnail. The cases cover orientation, animations, several
 * pages, colour profiles, refused input, stop requests and running out of memory. Files are made
 * through libvips, so the fixture starts it before each test body. The tests about memory and
 * stopping share a large grey PNG that is tiny on disk but 64 MB once decoded; those with a memory
 * limit load it once beforehand, so that start-up costs don't count.
 */
#include "Rendering/ImageLoader.h"

#include "ImageProcessing/ImageFrames.h"
#include "ImageProcessing/VipsRuntime.h"

#include "support/HostileImages.h"
#include "support/ImageFixtures.h"
#include "support/MemoryLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QColorSpace>

#include <fstream>
#include <iterator>

using namespace tavrelo;
using vips::VImage;

namespace {

// GoogleTest builds a new fixture object for every test, so each has its own `dir`, and names such
// as "large.png" can be used again from test to test.
class ImageLoaderTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no image operation is tried
    // when libvips couldn't start.
    void SetUp() override { ASSERT_TRUE(VipsRuntime::ensureInitialized()); }
    test::TempDir dir;

    /// Stored 400 × 300, left half white; with `orientation` written to EXIF unless 0.
    std::string photo(const std::string& name, int orientation) {
        VImage stored = test::solid(400, 300, {0, 0, 0}).insert(test::solid(200, 300, {255, 255, 255}), 0, 0);
        // Orientation 6 means the stored picture is turned a quarter clockwise for display, which
        // brings the stored left edge, the white half, to the top.
        if (orientation) stored.set(VIPS_META_ORIENTATION, orientation);
        const std::string path = dir.file(name);
        stored.jpegsave(path.c_str());
        return path;
    }
};

// Covers a tag that turns the picture, a tag that leaves it as it is, and no tag at all. The 400 ×
// 300 file with orientation 6 must come out as 300 × 400.
TEST_F(ImageLoaderTest, LoadTable) {
    struct Case {
        std::string path;
        int width, height;
        bool whiteOnTop;
    };
    const std::vector<Case> cases = {
        {photo("six.jpg", 6), 300, 400, true},
        {photo("one.jpg", 1), 400, 300, false},
        {photo("none.jpg", 0), 400, 300, false},
    };
    for (const auto& c : cases) {
        const auto image = ImageLoader::loadImage(c.path);
        ASSERT_TRUE(image.hasValue()) << c.path;
        EXPECT_EQ(image->width(), c.width) << c.path;
        EXPECT_EQ(image->height(), c.height) << c.path;
        // Upright, the white half is on top; unrotated it is on the left, so
        // this point (right, upper quarter) is white only when upright.
        const bool whiteOnTop = qRed(image->pixel(c.width * 3 / 4, c.height / 4)) > 200;
        // For "six.jpg" the point is (225, 100), inside the white top half. For the others it is
        // (300, 75), in the black right half. The threshold of 200 leaves room for JPEG's lossy
        // values.
        EXPECT_EQ(whiteOnTop, c.whiteOnTop) << c.path;
    }
}

TEST_F(ImageLoaderTest, UnreadableFilesGiveUnreadableAndNoThumbnail) {
    // The last entry is a well-formed PPM, one pixel with its three sample bytes, so it is turned
    // down for its format and not for damage. The missing file gives the same error as the
    // unreadable ones.
    const std::vector<std::string> paths = {dir.write("text.png", "plain text"), dir.write("empty.jpg", ""),
                                            dir.file("missing.png"),
                                            dir.write("pixels.ppm", std::string("P6\n1 1\n255\n\1\2\3"))};
    for (const auto& p : paths) {
        EXPECT_EQ(ImageLoader::loadImage(p).error(), ImageLoadError::unreadable) << p;
        EXPECT_FALSE(ImageLoader::thumbnail(p, 96).has_value()) << p;
    }
}

// The header declares 2.5 billion pixels, 10 GB at four bytes each, so the size has to be judged
// from the header before any pixel memory is asked for.
TEST_F(ImageLoaderTest, AHeaderBeyondThePixelLimitIsUnreadableWithoutDecoding) {
    const std::string bomb = test::pngDeclaring(dir.file("bomb.png"), 50000, 50000);
    EXPECT_EQ(ImageLoader::loadImage(bomb).error(), ImageLoadError::unreadable);
    EXPECT_FALSE(ImageLoader::thumbnail(bomb, 96).has_value());
}

TEST_F(ImageLoaderTest, AnimationsOverTheFrameLimitAreUnreadable) {
    // One frame more than the maximum is the smallest count that must be refused, so this pins the
    // limit's upper side in each format.
    for (const auto& [name, bytes] : test::framesInEachFormat(static_cast<int>(ImageFrames::maximumCount) + 1)) {
        const std::string path = dir.write(name, bytes);
        EXPECT_EQ(ImageLoader::loadImage(path).error(), ImageLoadError::unreadable) << name;
        EXPECT_FALSE(ImageLoader::thumbnail(path, 96).has_value()) << name;
    }
    const std::string few = dir.write("few.gif", test::animatedGif(3, 6, 5));
    // libvips can load an animation as one tall strip of stacked frames; a height of 5 shows that
    // a single frame is returned.
    EXPECT_EQ(ImageLoader::loadImage(few)->size(), QSize(6, 5));
    EXPECT_TRUE(ImageLoader::thumbnail(few, 96).has_value());
}

TEST_F(ImageLoaderTest, MultiPageTiffLoadsItsFirstPage) {
    const std::string path = dir.file("pages.tif");
    const VImage first = test::solid(30, 20, {255, 0, 0});
    // A file of several pages is a tall image to libvips: the two 30 × 20 pages are stacked into
    // 30 × 40, and "page-height" tells the TIFF writer where to cut. Without it the file would
    // hold a single page.
    VImage pages = first.join(test::solid(30, 20, {0, 0, 255}), VIPS_DIRECTION_VERTICAL);
    pages.set("page-height", 20);
    pages.tiffsave(path.c_str());
    const auto image = ImageLoader::loadImage(path);
    ASSERT_TRUE(image.hasValue());
    EXPECT_EQ(image->size(), QSize(30, 20));
    EXPECT_EQ(qRed(image->pixel(10, 10)), 255);
    EXPECT_EQ(qBlue(image->pixel(10, 10)), 0);
}

// The longer side is brought down to the limit: 1000 × 500 shrinks to 96 × 48, while 50 × 20
// already fits and is kept. The rotated photo is measured upright, so 300 × 400 gives 72 × 96.
TEST_F(ImageLoaderTest, ThumbnailsShrinkButNeverEnlarge) {
    const std::string big = dir.file("big.png");
    test::solid(1000, 500, {10, 20, 30}).pngsave(big.c_str());
    const std::string small = dir.file("small.png");
    test::solid(50, 20, {10, 20, 30}).pngsave(small.c_str());
    EXPECT_EQ(ImageLoader::thumbnail(big, 96)->size(), QSize(96, 48));
    EXPECT_EQ(ImageLoader::thumbnail(small, 96)->size(), QSize(50, 20));
    EXPECT_EQ(ImageLoader::thumbnail(photo("six.jpg", 6), 96)->size(), QSize(72, 96)) << "upright";
}

TEST_F(ImageLoaderTest, TheColourProfileTravelsAsTheImagesColourSpace) {
    VImage image = test::solid(4, 4, {200, 100, 50, 128});
    const std::string p3 = test::displayP3Profile();
    // The profile is attached before saving so that it is written into the PNG. The call copies
    // the bytes, so the image doesn't depend on the string.
    vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, p3.data(), p3.size());
    const std::string path = dir.file("p3.png");
    image.pngsave(path.c_str());
    const auto loaded = ImageLoader::loadImage(path);
    ASSERT_TRUE(loaded.hasValue());
    EXPECT_TRUE(loaded->colorSpace().isValid());
    EXPECT_NE(loaded->colorSpace(), QColorSpace(QColorSpace::SRgb));
    // Straight alpha matters to the values below: premultiplied by an alpha of 128, the red of 200
    // would be stored as about 100.
    EXPECT_EQ(loaded->format(), QImage::Format_RGBA8888);
    const QRgb px = loaded->pixel(1, 1);
    EXPECT_EQ((std::vector<int>{qRed(px), qGreen(px), qBlue(px), qAlpha(px)}), (std::vector<int>{200, 100, 50, 128}))
        << "straight colour, untouched by the profile";
}

} // namespace

namespace {

// Large enough that a second copy of the pixels stands out clearly from the small allocations of a
// decode.
constexpr int kGreySide = 4000;
constexpr std::size_t kGreyImageBytes = std::size_t(kGreySide) * kGreySide * 4; // 64 MB as a QImage

/// A grey PNG of a few kilobytes that decodes to 64 MB of RGBX.
void greyPNG(const std::string& path, int level) {
    // The single band is marked as black and white so that it is saved as greyscale. The even
    // colour compresses to almost nothing, and four bytes a pixel appear only on loading.
    test::solid(kGreySide, kGreySide, {double(level)})
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
        .pngsave(path.c_str());
}

} // namespace

// Under AddressSanitizer every allocation carries red zones and freed memory
// stays quarantined, so a bound on how much more memory one step may take would
// measure the sanitizer's allocator rather than ours; the optimised build runs
// this test.
#ifndef __SANITIZE_ADDRESS__
TEST_F(ImageLoaderTest, LoadingDecodesStraightIntoTheImagesPixels) {
    const std::string path = dir.file("large.png");
    greyPNG(path, 70);
    ASSERT_TRUE(ImageLoader::loadImage(path)); // warms up libvips' threads
    // Starts as a failure, so the success checked below must come from the load under the limit.
    Expected<QImage, ImageLoadError> image = unexpected(ImageLoadError::unreadable);
    {
        // The image itself and half as much again: no room for a second
        // full-size copy.
        test::ScopedMemoryLimit limit(kGreyImageBytes + kGreyImageBytes / 2);
        // The limit is 96 MB: the image takes 64, and a second full copy would bring the need to
        // 128.
        image = ImageLoader::loadImage(path);
    }
    ASSERT_TRUE(image.hasValue());
    EXPECT_EQ(image->size(), QSize(kGreySide, kGreySide));
    // The last pixel shows that the decode ran to the end, and that the one grey band was spread
    // over red, green and blue.
    EXPECT_EQ(image->pixel(3999, 3999), qRgb(70, 70, 70));
}
#endif

// A stop must be told apart from a broken file, so both loaders report `stopped`. A thumbnail is
// an optional without a reason and simply comes back empty.
TEST_F(ImageLoaderTest, AStoppedDecodeEndsAsStoppedInEveryForm) {
    const std::string path = dir.file("large.png");
    greyPNG(path, 40);
    std::stop_source stop;
    // The token reaches the computation of the pixels: a stop already asked
    // for ends it where it would begin.
    stop.request_stop();
    const auto image = ImageLoader::loadImage(path, stop.get_token());
    ASSERT_FALSE(image.hasValue());
    EXPECT_EQ(image.error(), ImageLoadError::stopped);
    const auto vipsImage = ImageLoader::loadVipsImage(path, stop.get_token());
    ASSERT_FALSE(vipsImage.hasValue());
    EXPECT_EQ(vipsImage.error(), ImageLoadError::stopped);
    EXPECT_FALSE(ImageLoader::thumbnail(path, 96, stop.get_token()).has_value());
    // A rotated file takes another way to its pixels.
    EXPECT_EQ(ImageLoader::loadImage(photo("six.jpg", 6), stop.get_token()).error(), ImageLoadError::stopped);

    // The counterpart: a token that could be stopped but isn't must leave the results unchanged in
    // all three forms.
    std::stop_source running;
    EXPECT_EQ(ImageLoader::loadImage(path, running.get_token())->pixel(3999, 0), qRgb(40, 40, 40));
    EXPECT_EQ(ImageLoader::loadVipsImage(path, running.get_token())->width(), kGreySide);
    EXPECT_EQ(ImageLoader::thumbnail(path, 96, running.get_token())->size(), QSize(96, 96));
}

TEST_F(ImageLoaderTest, PixelsThatCannotBeHadInMemoryAreOutOfMemoryNotUnreadable) {
    const std::string path = dir.file("large.png");
    greyPNG(path, 0);
    // Proves that the file loads when memory allows, and gets first-use allocations out of the way
    // before the limit.
    ASSERT_TRUE(ImageLoader::loadImage(path));
    Expected<QImage, ImageLoadError> image = QImage();
    {
        // 16 MB is far below the 64 MB the pixels need, yet leaves room for the decoder's own
        // work, so it is the pixel memory that can't be had.
        test::ScopedMemoryLimit limit(kGreyImageBytes / 4);
        image = ImageLoader::loadImage(path);
    }
    ASSERT_FALSE(image.hasValue());
    EXPECT_EQ(image.error(), ImageLoadError::outOfMemory);
}

TEST_F(ImageLoaderTest, ThumbnailsOfEncodedBytesAreBoundedAndLeftAsStored) {
    // Opened in binary mode so that no platform translates line ends inside the encoded image.
    const auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string big = dir.file("big.png");
    test::solid(1000, 500, {10, 20, 30}).pngsave(big.c_str());
    // Same sizes as for files: the 1000 × 500 image comes down to 96 × 48.
    EXPECT_EQ(ImageLoader::thumbnailOfData(bytesOf(big), 96)->size(), QSize(96, 48));
    const std::string small = dir.file("small.png");
    test::solid(50, 20, {10, 20, 30}).pngsave(small.c_str());
    EXPECT_EQ(ImageLoader::thumbnailOfData(bytesOf(small), 96)->size(), QSize(50, 20)) << "never enlarged";
    // Encoded bytes are shown as encoded: an orientation tag is not applied.
    EXPECT_EQ(ImageLoader::thumbnailOfData(bytesOf(photo("six.jpg", 6)), 96)->size(), QSize(96, 72));

    // The same oversized header as in the file test, now arriving as bytes in memory, where there
    // is no path to check.
    const std::string bomb = bytesOf(test::pngDeclaring(dir.file("bomb.png"), 50000, 50000));
    const std::vector<std::string> refused = {"", "plain text", std::string("P6\n1 1\n255\n\1\2\3"), bomb};
    // The failure message shows at most the first 12 bytes, which keeps binary data out of the
    // log; for the empty string it is simply empty.
    for (const auto& bytes : refused)
        EXPECT_FALSE(ImageLoader::thumbnailOfData(bytes, 96).has_value()) << bytes.substr(0, 12);
}
