#include "ImageProcessing/ImageExporter.h"

#include "Files/AtomicFileWriter.h"
#include "ImageProcessing/VipsFiles.h"
#include "ImageProcessing/VipsQImage.h"
#include "ImageProcessing/VipsRuntime.h"

#include "support/ImageFixtures.h"
#include "support/MemoryLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace tavrelo;
using vips::VImage;

namespace {

class ImageExporterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(VipsRuntime::ensureInitialized()); }
    test::TempDir dir;
};

QImage halfTransparent() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) image.setPixel(x, y, qRgba(255, 0, 0, 255));
    return image;
}

TEST_F(ImageExporterTest, EncodeTable) {
    struct Case {
        ImageFormat format;
        QImage image;
        int bands;
        std::vector<double> clearPixel; ///< at (6, 4)
    };
    QImage opaque(8, 8, QImage::Format_RGB32);
    opaque.fill(qRgb(0, 0, 200));
    const std::vector<Case> cases = {
        {ImageFormat::jpeg, halfTransparent(), 3, {255, 255, 255}},
        {ImageFormat::png, halfTransparent(), 4, {0, 0, 0, 0}},
        {ImageFormat::tiff, halfTransparent(), 4, {0, 0, 0, 0}},
        {ImageFormat::jpeg, opaque, 3, {0, 0, 200}},
        // Lossy WebP may store any colour under alpha 0: only the alpha counts there.
        {ImageFormat::webp, halfTransparent(), 4, {-1, -1, -1, 0}},
    };
    for (const auto& c : cases) {
        const auto bytes = ImageExporter::encode(c.image, c.format, 0.9);
        ASSERT_TRUE(bytes.hasValue()) << rawValue(c.format);
        const VImage back = VImage::new_from_buffer(*bytes, "");
        EXPECT_EQ(back.bands(), c.bands) << rawValue(c.format);
        const auto px = test::pixelAt(back, 6, 4);
        for (std::size_t b = 0; b < c.clearPixel.size(); ++b) {
            if (c.clearPixel[b] < 0) continue;
            EXPECT_NEAR(px[b], c.clearPixel[b], 6) << rawValue(c.format) << " band " << b;
        }
        EXPECT_NEAR(test::pixelAt(back, 1, 4)[0], c.image.hasAlphaChannel() ? 255 : 0, 6) << rawValue(c.format);
    }
}

TEST_F(ImageExporterTest, AFormatThisMachineCannotWriteIsRefusedWithThatFormat) {
    const VImage image = test::solid(4, 4, {1, 2, 3});
    const ImageCodecCapabilities pngOnly{{ImageFormat::png, ImageFormat::webp}, {ImageFormat::png}};
    for (ImageFormat format : {ImageFormat::jpeg, ImageFormat::webp, ImageFormat::heic, ImageFormat::tiff})
        EXPECT_EQ(ImageExporter::encode(image, format, 0.9, pngOnly).error(),
                  ImageExportError::unsupportedFormat(format))
            << rawValue(format);
    EXPECT_TRUE(ImageExporter::encode(image, ImageFormat::png, 0.9, pngOnly).hasValue());
    EXPECT_NE(ImageExportError::unsupportedFormat(ImageFormat::webp),
              ImageExportError::unsupportedFormat(ImageFormat::png));
}

TEST_F(ImageExporterTest, QualityIsClampedForLossyFormatsAndIgnoredOtherwise) {
    EXPECT_EQ(ImageExporter::encoderQuality(ImageFormat::jpeg, 1.7), 1.0);
    EXPECT_EQ(ImageExporter::encoderQuality(ImageFormat::heic, -0.2), 0.0);
    EXPECT_EQ(ImageExporter::encoderQuality(ImageFormat::webp, 0.9), 0.9);
    EXPECT_EQ(ImageExporter::encoderQuality(ImageFormat::png, 0.5), std::nullopt);
    EXPECT_EQ(ImageExporter::encoderQuality(ImageFormat::tiff, 0.5), std::nullopt);
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) noise.setPixel(x, y, qRgb((x * 37) % 256, (y * 91) % 256, (x * y) % 256));
    EXPECT_EQ(*ImageExporter::encode(noise, ImageFormat::jpeg, 1.7),
              *ImageExporter::encode(noise, ImageFormat::jpeg, 1));
    EXPECT_EQ(*ImageExporter::encode(noise, ImageFormat::jpeg, -0.2),
              *ImageExporter::encode(noise, ImageFormat::jpeg, 0));
    EXPECT_NE(*ImageExporter::encode(noise, ImageFormat::jpeg, 0), *ImageExporter::encode(noise, ImageFormat::jpeg, 1));
    EXPECT_EQ(*ImageExporter::encode(noise, ImageFormat::png, 0), *ImageExporter::encode(noise, ImageFormat::png, 1));
}

