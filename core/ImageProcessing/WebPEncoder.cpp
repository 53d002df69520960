/*
 * Turns a libvips image or raw RGBA pixels into WebP bytes in memory. Both encode paths end in
 * encodePixels: encode first has libvips compute straight sRGB RGBA8 and clears the colour of
 * fully transparent pixels, while encodeRGBA passes the caller's pixels on as they are. There
 * libwebp copies the pixels into its picture, a callback tells the owner that the source may go,
 * and only then does encoding start. Failures reported by libvips or libwebp come back as
 * ConversionError values.
 */
#include "ImageProcessing/WebPEncoder.h"

#include "ImageProcessing/ConversionOptions.h"
#include "ImageProcessing/VipsRuntime.h"

#include <glib.h>

#include <cstring>
#include <memory>

namespace tavrelo {

using vips::VImage;

namespace {

// libwebp's progress hook gets no argument of ours (the picture's user data
// stays empty), and with threading off it runs on the thread that called
// WebPEncode: the caller's cancellation travels through this pointer, set
// around the call.
thread_local const std::stop_token* currentStop = nullptr;

// Returning 0 makes WebPEncode give up with VP8_ENC_ERROR_USER_ABORT, which encodePixels reports
// as cancelled.
int progressHook(int /*percent*/, const WebPPicture* /*picture*/) {
    return currentStop && currentStop->stop_requested() ? 0 : 1;
}

struct PictureGuard {
    WebPPicture* picture;
    ~PictureGuard() { WebPPictureFree(picture); }
};

struct WriterGuard {
    WebPMemoryWriter* writer;
    ~WriterGuard() { WebPMemoryWriterClear(writer); }
};

// The destructor resets the pointer to null, not to its earlier value, so scopes must not nest on
// one thread. The token must outlive the scope.
struct StopScope {
    explicit StopScope(const std::stop_token* stop) { currentStop = stop; }
    ~StopScope() { currentStop = nullptr; }
};

/// Straight sRGB RGBA8 of the image. Throws vips::VError.
VImage toStraightRGBA8(const VImage& source) {
    VImage image = source;
    if (image.get_typeof(VIPS_META_ICC_NAME) != 0)
        image = image.icc_transform("srgb", VImage::option()->set("embedded", true));
    // A plain cast would clip 16-bit samples at 255, so they are shifted first: 65535 becomes 255
    // and 32768 becomes 128. Images tagged RGB16 or GREY16 skip this, since colourspace scales
    // those itself.
    if (image.format() == VIPS_FORMAT_USHORT && image.interpretation() != VIPS_INTERPRETATION_RGB16 &&
        image.interpretation() != VIPS_INTERPRETATION_GREY16)
        image = (image >> 8).cast(VIPS_FORMAT_UCHAR);
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    // Both band fixes lead to exactly four: three bands gain an opaque alpha of 255, and of five
    // or more the first four are kept.
    if (image.bands() == 3) image = image.bandjoin_const({255});
    if (image.bands() > 4) image = image.extract_band(0, VImage::option()->set("n", 4));
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

} // namespace

bool WebPEncoder::fitsFormat(std::int64_t width, std::int64_t height) {
    return width >= 1 && width <= maximumDimension && height >= 1 && height <= maximumDimension;
}

std::optional<WebPConfig> WebPEncoder::makeConfig(double quality, bool lossless) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) return std::nullopt;
    if (lossless) {
        config.lossless = 1;
        // In lossless mode libwebp reads quality as compression effort, not as fidelity.
        config.quality = 75;
    } else {
        config.lossless = 0;
        config.quality = static_cast<float>(100 * clampedQuality(quality));
    }
    config.alpha_quality = 100;
    config.method = 4;
    if (!WebPValidateConfig(&config)) return std::nullopt;
    return config;
}

