#pragma once
// The options of one conversion: format, quality, lossless, resizing,
// enlarging, metadata, background and file-name suffix. No defaults here: the
// converter supplies its own.

#include "Foundation/Json.h"
#include "ImageProcessing/ImageFormat.h"
#include "Models/RGBAColor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelo {

/// How a conversion scales. Limits below 1 are kept as given and count as 1
/// where the engine uses them.
struct ResizeMode {
    enum class Kind { none, maxWidth, maxHeight, fit };

    Kind kind = Kind::none;
    std::int64_t width = 0;  ///< maxWidth's limit, or fit's width
    std::int64_t height = 0; ///< maxHeight's limit, or fit's height

    static ResizeMode none() { return {}; }
    static ResizeMode maxWidth(std::int64_t n) { return {Kind::maxWidth, n, 0}; }
    static ResizeMode maxHeight(std::int64_t n) { return {Kind::maxHeight, 0, n}; }
    static ResizeMode fit(std::int64_t width, std::int64_t height) { return {Kind::fit, width, height}; }

    friend bool operator==(const ResizeMode&, const ResizeMode&) = default;

    /// {"none":{}}, {"maxWidth":{"_0":n}}, {"maxHeight":{"_0":n}}, {"fit":{"width":w,"height":h}}.
    Json toJson() const;
    static ResizeMode decode(const JsonIn& in);
};

enum class MetadataPolicy { preserve, strip };

std::string_view rawValue(MetadataPolicy policy);
std::optional<MetadataPolicy> metadataPolicyFromRawValue(std::string_view raw);

struct ConversionOptions {
    ImageFormat outputFormat = ImageFormat::png;
    double quality = 0;    ///< meaningful from 0 to 1; consumers clamp it
    bool lossless = false; ///< WebP only
    ResizeMode resize;
    bool allowUpscaling = false;
    MetadataPolicy metadata = MetadataPolicy::strip;
    RGBAColor opaqueBackground;
    std::string fileNameSuffix; ///< appended to the source's stem by the batch service; may be empty

    friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;

    /// All eight keys are required on reading; other keys are ignored.
    Json toJson() const;
    static ConversionOptions decode(const JsonIn& in);
};

/// A quality limited to 0...1: below 0 gives 0; 1 or more, or not a number, gives 1.
double clampedQuality(double quality);

} // namespace tavrelo
