/*
 * Converts annotation styles to and from JSON and hashes them over the same five fields that
 * equality compares.
 */
#include "Models/AnnotationStyle.h"

#include "Foundation/Hash.h"

namespace tavrelo {

Json AnnotationStyle::toJson() const {
    Json out{
        {"strokeColor", strokeColor.toJson()}, {"lineWidth", lineWidth}, {"opacity", opacity}, {"fontSize", fontSize}};
    if (fillColor) out["fillColor"] = fillColor->toJson();
    return out;
}

AnnotationStyle AnnotationStyle::decode(const JsonIn& in) {
    // The values fill the struct in declaration order. The last three are all doubles, so swapping
    // two would still compile.
    return {in.get<RGBAColor>("strokeColor"), in.getOptional<RGBAColor>("fillColor"), in.get<double>("lineWidth"),
            in.get<double>("opacity"), in.get<double>("fontSize")};
}

std::size_t hashValue(const AnnotationStyle& style) {
    return hashFields(style.strokeColor, style.fillColor, style.lineWidth, style.opacity, style.fontSize);
}

} // namespace tavrelo
