/*
 * Works out the corners, boxes and starting shapes that presses and drags on the canvas need. A
 * creation drag begins with the zero-size shape from newAnnotation, and draggedShape then gives
 * the next shape from the previous one and the pointer, by way of originOpposite and spanning. A
 * resize takes the handle's index from handleRects and passes it to resizeFixedCorner, so both
 * must number the corners in the same order. Nothing is stored between calls.
 */
#include "Editor/Canvas/CanvasGeometry.h"

#include "Foundation/Uuid.h"

#include <algorithm>
#include <cmath>

namespace tavrelo::app {

std::vector<Rect> handleRects(const Annotation& annotation, double m) {
    if (annotation.shape.is<AnnotationShape::Counter>()) return {};
    const Rect b = annotation.bounds();
    if (b.isNull()) return {};
    // Dividing by m keeps the size on screen constant: at m = 2 the side is 4 image pixels, and a
    // corner at x = 10 gets a square from 8 to 12. m must not be zero.
    const double s = handleScreenSize / m;
    const Point corners[] = {{b.minX(), b.minY()}, {b.maxX(), b.minY()}, {b.maxX(), b.maxY()}, {b.minX(), b.maxY()}};
    std::vector<Rect> rects;
    rects.reserve(4);
    for (const Point& c : corners) rects.emplace_back(c.x - s / 2, c.y - s / 2, s, s);
    return rects;
}

Rect spanning(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

Point originOpposite(const Rect& rect, Point p) {
    // The start of the drag isn't passed in; the farther edge stands for it. With edges at 10 and
    // 30 and p.x = 34 the distances are 24 and 4, so 10 stays and the box becomes 10 to 34.
    const double x = std::abs(rect.minX() - p.x) > std::abs(rect.maxX() - p.x) ? rect.minX() : rect.maxX();
    const double y = std::abs(rect.minY() - p.y) > std::abs(rect.maxY() - p.y) ? rect.minY() : rect.maxY();
    return {x, y};
}

Point resizeFixedCorner(const Rect& b, int index) {
    switch (index) {
    case 0: return {b.maxX(), b.maxY()};
    case 1: return {b.minX(), b.maxY()};
    case 2: return {b.minX(), b.minY()};
    default: return {b.maxX(), b.minY()};
    }
}

AnnotationShape draggedShape(const AnnotationShape& shape, Point p) {
    return std::visit(
        [&](const auto& s) -> AnnotationShape {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, AnnotationShape::Arrow> || std::is_same_v<S, AnnotationShape::Line>) {
                return S{s.start, p};
            } else if constexpr (std::is_same_v<S, AnnotationShape::Rectangle> ||
                                 std::is_same_v<S, AnnotationShape::Ellipse> ||
                                 std::is_same_v<S, AnnotationShape::Redaction>) {
                return S{spanning(originOpposite(s.rect, p), p)};
            } else {
                return s;
            }
        },
        shape.kind);
}

AnnotationStyle redactionStyle() {
    return {RGBAColor::kBlack, RGBAColor::kBlack, 0, 1, 24};
}

std::optional<Annotation> newAnnotation(EditorTool tool, Point p, const AnnotationStyle& style) {
    // A box starts with no extent, so both edges tie in originOpposite and the press point becomes
    // the fixed corner of the first move.
    const Rect empty(p.x, p.y, 0, 0);
    switch (tool) {
    case EditorTool::arrow: return Annotation(Uuid::random(), AnnotationShape::Arrow{p, p}, style);
    case EditorTool::rectangle: return Annotation(Uuid::random(), AnnotationShape::Rectangle{empty}, style);
    case EditorTool::ellipse: return Annotation(Uuid::random(), AnnotationShape::Ellipse{empty}, style);
    case EditorTool::line: return Annotation(Uuid::random(), AnnotationShape::Line{p, p}, style);
    case EditorTool::freehand:
        return Annotation(Uuid::random(), AnnotationShape::Freehand{std::vector<Point>{p}}, style);
    case EditorTool::redact: return Annotation(Uuid::random(), AnnotationShape::Redaction{empty}, redactionStyle());
    default: return std::nullopt;
    }
}

Point clampedTo(Point p, Size imageSize) {
    // The inner max keeps the upper limit from falling below 0, since std::clamp is undefined when
    // its limits are reversed; a negative size therefore gives 0.
    return {std::clamp(p.x, 0.0, std::max(0.0, imageSize.width)),
            std::clamp(p.y, 0.0, std::max(0.0, imageSize.height))};
}

} // namespace tavrelo::app