TEST(ImageExporterFlatten, TheBackgroundAlphaScalesItsColour) {
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    const VImage clear = test::solid(2, 2, {9, 9, 9, 0});
    const auto full = ImageExporter::flattenAlpha(clear, RGBAColor{1, 0.5, 0, 1});
    const auto half = ImageExporter::flattenAlpha(clear, RGBAColor{1, 0.5, 0, 0.5});
    ASSERT_TRUE(full && half);
    EXPECT_EQ(full->bands(), 3);
    EXPECT_EQ(test::pixelAt(*full, 0, 0), (std::vector<double>{255, 128, 0}));
    EXPECT_EQ(test::pixelAt(*half, 0, 0), (std::vector<double>{128, 64, 0}));
    const auto grey = ImageExporter::flattenAlpha(
        VImage::black(2, 2, VImage::option()->set("bands", 2)).cast(VIPS_FORMAT_UCHAR), RGBAColor{0, 0, 1, 1});
    ASSERT_TRUE(grey);
    EXPECT_EQ(test::pixelAt(*grey, 0, 0), (std::vector<double>{0, 0, 255}));
}

std::vector<std::string> temporaryFilesIn(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (AtomicFileWriter::isTemporaryName(e.path().filename().string())) out.push_back(e.path());
    return out;
}

TEST_F(ImageExporterTest, OverwriteReplacesInPlaceKeepingTheModeAndNewNameNeverReplaces) {
    const std::string shot = dir.write("shot.png", "old");
    ::chmod(shot.c_str(), 0640);
    const auto replaced = ImageExporter::write("new", shot, true);
    ASSERT_TRUE(replaced.hasValue());
    EXPECT_EQ(*replaced, shot);
    EXPECT_EQ(test::readFile(shot), "new");
    struct stat st {};
    ::stat(shot.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(temporaryFilesIn(dir.path()).empty());

    const auto beside = ImageExporter::write("newer", shot, false);
    ASSERT_TRUE(beside.hasValue());
    EXPECT_EQ(*beside, dir.file("shot-1.png"));
    EXPECT_EQ(test::readFile(shot), "new");
    EXPECT_EQ(test::readFile(*beside), "newer");

    for (bool overwrite : {true, false})
        EXPECT_EQ(ImageExporter::write("x", dir.file("missing/shot.png"), overwrite).error(),
                  ImageExportError::writeFailed());
    EXPECT_TRUE(temporaryFilesIn(dir.path()).empty());
}

} // namespace

namespace {

constexpr int kLargeSide = 4000;
constexpr std::size_t kLargeImageBytes = std::size_t(kLargeSide) * kLargeSide * 4; // 64 MB

/// A render result's layout: premultiplied RGBA, one half-transparent pixel at (1, 2).
[[maybe_unused]] QImage largePremultiplied() { // unused under AddressSanitizer
    QImage image(kLargeSide, kLargeSide, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(0, 0, 200));
    image.setPixel(1, 2, qRgba(40, 60, 20, 128));
    return image;
}

} // namespace

