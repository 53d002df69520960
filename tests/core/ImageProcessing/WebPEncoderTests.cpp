/*
 * Encodes small images to WebP and decodes them again with libwebp itself, so the pixel checks
 * don't depend on the encoder's own view of its output. The tests cover the size limit, the
 * mapping from quality to libwebp's configuration, the handling of alpha and grey, cancellation,
 * and the version text. Images come either as a VImage through encode or as a raw RGBA buffer
 * through encodeRGBA. libvips must be initialised before an image is built, which the fixture's
 * SetUp takes care of.
 */
#include "ImageProcessing/VipsRuntime.h"
#include "ImageProcessing/WebPEncoder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace tavrelo;
using vips::VImage;

namespace {

struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

// On a decoding failure rgba stays empty, so a comparison of the pixels fails instead of reading a
// null buffer.
Decoded decodeWebP(const std::string& bytes) {
    Decoded d;
    std::uint8_t* out =
        WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &d.width, &d.height);
    // Four bytes per pixel; the width is widened first so that the product is computed as size_t
    // and not as int.
    if (out) d.rgba.assign(out, out + static_cast<size_t>(d.width) * d.height * 4);
    // libwebp allocated the buffer, so libwebp has to free it; the pixels were copied out above.
    WebPFree(out);
    return d;
}

VImage rgbaImage(int w, int h, std::vector<std::uint8_t> pixels) {
    // copy_memory: the image must not point into the vector once it is gone.
    VImage img = VImage::new_from_memory(pixels.data(), pixels.size(), w, h, 4, VIPS_FORMAT_UCHAR);
    // An image made from raw memory carries no colour meaning, so it is marked as sRGB before the
    // copy.
    return img.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).copy_memory();
}

class WebPEncoderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(VipsRuntime::ensureInitialized()); }
};

TEST_F(WebPEncoderTest, SideLimitTable) {
    struct Case {
        int width, height;
        bool fits;
    };
    // 16383 is the largest side that fits, and one pixel more in either direction is refused. The
    // images are one pixel thin to keep the encoding cheap.
    for (const auto& c : std::vector<Case>{{16383, 1, true}, {16384, 1, false}, {1, 16384, false}}) {
        const auto result = WebPEncoder::encode(VImage::black(c.width, c.height), 0.8, false);
        ASSERT_EQ(result.hasValue(), c.fits) << c.width << "x" << c.height;
        if (c.fits) {
            EXPECT_EQ(decodeWebP(*result).width, c.width);
        } else {
            EXPECT_EQ(result.error(), ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp));
        }
    }
    // No pixel buffer at all: a size refusal that looked at the pixels first would crash.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 1}, {16384, 1}, {1, 0}, {1, 16384}, {-1, 5}})
        EXPECT_EQ(WebPEncoder::encodeRGBA(nullptr, w, h, 0.8, false).error(),
                  ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp));
}

TEST_F(WebPEncoderTest, ConfigurationTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double quality;
        bool lossless;
        float configured;
    };
    // Lossy quality is scaled from 0...1 to 0...100 and clamped, so 0.8 gives 80, -1 gives 0 and 2
    // gives 100; NaN counts as the highest quality. Lossless uses 75 whatever was asked for.
    for (const auto& c : std::vector<Case>{
             {0.8, false, 80}, {-1, false, 0}, {2, false, 100}, {nan, false, 100}, {0, true, 75}, {1, true, 75}}) {
        const auto config = WebPEncoder::makeConfig(c.quality, c.lossless);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->quality, c.configured) << c.quality;
        EXPECT_EQ(config->lossless, c.lossless ? 1 : 0);
        EXPECT_EQ(config->alpha_quality, 100);
        EXPECT_EQ(config->method, 4);
        EXPECT_EQ(config->thread_level, 0) << "the cancellation hook relies on encoding on the calling thread";
    }
    const auto a = WebPEncoder::makeConfig(0, true), b = WebPEncoder::makeConfig(1, true);
    // Comparing the bytes also covers the configuration fields that the table above doesn't look
    // at.
    EXPECT_EQ(std::memcmp(&*a, &*b, sizeof(WebPConfig)), 0) << "lossless ignores the quality";
}

TEST_F(WebPEncoderTest, LosslessKeepsStraightColourAndTransparentPixelsCarryNoColour) {
    // Pixel 0: fully transparent with colour; pixel 1: half-transparent red;
    // pixel 2: opaque blue; pixel 3: opaque white.
    const VImage image = rgbaImage(2, 2, {200, 100, 50, 0, 255, 0, 0, 128, 0, 0, 255, 255, 255, 255, 255, 255});
    // Lossless, so the decoded bytes can be compared exactly. Red at alpha 128 must come back as
    // 255 and not as a premultiplied 128, while the colour 200, 100, 50 under alpha 0 becomes 0,
    // 0, 0.
    const auto bytes = WebPEncoder::encode(image, 0.5, true);
    ASSERT_TRUE(bytes.hasValue());
    const Decoded d = decodeWebP(*bytes);
    ASSERT_EQ(d.width, 2);
    EXPECT_EQ(d.rgba, (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 0, 0, 128, 0, 0, 255, 255, 255, 255, 255, 255}));
}

