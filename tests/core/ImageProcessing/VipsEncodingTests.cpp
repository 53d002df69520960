/*
 * Saves one synthetic picture as JPEG twice at quality 85, through vipsSaveToBuffer and through
 * libvips' own saver, then compares the two results. The size check shows the smaller coding is in
 * use, and decoding both shows that no pixel changed for it.
 */
#include "ImageProcessing/VipsEncoding.h"

#include "ImageProcessing/VipsRuntime.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <string>

using namespace tavrelo;
using vips::VImage;

namespace {

/// A small screenshot-like picture: flat panels and sharp-edged "text" rows.
VImage screenshotLike() {
    VImage x = VImage::xyz(640, 400)[0];
    VImage y = VImage::xyz(640, 400)[1];
    VImage panel = (x < 160).ifthenelse(std::vector<double>{40, 44, 52}, std::vector<double>{236, 238, 242});
    // A pixel is text when all three masks hold: at x = 201, y = 25 the remainders are 3 and 5, so
    // it is dark.
    VImage text = ((y % 20) < 8) & ((x % 9) < 6) & (x > 200);
    return text.ifthenelse(std::vector<double>{20, 20, 20}, panel)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage decoded(const std::string& bytes) {
    // libvips reads the caller's bytes lazily, so copy_memory decodes everything while they still
    // exist.
    return VImage::new_from_buffer(bytes.data(), bytes.size(), "").copy_memory();
}

TEST(VipsEncoding, JpegIsEncodedWithTablesMadeForTheImage) {
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    const VImage image = screenshotLike();
    const std::string ours = vipsSaveToBuffer(image, ImageFormat::jpeg, 85);

    VipsBlob* blob = image.jpegsave_buffer(VImage::option()->set("Q", 85));
    size_t size = 0;
    const void* data = vips_blob_get(blob, &size);
    const std::string standardTables(static_cast<const char*>(data), size);
    vips_area_unref(VIPS_AREA(blob));

    // Only the entropy coding differs: the pixels decode the same, in fewer bytes.
    EXPECT_LT(ours.size(), standardTables.size() * 9 / 10);
    EXPECT_EQ((decoded(ours) - decoded(standardTables)).abs().max(), 0.0);
}

} // namespace
