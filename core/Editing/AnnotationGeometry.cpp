/*
 * Does the geometry behind selecting, moving and resizing annotations, with functions that return
 * new values and leave their arguments alone. Moving and resizing share one path: each builds a
 * point map, mapShape() runs the shape's points through it, and withShape() puts the result under
 * the old id and style. Hit testing chooses its test by shape kind, and annotationAt() applies it
 * from the top of the drawing order down. The remaining functions find the next counter number and
 * the visible part of the image.
 */
#include "Editing/AnnotationGeometry.h"

#include "Foundation/Overloaded.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrelo {

namespace {

using S = AnnotationShape;

/// Below this extent an axis is treated as flat and not scaled.
constexpr double kMinimumScalableExtent = 1e-4;

/// Applies `map` to both corners of the rectangle and returns their bounding box.
template <class Map> Rect mapCorners(const Rect& r, Map&& map) {
    // Two opposite corners are enough because the maps used here only shift and scale each axis; a
    // map that rotated or skewed would need all four.
    return Rect::fromPoints({map(Point{r.minX(), r.minY()}), map(Point{r.maxX(), r.maxY()})});
}

/// The same shape kind with every point passed through `map`; a counter's
/// centre is left to the caller.
template <class Map> S::Kind mapShape(const S::Kind& kind, Map&& map) {
    // There is no catch-all case, so a kind added to the variant stops the build here and in
    // hitTest() until it is handled.
    return std::visit(Overloaded{
                          [&](const S::Arrow& a) -> S::Kind {
                              return S::Arrow{map(a.start), map(a.end)};
                          },
                          [&](const S::Line& l) -> S::Kind {
                              return S::Line{map(l.start), map(l.end)};
                          },
                          [&](const S::Rectangle& r) -> S::Kind { return S::Rectangle{mapCorners(r.rect, map)}; },
                          [&](const S::Ellipse& e) -> S::Kind { return S::Ellipse{mapCorners(e.rect, map)}; },
                          [&](const S::Text& t) -> S::Kind {
                              return S::Text{mapCorners(t.frame, map), t.string};
                          },
                          [&](const S::Freehand& f) -> S::Kind {
                              // The points sit behind a pointer, so the mapped ones go into a new
                              // vector and the source stroke keeps its own.
                              std::vector<Point> points;
                              points.reserve(f.points->size());
                              for (const Point& p : *f.points) points.push_back(map(p));
                              return S::Freehand{std::move(points)};
                          },
                          [&](const S::Counter& c) -> S::Kind {
                              return S::Counter{map(c.center), c.number};
                          },
                          [&](const S::Redaction& r) -> S::Kind { return S::Redaction{mapCorners(r.rect, map)}; },
                      },
                      kind);
}

Annotation withShape(const Annotation& annotation, S::Kind kind) {
    return Annotation{annotation.id(), AnnotationShape(std::move(kind)), annotation.style};
}

bool hitsRectangle(const Rect& rect, bool filled, Point p, double reach) {
    const Rect r = rect.standardized();
    // A negative inset grows the rectangle. For a 100 x 50 rectangle at the origin and a reach of
    // 5, the point (3, 20) is inside the grown box and outside the inner one from (5, 5) to (95,
    // 45), so it hits the outline; (50, 25) is inside both and hits only when filled.
    if (!r.insetBy(-reach).contains(p)) return false;
    if (filled) return true;
    // A band of reach on either side of the outline. A rectangle no more than
    // 2 x reach wide or high has no inner part: the inset is null.
    return !r.insetBy(reach).contains(p);
}

bool hitsEllipse(const Rect& rect, bool filled, Point p, double reach) {
    const Rect r = rect.standardized();
    // A flat ellipse has no radius to divide by below, so it reports no hit. The negated form also
    // rejects NaN, which a test for <= 0 would let through.
    if (!(r.width > 0) || !(r.height > 0)) return false;
    const double nx = (p.x - r.midX()) / (r.width * 0.5);
    const double ny = (p.y - r.midY()) / (r.height * 0.5);
    const double d = std::sqrt(nx * nx + ny * ny); // 1 on the ellipse, 0 at its centre
    // d is measured in radii, so the reach in pixels is divided by the shorter half-axis, taken as
    // at least 1 to keep tiny ellipses from getting a huge band. For 200 x 100 and a reach of 5
    // the band is 5 / 50 = 0.1, which is 5 pixels along the short axis and 10 along the long one.
    const double band = reach / std::max(1.0, std::min(r.width, r.height) * 0.5);
    return filled ? d <= 1 + band : std::fabs(d - 1) <= band;
}

bool hitsStroke(const std::vector<Point>& points, Point p, double reach) {
    if (points.empty()) return false;
    // A single point forms no segment and the loop below would not run, so it is tested as a dot.
    if (points.size() == 1) return distance(p, points.front()) <= reach;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        if (distanceToSegment(p, points[i], points[i + 1]) <= reach) return true;
    }
    return false;
}

} // namespace

