#include "Models/RGBAColor.h"

#include "Foundation/Hash.h"

namespace tavrelo {

Json RGBAColor::toJson() const {
    return Json{{"red", red}, {"green", green}, {"blue", blue}, {"alpha", alpha}};
}

RGBAColor RGBAColor::decode(const JsonIn& in) {
    return {in.get<double>("red"), in.get<double>("green"), in.get<double>("blue"), in.get<double>("alpha")};
}

std::size_t hashValue(const RGBAColor& color) {
    return hashFields(color.red, color.green, color.blue, color.alpha);
}

} // namespace tavrelo
