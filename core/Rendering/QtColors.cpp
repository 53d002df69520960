/*
 * Limits each colour component to 0…1 and narrows it to float before building the Qt colour.
 */
#include "Rendering/QtColors.h"

namespace tavrelo {

namespace {

float unit(double v) {
    return v > 0 ? (v < 1 ? static_cast<float>(v) : 1.0f) : 0.0f;
}

} // namespace

QColor toQColor(const RGBAColor& color) {
    return QColor::fromRgbF(unit(color.red), unit(color.green), unit(color.blue), unit(color.alpha));
}

} // namespace tavrelo
