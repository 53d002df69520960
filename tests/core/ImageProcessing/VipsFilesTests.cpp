#include "ImageProcessing/VipsFiles.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <cstdint>
#include <fstream>
#include <string>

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
    VImage lazy = VImage::new_from_buffer(cut.data(), cut.size(), "",
                                          VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
    EXPECT_THROW(computedInMemory(lazy), vips::VError);
    vips_error_clear();
}

} // namespace
