/*
 * Turns magnifications and sizes into zoom values; zoomedIn and zoomedOut each bound only the side
 * they move towards, so they expect a value already in range.
 */
#include "Editor/Canvas/ZoomMath.h"

#include <algorithm>
#include <cmath>

namespace tavrelo::app::ZoomMath {

double clamped(double m) {
    // std::clamp would let NaN through, hence the test first.
    return std::isfinite(m) ? std::clamp(m, minimum, maximum) : 1.0;
}

double zoomedIn(double m) {
    return std::min(m * step, maximum);
}

double zoomedOut(double m) {
    return std::max(m / step, minimum);
}

std::optional<double> fitScale(double areaWidth, double areaHeight, double imageWidth, double imageHeight) {
    if (!(areaWidth > 230) || !(areaHeight > 210)) return std::nullopt;
    if (!(imageWidth > 0) || !(imageHeight > 0)) return std::nullopt;
    // A 1620 × 630 image in a 1000 × 800 area gives min(1, 1, 0.5) = 0.5.
    const double scale = std::min({1.0, (areaHeight - 170) / imageHeight, (areaWidth - 190) / imageWidth});
    return scale > minimum ? scale : minimum;
}

double centringOffset(double viewport, double content, double devicePixelRatio) {
    if (content >= viewport) return 0;
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // A gap of 51 starts at 25.5 at ratio 2, but at 26 at ratio 1.
    return std::round((viewport - content) / 2 * ratio) / ratio;
}

double wheelFactor(int angleDelta) {
    return std::pow(step, angleDelta / 120.0);
}

long long percent(double m) {
    return std::llround(m * 100);
}

} // namespace tavrelo::app::ZoomMath
