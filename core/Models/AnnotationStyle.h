#pragma once
// How one annotation is drawn: outline colour, optional fill, line width,
// opacity and font size (which also sets the size of counters).

#include "Models/RGBAColor.h"

#include <cstddef>
#include <functional>
#include <optional>

namespace tavrelo {

struct AnnotationStyle {
    /// Outlines, lines, arrows, text and counter badges.
    RGBAColor strokeColor;
    /// Fill of rectangles and ellipses, background of text boxes, colour of
    /// redaction boxes; absent means not filled.
    std::optional<RGBAColor> fillColor;
    /// Stroke width in image pixels.
    double lineWidth = 0;
    /// Opacity of the whole annotation.
    double opacity = 0;
    /// Text size in image pixels; also the size of counters.
    double fontSize = 0;

    /// Red outline, no fill, line width 4, opaque, font size 24. (`default`
    /// is a C++ keyword.)
    static const AnnotationStyle kDefault;

    friend bool operator==(const AnnotationStyle&, const AnnotationStyle&) = default;

    Json toJson() const;
    static AnnotationStyle decode(const JsonIn& in);
};

inline constexpr AnnotationStyle AnnotationStyle::kDefault{RGBAColor::kRed, std::nullopt, 4, 1, 24};

std::size_t hashValue(const AnnotationStyle& style);

} // namespace tavrelo

template <> struct std::hash<tavrelo::AnnotationStyle> {
    std::size_t operator()(const tavrelo::AnnotationStyle& s) const noexcept { return tavrelo::hashValue(s); }
};
