/*
 * Makes a three-band test image from seeded noise with libvips and returns its encoded bytes, or
 * an empty string when the runtime does not start or libvips reports an error.
 */
#include "ImageFixtures.h"

#include "ImageProcessing/VipsRuntime.h"

#include <vips/vips8>

namespace tavrelo::test {

std::string encodedImage(const std::string& suffix, int width, int height) {
    if (!VipsRuntime::ensureInitialized()) return {};
    try {
        // Noise, so that the compressed data is long enough to cut in the middle.
        vips::VImage noise = vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("seed", 7));
        vips::VImage rgb =
            vips::VImage::bandjoin(std::vector<vips::VImage>{noise, noise.flip(VIPS_DIRECTION_HORIZONTAL),
                                                             noise.flip(VIPS_DIRECTION_VERTICAL)})
                .cast(VIPS_FORMAT_UCHAR);
        void* data = nullptr;
        size_t size = 0;
        rgb.write_to_buffer(suffix.c_str(), &data, &size);
        std::string out(static_cast<const char*>(data), size);
        // libvips hands over a buffer allocated with GLib, so it is released with g_free once the
        // string has its copy.
        g_free(data);
        return out;
    } catch (const vips::VError&) {
        // The libvips error buffer keeps its text until cleared and would mix it into the next
        // error's message.
        vips_error_clear();
        return {};
    }
}

} // namespace tavrelo::test