// Under AddressSanitizer every allocation carries red zones and freed memory
// stays quarantined, so a bound on how much more memory one step may take would
// measure the sanitizer's allocator rather than ours; the optimised build runs
// this test.
#ifndef __SANITIZE_ADDRESS__
TEST_F(ImageExporterTest, EncodingReadsTheImagesOwnPixelsWithoutAFullSizeCopy) {
    // Warm up the threads encoding uses: libvips' and those Qt converts
    // large images with. They could not be started under the limit.
    ASSERT_TRUE(ImageExporter::encode(halfTransparent(), ImageFormat::png, 0.9));
    ASSERT_FALSE(largePremultiplied().convertToFormat(QImage::Format_RGBA8888).isNull());
    // Probing the codecs trial-encodes HEIF, whose encoder starts threads of its own.
    const auto capabilities = ImageCodecCapabilities::current();
    // A large image keeps more of libvips' workers busy than the tiny one
    // above: all of them are started here too.
    ASSERT_TRUE(ImageExporter::encode(fromQImage(largePremultiplied()), ImageFormat::png, 0.9, capabilities));
    // What un-premultiplying the half-transparent pixel gives in Qt's own conversion.
    QImage onePixel(1, 1, QImage::Format_RGBA8888_Premultiplied);
    onePixel.setPixel(0, 0, qRgba(40, 60, 20, 128));
    const QRgb straight = onePixel.convertToFormat(QImage::Format_RGBA8888).pixel(0, 0);

    struct Case {
        const char* name;
        bool handedOver; ///< the caller moves its only reference in
        QImage::Format format;
    };
    const std::vector<Case> cases = {
        {"a render result handed over is un-premultiplied in place", true, QImage::Format_RGBA8888_Premultiplied},
        {"straight RGBA the caller keeps is read where it is", false, QImage::Format_RGBA8888},
    };
    for (const auto& c : cases) {
        QImage image = largePremultiplied();
        if (c.format != image.format()) image.convertTo(c.format);
        Expected<std::string, ImageExportError> bytes = unexpected(ImageExportError::writeFailed());
        {
            // Less than one more copy of the pixels, with room for the
            // encoder's own memory and threads.
            test::ScopedMemoryLimit limit(kLargeImageBytes * 5 / 8);
            bytes = ImageExporter::encode(c.handedOver ? fromQImage(std::move(image)) : fromQImage(image),
                                          ImageFormat::png, 0.9, capabilities);
        }
        ASSERT_TRUE(bytes.hasValue()) << c.name;
        const VImage back = VImage::new_from_buffer(*bytes, "");
        EXPECT_EQ(back.width(), kLargeSide) << c.name;
        EXPECT_EQ(test::pixelAt(back, 3000, 3000), (std::vector<double>{0, 0, 200, 255})) << c.name;
        EXPECT_EQ(test::pixelAt(back, 1, 2),
                  (std::vector<double>{double(qRed(straight)), double(qGreen(straight)), double(qBlue(straight)), 128}))
            << c.name;
    }
}
#endif

TEST_F(ImageExporterTest, MemoryThatCannotBeHadIsEncodingFailedNotAnException) {
    // Three bytes a pixel: handing it to the encoder needs a four-byte copy
    // (64 MB: too large for malloc to take from memory it already holds).
    QImage image(kLargeSide, kLargeSide, QImage::Format_RGB888);
    image.fill(QColor(10, 20, 30));
    // Qt converts large images on threads of its own: started here, not under the limit.
    ASSERT_FALSE(image.convertToFormat(QImage::Format_RGBX8888).isNull());
    Expected<std::string, ImageExportError> bytes = unexpected(ImageExportError::writeFailed());
    {
        test::ScopedMemoryLimit limit(4 << 20);
        EXPECT_NO_THROW(bytes = ImageExporter::encode(image, ImageFormat::png, 0.9));
    }
    ASSERT_FALSE(bytes.hasValue());
    EXPECT_EQ(bytes.error(), ImageExportError::encodingFailed());
}

namespace {

/// Encodes noise as PNG while the output cannot grow past a few megabytes,
/// and ends the process: 0 when the encode said encodingFailed, 1 when it
/// said anything else. Crashing or aborting is what it is there to catch.
[[noreturn]] void encodeNoiseUnderALimitAndExit() {
    if (!VipsRuntime::ensureInitialized()) std::_Exit(2);
    // One worker: the threads the save runs on are started by the warm-up
    // below, not under the limit.
    vips_concurrency_set(1);
    const auto noise = [](int side) {
        const auto band = [side](int seed) {
            return VImage::gaussnoise(side, side, VImage::option()->set("sigma", 80)->set("seed", seed));
        };
        return computedInMemory(band(1).bandjoin({band(2), band(3)}).cast(VIPS_FORMAT_UCHAR));
    };
    const auto& capabilities = ImageCodecCapabilities::current();
    // Noise does not compress: its PNG is about as large as its 27 MB of pixels.
    const VImage large = noise(3000);
    if (!ImageExporter::encode(noise(64), ImageFormat::png, 1, capabilities)) std::_Exit(3);
    Expected<std::string, ImageExportError> bytes = std::string();
    {
        test::ScopedMemoryLimit limit(4 << 20);
        bytes = ImageExporter::encode(large, ImageFormat::png, 1, capabilities);
    }
    std::_Exit(!bytes && bytes.error() == ImageExportError::encodingFailed() ? 0 : 1);
}

TEST(ImageExporterDeathTest, AnOutputBufferThatCannotGrowIsEncodingFailedNotAnAbort) {
    // In a process of its own, so the allowance counts that process's memory
    // and threads only, whatever else runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(encodeNoiseUnderALimitAndExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
