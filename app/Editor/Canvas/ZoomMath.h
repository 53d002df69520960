#pragma once
// The canvas's zoom arithmetic: the limits and the step of zooming, the fit
// of an image into the editor's content area, the offset that centres an
// image smaller than the viewport, and the factor of a Ctrl + wheel turn.
// Pure functions; sizes in logical (screen) pixels unless said otherwise.

#include <optional>

namespace tavrelo::app::ZoomMath {

inline constexpr double minimum = 0.05;
inline constexpr double maximum = 8.0;
inline constexpr double step = 1.25;

double clamped(double m);
double zoomedIn(double m);
double zoomedOut(double m);

/// The scale that fits an image of w × h pixels into an area of W × H: never
/// above 1, leaving 190 of the width and 170 of the height free, floored at
/// the minimum. None while the area is too small to judge (W ≤ 230 or
/// H ≤ 210) or the image has no size.
std::optional<double> fitScale(double areaWidth, double areaHeight, double imageWidth, double imageHeight);

/// Where content of `content` pixels starts in a viewport of `viewport`:
/// (viewport − content) / 2 rounded to whole device pixels, or 0 when the
/// content does not fit.
double centringOffset(double viewport, double content, double devicePixelRatio);

/// The magnification factor of a wheel turn: × 1.25 per 120 units of angle
/// delta, proportionally for finer wheels.
double wheelFactor(int angleDelta);

/// The percentage the editor reports for a magnification.
long long percent(double m);

} // namespace tavrelo::app::ZoomMath
