#pragma once
// What an embedded colour profile says, as far as conversion cares: whether
// the pixels already are sRGB (or plain grey with gamma 2.2), so that no
// colour conversion, and no warning about one, is needed.

#include <string_view>

namespace tavrelo {

enum class ColorProfileKind {
    sRGB,        ///< an RGB profile with sRGB's primaries and tone curve
    grayGamma22, ///< a grey profile with a gamma 2.2 tone curve
    other,       ///< any other profile (Display P3, Adobe RGB, CMYK, ...)
    unreadable,  ///< not a profile lcms2 can open
};

/// Compares the profile's colorant and tone-curve tags with sRGB's (or with
/// gamma 2.2 for grey) within a small tolerance, so that the many slightly
/// different sRGB profiles in circulation all count as sRGB.
ColorProfileKind classifyColorProfile(std::string_view iccBytes);

} // namespace tavrelo
