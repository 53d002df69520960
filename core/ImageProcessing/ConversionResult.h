#pragma once
// What a successful conversion produced, with the warnings it raised.

#include "Models/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrelo {

enum class ConversionWarning { metadataNotPreserved, colorProfileConvertedToSRGB };

std::string_view rawValue(ConversionWarning warning);
std::optional<ConversionWarning> conversionWarningFromRawValue(std::string_view raw);

struct ConversionResult {
    std::string input;               ///< the source file's path
    std::string output;              ///< the file actually written (the writer may have numbered the name)
    std::int64_t inputByteCount = 0; ///< 0 when the file system does not report it
    std::int64_t outputByteCount = 0;
    Size outputPixelSize;
    std::vector<ConversionWarning> warnings; ///< in the order they arose

    friend bool operator==(const ConversionResult&, const ConversionResult&) = default;
};

} // namespace tavrelo