Annotation translated(const Annotation& annotation, double dx, double dy) {
    return withShape(annotation, mapShape(annotation.shape.kind, [&](Point p) { return Point{p.x + dx, p.y + dy}; }));
}

Annotation resized(const Annotation& annotation, const Rect& rect) {
    const Rect old = annotation.bounds();
    if (old.isNull()) return annotation;
    const Rect target = rect.standardized();
    // A near-zero extent would make the factor explode, so a flat axis gets 1. Old bounds (10, 5,
    // 20, 0) fitted into (0, 0, 40, 20) give sx = 40 / 20 = 2 and sy = 1: the point (30, 5) moves
    // to (40, 0).
    const double sx = old.width > kMinimumScalableExtent ? target.width / old.width : 1;
    const double sy = old.height > kMinimumScalableExtent ? target.height / old.height : 1;
    const auto map = [&](Point p) {
        return Point{target.minX() + (p.x - old.minX()) * sx, target.minY() + (p.y - old.minY()) * sy};
    };
    if (const auto* counter = annotation.shape.as<S::Counter>()) {
        // A counter's size follows its font size: resizing only moves it.
        return withShape(annotation, S::Counter{Point{target.midX(), target.midY()}, counter->number});
    }
    return withShape(annotation, mapShape(annotation.shape.kind, map));
}

bool hitTest(const Annotation& annotation, Point point, double tolerance) {
    // Only half the width counts, as a stroke lies centred on its path: width 4 and tolerance 6
    // give a reach of 8.
    const double reach = annotation.style.lineWidth * 0.5 + tolerance;
    const bool filled = annotation.style.fillColor.has_value();
    const auto insideBounds = [&] { return annotation.bounds().insetBy(-tolerance).contains(point); };
    return std::visit(Overloaded{
                          [&](const S::Arrow& a) { return distanceToSegment(point, a.start, a.end) <= reach; },
                          [&](const S::Line& l) { return distanceToSegment(point, l.start, l.end) <= reach; },
                          [&](const S::Rectangle& r) { return hitsRectangle(r.rect, filled, point, reach); },
                          [&](const S::Ellipse& e) { return hitsEllipse(e.rect, filled, point, reach); },
                          [&](const S::Freehand& f) { return hitsStroke(*f.points, point, reach); },
                          [&](const S::Text&) { return insideBounds(); },
                          [&](const S::Counter&) { return insideBounds(); },
                          [&](const S::Redaction&) { return insideBounds(); },
                      },
                      annotation.shape.kind);
}

std::int64_t nextCounterNumber(const AnnotationDocument& document) {
    // Starts empty and not at 0, so that negative numbers count: -5 and -3 give -2, not 1.
    std::optional<std::int64_t> highest;
    for (const Annotation& a : *document.annotations) {
        if (const auto* counter = a.shape.as<S::Counter>())
            highest = highest ? std::max(*highest, counter->number) : counter->number;
    }
    if (!highest) return 1;
    // Adding 1 to this value would be signed overflow, which is undefined.
    if (*highest == std::numeric_limits<std::int64_t>::max()) return *highest;
    return *highest + 1;
}

std::optional<Annotation> annotationAt(const AnnotationDocument& document, Point point, double tolerance) {
    const auto& list = *document.annotations;
    // Walks backwards because later annotations lie on top, so the first hit is the topmost.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (hitTest(*it, point, tolerance)) return *it;
    }
    return std::nullopt;
}

Rect visibleRect(const AnnotationDocument& document) {
    return visibleRect(document.imagePixelSize, document.crop);
}

Rect visibleRect(Size imagePixelSize, const std::optional<Rect>& crop) {
    const Rect image(0, 0, imagePixelSize.width, imagePixelSize.height);
    if (!crop) return image;
    // The crop is cut to the image before it is widened, so rounding outwards cannot pass the edge
    // of an image of whole pixels. In a 100 x 80 image the crop (90.5, 10.2, 20, 5) is cut to
    // (90.5, 10.2, 9.5, 5) and widened to (90, 10, 10, 6).
    const Rect r = crop->standardized().intersection(image).integral();
    return r.isEmpty() ? image : r;
}

} // namespace tavrelo
