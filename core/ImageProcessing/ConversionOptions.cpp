/*
 * Converts a conversion's options to JSON and back, and brings a quality into the range 0 to 1.
 * ConversionOptions hands the resize mode and the metadata policy to their own converters, so each
 * key and raw value must stay the same in the writing and the reading half. Decoding keeps the
 * quality as read; clamping is a separate call.
 */
#include "ImageProcessing/ConversionOptions.h"

#include <cmath>

namespace tavrelo {

Json ResizeMode::toJson() const {
    switch (kind) {
    case Kind::none: return Json{{"none", Json::object()}};
    case Kind::maxWidth: return Json{{"maxWidth", Json{{"_0", width}}}};
    case Kind::maxHeight: return Json{{"maxHeight", Json{{"_0", height}}}};
    case Kind::fit: return Json{{"fit", Json{{"width", width}, {"height", height}}}};
    }
    return Json{{"none", Json::object()}};
}

// The single key names the mode and its payload holds the sizes, as in
// {"fit":{"width":800,"height":600}}; the modes with one size keep it under "_0".
ResizeMode ResizeMode::decode(const JsonIn& in) {
    const auto [name, payload] = in.oneKeyCase({"none", "maxWidth", "maxHeight", "fit"});
    payload.object();
    if (name == "maxWidth") return maxWidth(payload.get<std::int64_t>("_0"));
    if (name == "maxHeight") return maxHeight(payload.get<std::int64_t>("_0"));
    if (name == "fit") return fit(payload.get<std::int64_t>("width"), payload.get<std::int64_t>("height"));
    return none();
}

std::string_view rawValue(MetadataPolicy policy) {
    return policy == MetadataPolicy::preserve ? "preserve" : "strip";
}

// The match is exact, so "Strip" gives nothing and the caller decides what that means.
std::optional<MetadataPolicy> metadataPolicyFromRawValue(std::string_view raw) {
    if (raw == "preserve") return MetadataPolicy::preserve;
    if (raw == "strip") return MetadataPolicy::strip;
    return std::nullopt;
}

Json ConversionOptions::toJson() const {
    return Json{{"outputFormat", imageFormatToJson(outputFormat)},
                {"quality", quality},
                {"lossless", lossless},
                {"resize", resize.toJson()},
                {"allowUpscaling", allowUpscaling},
                {"metadata", std::string(rawValue(metadata))},
                {"opaqueBackground", opaqueBackground.toJson()},
                {"fileNameSuffix", fileNameSuffix}};
}

ConversionOptions ConversionOptions::decode(const JsonIn& in) {
    ConversionOptions o;
    o.outputFormat = decodeImageFormat(in["outputFormat"]);
    o.quality = in.get<double>("quality");
    o.lossless = in.get<bool>("lossless");
    o.resize = in.get<ResizeMode>("resize");
    o.allowUpscaling = in.get<bool>("allowUpscaling");
    // Kept as a node of its own so that an unknown policy fails on this field, with the string
    // that was read in the message.
    const JsonIn metadata = in["metadata"];
    const auto raw = metadata.as<std::string>();
    const auto policy = metadataPolicyFromRawValue(raw);
    if (!policy) metadata.fail("Cannot initialize MetadataPolicy from invalid String value " + raw);
    o.metadata = *policy;
    o.opaqueBackground = in.get<RGBAColor>("opaqueBackground");
    o.fileNameSuffix = in.get<std::string>("fileNameSuffix");
    return o;
}

double clampedQuality(double quality) {
    // NaN has to be tested by name: every ordered comparison with it is false, so it would
    // otherwise reach the last return unchanged. It counts as full quality, as 1.7 does, while
    // -0.2 becomes 0.
    if (std::isnan(quality) || quality >= 1) return 1;
    if (quality < 0) return 0;
    return quality;
}

} // namespace tavrelo
