#pragma once
// RGBAColor as the colour Qt paints with.

#include "Models/RGBAColor.h"

#include <QColor>

namespace tavrelo {

/// An sRGB colour with the record's red, green, blue and alpha, each limited
/// to 0…1 as an sRGB colour's components are (NaN counts as 0).
QColor toQColor(const RGBAColor& color);

} // namespace tavrelo
