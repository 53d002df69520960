#pragma once
// The program's conversion engine over libvips: opens the source, checks its
// size from the header, decodes it upright and already scaled (shrink-on-load),
// lays transparency onto a background for JPEG, encodes (libvips' savers, or
// the WebP encoder) to memory and commits the bytes under a free name through
// the atomic writer. The decode streams into the encoder: the decoded image is
// not held whole beside the encoder's input (only an HEIF source or an animated
// WebP, whose loaders decode whole frames, a still WebP, decoded once into one
// buffer at the scaled size, and a sideways photo turned upright still are).

#include "ImageProcessing/ImageCodecCapabilities.h"
#include "ImageProcessing/ImageProcessingEngine.h"

#include <cstdint>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrelo {

class NativeImageEngine final : public ImageProcessingEngine {
public:
    /// The most pixels a source, or a target size, may have.
    static constexpr std::int64_t maximumPixelCount = 300'000'000;

    explicit NativeImageEngine(ImageCodecCapabilities capabilities) : capabilities_(std::move(capabilities)) {}

    const ImageCodecCapabilities& capabilities() const { return capabilities_; }

    /// capabilities.decodable.
    std::set<ImageFormat> supportedInputFormats() const override;
    /// webp always (own encoder), plus png, jpeg, heic, tiff where encodable.
    std::set<ImageFormat> supportedOutputFormats() const override;

    /// Decodes and encodes one file to memory; writes nothing.
    Expected<EncodedImage, ConversionError> encode(const std::string& source, const ConversionOptions& options,
                                                   std::stop_token stop = {}) const override;

    Expected<ConversionResult, ConversionError> convert(const std::string& source, const ConversionOptions& options,
                                                        const std::string& destination,
                                                        std::stop_token stop = {}) const override;

    /// The output pixel size for a source size: scale by the mode (limits
    /// below 1 count as 1; fit takes the smaller factor), never above 1 unless
    /// upscaling is allowed, each side rounded half away from zero and at least 1.
    static Size targetSize(Size source, const ResizeMode& resize, bool allowUpscaling);

private:
    ImageCodecCapabilities capabilities_;
};

} // namespace tavrelo