Expected<std::string, ConversionError> WebPEncoder::encode(const VImage& image, double quality, bool lossless,
                                                           std::stop_token stop) {
    const int width = image.width();
    const int height = image.height();
    if (!fitsFormat(width, height)) return unexpected(ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp));
    if (!VipsRuntime::ensureInitialized()) return unexpected(ConversionError::encodingFailed());

    // write_to_memory hands over a GLib allocation, hence g_free as the deleter.
    std::unique_ptr<std::uint8_t, void (*)(void*)> pixels(nullptr, g_free);
    try {
        size_t size = 0;
        pixels.reset(static_cast<std::uint8_t*>(toStraightRGBA8(image).write_to_memory(&size)));
        // encodePixels reads height rows of width × 4 bytes without knowing the buffer's length,
        // so the size must match exactly: 100 × 50 pixels need 20000 bytes.
        if (!pixels || size != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
            return unexpected(ConversionError::encodingFailed());
    } catch (const vips::VError&) {
        vips_error_clear();
        return unexpected(ConversionError::encodingFailed());
    }
    // The buffer stands for a zero-filled bitmap that the image was drawn
    // into: where nothing is visible, nothing is stored either.
    std::uint8_t* p = pixels.get();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i, p += 4)
        if (p[3] == 0) p[0] = p[1] = p[2] = 0;
    // The callback frees the buffer inside encodePixels, which therefore must not read rgba after
    // calling imported().
    return encodePixels(pixels.get(), width, height, quality, lossless, stop, [&pixels] { pixels.reset(); });
}

Expected<std::string, ConversionError> WebPEncoder::encodeRGBA(const std::uint8_t* rgba, int width, int height,
                                                               double quality, bool lossless, std::stop_token stop,
                                                               const std::function<void()>& beforeEncoding) {
    // The wrapper is needed because encodePixels calls its callback unconditionally, and calling
    // an empty std::function throws.
    return encodePixels(rgba, width, height, quality, lossless, stop, [&beforeEncoding] {
        if (beforeEncoding) beforeEncoding();
    });
}

Expected<std::string, ConversionError> WebPEncoder::encodePixels(const std::uint8_t* rgba, int width, int height,
                                                                 double quality, bool lossless, std::stop_token stop,
                                                                 const std::function<void()>& imported) {
    if (!fitsFormat(width, height)) return unexpected(ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp));
    if (stop.stop_requested()) return unexpected(ConversionError::cancelled());
    const auto config = makeConfig(quality, lossless);
    if (!config) return unexpected(ConversionError::encodingFailed());

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return unexpected(ConversionError::encodingFailed());
    PictureGuard pictureGuard{&picture};
    // Must be set before the import, which fills ARGB samples for lossless and YUV planes for
    // lossy according to this flag.
    picture.use_argb = lossless ? 1 : 0;
    picture.width = width;
    picture.height = height;
    // Allocates the picture's planes; a refusal (out of memory) must end here.
    if (!WebPPictureImportRGBA(&picture, rgba, width * 4)) return unexpected(ConversionError::encodingFailed());
    // The picture holds its own copy now; the caller's pixels can go before
    // the encoder allocates its working memory.
    imported();

    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    WriterGuard writerGuard{&writer};
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    picture.progress_hook = progressHook;

    int ok = 0;
    {
        StopScope scope(&stop);
        ok = WebPEncode(&*config, &picture);
    }
    if (!ok) {
        switch (picture.error_code) {
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return unexpected(ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp));
        case VP8_ENC_ERROR_USER_ABORT: return unexpected(ConversionError::cancelled());
        default: return unexpected(ConversionError::encodingFailed());
        }
    }
    if (!writer.mem || writer.size == 0) return unexpected(ConversionError::encodingFailed());
    // The string copies the bytes before writerGuard releases them.
    return std::string(reinterpret_cast<const char*>(writer.mem), writer.size);
}

// Each part takes one byte: 66306 is 0x010302 and gives "1.3.2".
std::string WebPEncoder::versionText(int packed) {
    return std::to_string((packed >> 16) & 0xFF) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
           std::to_string(packed & 0xFF);
}

std::string WebPEncoder::libraryVersion() {
    return versionText(WebPGetEncoderVersion());
}

} // namespace tavrelo