TEST_F(WebPEncoderTest, ImagesWithoutAlphaOrInGreyComeOutOpaqueRGBA) {
    const VImage rgb = VImage::black(3, 2, VImage::option()->set("bands", 3))
                           .new_from_image({10, 20, 30})
                           .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const VImage grey = VImage::black(3, 2).new_from_image({90});
    for (const VImage& img : {rgb, grey}) {
        const auto bytes = WebPEncoder::encode(img.cast(VIPS_FORMAT_UCHAR), 1, true);
        ASSERT_TRUE(bytes.hasValue());
        const Decoded d = decodeWebP(*bytes);
        // 3 x 2 pixels of four bytes make 24, although the sources have three bands and one band.
        ASSERT_EQ(d.rgba.size(), 24u);
        EXPECT_EQ(d.rgba[3], 255);
        if (img.bands() == 3) {
            EXPECT_EQ((std::vector<int>{d.rgba[0], d.rgba[1], d.rgba[2]}), (std::vector<int>{10, 20, 30}));
        } else {
            // The single grey band is repeated in red, green and blue.
            EXPECT_EQ((std::vector<int>{d.rgba[0], d.rgba[1], d.rgba[2]}), (std::vector<int>{90, 90, 90}));
        }
    }
}

TEST_F(WebPEncoderTest, StopRequestedBeforeOrDuringEncodingEndsWithCancelled) {
    std::stop_source before;
    before.request_stop();
    EXPECT_EQ(WebPEncoder::encode(VImage::black(8, 8), 0.8, false, before.get_token()).error(),
              ConversionError::cancelled());

    // Stopped once libwebp holds the pixels: only the progress hook can see it.
    for (bool lossless : {false, true}) {
        std::vector<std::uint8_t> pixels(64 * 64 * 4);
        // A repeatable pattern with values from 0 to 250 in which neighbouring bytes differ, so
        // the encoder gets more than a flat area.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 % 251);
        std::stop_source during;
        bool called = false;
        // The token is not yet stopped when the call begins, so a check at the start lets it
        // through; the callback then requests the stop from inside the call.
        const auto result = WebPEncoder::encodeRGBA(pixels.data(), 64, 64, 0.9, lossless, during.get_token(), [&] {
            called = true;
            during.request_stop();
        });
        EXPECT_TRUE(called);
        ASSERT_FALSE(result.hasValue()) << "lossless " << lossless;
        EXPECT_EQ(result.error(), ConversionError::cancelled()) << "lossless " << lossless;
        EXPECT_TRUE(WebPEncoder::encodeRGBA(pixels.data(), 64, 64, 0.9, lossless).hasValue())
            << "the same pixels encode when nobody stops them";
    }

    // And from another thread while a large image is being encoded.
    const VImage noise = VImage::gaussnoise(1500, 1500, VImage::option()->set("sigma", 80))
                             .bandjoin({VImage::gaussnoise(1500, 1500), VImage::gaussnoise(1500, 1500)})
                             .cast(VIPS_FORMAT_UCHAR)
                             .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                             .copy_memory();
    std::stop_source other;
    // Starts out as a success, so the failure expected below has to come from the worker.
    Expected<std::string, ConversionError> result = std::string();
    std::thread worker([&] { result = WebPEncoder::encode(noise, 0.9, true, other.get_token()); });
    // Depending on scheduling, the stop arrives before the encoding begins or in the middle of it;
    // both must end as cancelled.
    other.request_stop();
    // The worker writes result by reference, so it may be read only after the join.
    worker.join();
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error(), ConversionError::cancelled());
}

TEST(WebPEncoderVersion, VersionTextTable) {
    // Major, minor and revision take one byte each and are printed in decimal: 0x010A03 splits
    // into 1, 0x0A = 10 and 3.
    EXPECT_EQ(WebPEncoder::versionText(0x010600), "1.6.0");
    EXPECT_EQ(WebPEncoder::versionText(0x010A03), "1.10.3");
    EXPECT_EQ(WebPEncoder::versionText(0x000000), "0.0.0");
    EXPECT_EQ(WebPEncoder::libraryVersion(), WebPEncoder::versionText(WebPGetEncoderVersion()));
}

} // namespace
