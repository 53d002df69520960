#pragma once
// Encodes one decoded image as WebP through libwebp, lossy or lossless, with
// cancellation. It knows nothing of files, metadata or warnings.

#include "Foundation/Expected.h"
#include "ImageProcessing/ConversionError.h"

#include <vips/vips8>
#include <webp/encode.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace tavrelo {

class WebPEncoder {
public:
    /// The largest width or height a WebP image may have.
    static constexpr int maximumDimension = 16383;

    /// The WebP bytes (never empty) of the image, converted to sRGB (through
    /// its embedded profile when it has one) and to straight 8-bit RGBA.
    /// Fails with dimensionsExceedFormatLimit(webp) before touching a pixel
    /// when a side lies outside 1...16383, with cancelled when `stop` is
    /// requested before or during encoding, else with encodingFailed.
    static Expected<std::string, ConversionError> encode(const vips::VImage& image, double quality, bool lossless,
                                                         std::stop_token stop = {});

    /// The same from straight (not premultiplied) RGBA8 pixels, rows of
    /// width × 4 bytes. Transparent pixels should carry colour 0.
    /// `beforeEncoding`, when given, runs once libwebp holds the pixels, right
    /// before it starts encoding (after the last check of `stop` before it).
    static Expected<std::string, ConversionError> encodeRGBA(const std::uint8_t* rgba, int width, int height,
                                                             double quality, bool lossless, std::stop_token stop = {},
                                                             const std::function<void()>& beforeEncoding = {});

    /// The encoder configuration for the settings: lossless uses quality 75
    /// and ignores the argument; lossy uses 100 × the clamped quality.
    /// Alpha quality 100, method 4, all else libwebp's default. Nothing when
    /// libwebp refuses it.
    static std::optional<WebPConfig> makeConfig(double quality, bool lossless);

    /// "major.minor.revision" of the linked encoder, in decimal.
    static std::string libraryVersion();
    /// The text of a version packed as major × 65536 + minor × 256 + revision.
    static std::string versionText(int packed);

    /// True when the width and height lie in 1...maximumDimension.
    static bool fitsFormat(std::int64_t width, std::int64_t height);

private:
    static Expected<std::string, ConversionError> encodePixels(const std::uint8_t* rgba, int width, int height,
                                                               double quality, bool lossless, std::stop_token stop,
                                                               const std::function<void()>& imported);
};

} // namespace tavrelo
