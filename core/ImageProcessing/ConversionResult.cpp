/*
 * Maps each conversion warning to a fixed text and back; the match is exact and case-sensitive,
 * and text that is neither of the two gives nothing.
 */
#include "ImageProcessing/ConversionResult.h"

namespace tavrelo {

std::string_view rawValue(ConversionWarning warning) {
    return warning == ConversionWarning::metadataNotPreserved ? "metadataNotPreserved" : "colorProfileConvertedToSRGB";
}

std::optional<ConversionWarning> conversionWarningFromRawValue(std::string_view raw) {
    if (raw == "metadataNotPreserved") return ConversionWarning::metadataNotPreserved;
    if (raw == "colorProfileConvertedToSRGB") return ConversionWarning::colorProfileConvertedToSRGB;
    return std::nullopt;
}

} // namespace tavrelo
