#pragma once
// The program's conversion engine over libvips: opens the source, checks its
// size from the header, decodes it upright and already scaled (shrink-on-load),
// lays transparency onto a background for JPEG, encodes (libvips' savers, or
// the WebP encoder) to memory and commits the bytes under a free name through
// the atomic writer. The decode streams into the encoder: the decoded image is
// not held whole beside the encoder's input (only an HEIF source or an animated
// WebP, whose loaders decode whole frames, a still WebP, decoded once into one
// buffer at the scaled size, and a sideways photo turned upright still are).

#include "Async/MemoryBudget.h"
#include "ImageProcessing/ImageCodecCapabilities.h"
#include "ImageProcessing/ImageProcessingEngine.h"

#include <cstdint>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrelo {

class NativeImageEngine final : public ImageProcessingEngine {
public:
    /// The most pixels a source, or a target size, may have.
    static constexpr std::int64_t maximumPixelCount = 300'000'000;

    /// The working memory the conversions running at once through one engine
    /// may hold together (see MemoryBudget): about one large image with its
    /// encoder beside a few small ones, so that a batch of large images keeps
    /// a peak near what one image needs instead of a multiple of it.
    static constexpr std::int64_t workingMemoryBudget = std::int64_t{192} << 20;

    explicit NativeImageEngine(ImageCodecCapabilities capabilities,
                               std::shared_ptr<MemoryBudget> budget = std::make_shared<MemoryBudget>(workingMemoryBudget))
        : capabilities_(std::move(capabilities)), budget_(std::move(budget)) {}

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

    /// What a conversion is expected to hold whole: the decode where the
    /// loader keeps the whole frame (a still WebP at the shrunk size with its
    /// file's bytes, an HEIF at full size), the upright copy of a sideways
    /// image, and the encoder's own copy (the JPEG encoder's coefficients for
    /// its optimised Huffman tables, the WebP and HEIF encoders' pictures, an
    /// uncompressed TIFF); plus a few megabytes of strips.
    struct WorkingSet {
        std::string loader; ///< the source's file loader ("webpload", ...)
        std::int64_t sourceBytes = 0;
        int bands = 4; ///< of the decoded source
        Size source;
        Size target;
        bool sideways = false;
        ImageFormat output = ImageFormat::png;
        int quality = 85; ///< libvips' 1...100
    };
    static std::int64_t workingBytes(const WorkingSet& work);

    /// The budget the conversions through this engine share.
    const MemoryBudget& budget() const { return *budget_; }

private:
    ImageCodecCapabilities capabilities_;
    std::shared_ptr<MemoryBudget> budget_;
};

} // namespace tavrelo
