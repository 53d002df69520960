#pragma once
// The interface of a conversion engine. The batch service calls `convert` from
// several worker threads at once, so an implementation keeps no mutable
// shared state (all members const) but what is made for sharing between
// threads (a MemoryBudget).

#include "Foundation/Expected.h"
#include "ImageProcessing/ConversionError.h"
#include "ImageProcessing/ConversionOptions.h"
#include "ImageProcessing/ConversionResult.h"

#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrelo {

/// An image encoded in memory: what a trial conversion gives without writing.
struct EncodedImage {
    std::string data;
    ImageFormat format = ImageFormat::png;
    Size pixelSize;
    std::vector<ConversionWarning> warnings;

    friend bool operator==(const EncodedImage&, const EncodedImage&) = default;
};

class ImageProcessingEngine {
public:
    virtual ~ImageProcessingEngine() = default;

    virtual std::set<ImageFormat> supportedInputFormats() const = 0;
    virtual std::set<ImageFormat> supportedOutputFormats() const = 0;

    /// Converts one file and writes the output itself. `destination` is the
    /// preferred output path; the result says where the file went. Blocks the
    /// calling thread (run it on a worker); `stop` is the caller's cancellation.
    virtual Expected<ConversionResult, ConversionError> convert(const std::string& source,
                                                                const ConversionOptions& options,
                                                                const std::string& destination,
                                                                std::stop_token stop) const = 0;

    /// Decodes, resizes and encodes one file to memory as `convert` would,
    /// writing nothing. Blocks like `convert`.
    virtual Expected<EncodedImage, ConversionError> encode(const std::string& source,
                                                           const ConversionOptions& options,
                                                           std::stop_token stop) const = 0;
};

} // namespace tavrelo
