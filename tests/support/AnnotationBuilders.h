/*
 * Inline helpers that turn plain values into shapes, wrap a shape with an id and a style, and
 * gather annotations into a document. A test usually nests them: a shape builder inside
 * annotation(), and the results inside documentWith().
 */
#pragma once
// Short ways to make annotations and documents in tests, and an exact view of
// a rectangle's fields (rectangles compare by area, which hides how they are held).

#include "Models/AnnotationDocument.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrelo::test {

// Gives x, y, width, height in that order and as stored, so a negative width stays negative.
inline std::array<double, 4> fieldsOf(const Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// Starts from kDefault but always overwrites all three fields: leaving out fill removes any
// default fill, and leaving out fontSize sets 24.
inline AnnotationStyle styleWith(double lineWidth, std::optional<RGBAColor> fill = std::nullopt, double fontSize = 24) {
    AnnotationStyle s = AnnotationStyle::kDefault;
    s.lineWidth = lineWidth;
    s.fillColor = fill;
    s.fontSize = fontSize;
    return s;
}

// Each call draws a new random id, so compare shapes rather than ids between two calls.
inline Annotation annotation(AnnotationShape shape, AnnotationStyle style = AnnotationStyle::kDefault) {
    return Annotation{Uuid::random(), std::move(shape), style};
}

inline AnnotationShape arrow(Point a, Point b) {
    return AnnotationShape::Arrow{a, b};
}
inline AnnotationShape line(Point a, Point b) {
    return AnnotationShape::Line{a, b};
}
inline AnnotationShape rectangle(Rect r) {
    return AnnotationShape::Rectangle{r};
}
inline AnnotationShape ellipse(Rect r) {
    return AnnotationShape::Ellipse{r};
}
inline AnnotationShape redaction(Rect r) {
    return AnnotationShape::Redaction{r};
}
inline AnnotationShape textBox(Rect frame, Text string) {
    return AnnotationShape::Text{frame, std::move(string)};
}
inline AnnotationShape freehand(std::vector<Point> points) {
    return AnnotationShape::Freehand{std::move(points)};
}
inline AnnotationShape counter(Point center, std::int64_t number) {
    return AnnotationShape::Counter{center, number};
}

inline AnnotationDocument documentWith(std::vector<Annotation> annotations, Size size = {800, 600}) {
    return AnnotationDocument(size, std::nullopt, std::move(annotations));
}

} // namespace tavrelo::test
