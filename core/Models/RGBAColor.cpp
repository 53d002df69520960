#include "Models/RGBAColor.h"

#include "Foundation/Hash.h"

namespace tavrelo {

Json RGBAColor::toJson() const {
    return Json{{"red", red}, {"green", green}, {"blue", blue}, {"alpha", alpha}};
}

RGBAColor RGBAColor::decode(const JsonIn& in) {
    return {in.get<double>("red"), in.get<double>("green"), in.get<double>("blue"), in.get<double>("alpha")};
}

RGBAColor RGBAColor::contrastingTextColor() const {
    // The build keeps floating-point contraction off, so the sum is rounded
    // step by step and a grey of 0.6 lands on 0.6 exactly.
    const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    return luminance > 0.6 ? kBlack : kWhite;
}

std::size_t hashValue(const RGBAColor& color) {
    return hashFields(color.red, color.green, color.blue, color.alpha);
}

} // namespace tavrelo
