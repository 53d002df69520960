#pragma once
// A colour as four components, conventionally from 0 to 1 (the renderer makes
// sRGB colours of them); nothing here clamps or validates them.

#include "Foundation/Json.h"

#include <cstddef>
#include <functional>

namespace tavrelo {

struct RGBAColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    // The named colours cannot share the names of the components in C++.
    /// The editor's initial stroke colour.
    static const RGBAColor kRed;
    /// The colour of the redaction boxes the editor makes.
    static const RGBAColor kBlack;
    static const RGBAColor kWhite;

    /// The colour to write on top of this one: black when the relative
    /// luminance 0.2126 r + 0.7152 g + 0.0722 b is above 0.6, otherwise white
    /// (exactly 0.6 gives white). Alpha plays no part.
    RGBAColor contrastingTextColor() const;

    friend bool operator==(const RGBAColor&, const RGBAColor&) = default;

    Json toJson() const;
    static RGBAColor decode(const JsonIn& in);
};

inline constexpr RGBAColor RGBAColor::kRed{0.92, 0.2, 0.2, 1};
inline constexpr RGBAColor RGBAColor::kBlack{0, 0, 0, 1};
inline constexpr RGBAColor RGBAColor::kWhite{1, 1, 1, 1};

std::size_t hashValue(const RGBAColor& color);

} // namespace tavrelo

template <> struct std::hash<tavrelo::RGBAColor> {
    std::size_t operator()(const tavrelo::RGBAColor& c) const noexcept { return tavrelo::hashValue(c); }
};
