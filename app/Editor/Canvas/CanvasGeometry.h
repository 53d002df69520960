#pragma once
// The geometry of the canvas's gestures, in image pixels: the resize handles
// of an annotation, the rectangle two points span, the corner a drag keeps
// fixed, the shape a creation drag gives, each tool's new annotation and the
// clamping of the pointer to the image. Pure functions of values.
//
// `m` is the canvas's magnification: measures that keep their size on screen
// are given in screen pixels and divided by it.

#include "Editor/EditorTool.h"
#include "Models/Annotation.h"
#include "Models/AnnotationShape.h"
#include "Models/AnnotationStyle.h"
#include "Models/Geometry.h"

#include <optional>
#include <vector>

namespace tavrelo::app {

/// Side of a resize handle on screen.
inline constexpr double handleScreenSize = 8;

/// None for a counter or an annotation without bounds; otherwise four squares
/// of side 8/m centred on the corners of the bounds: top-left, top-right,
/// bottom-right, bottom-left.
std::vector<Rect> handleRects(const Annotation& annotation, double m);

/// The rectangle with `a` and `b` as opposite corners, standardized.
Rect spanning(Point a, Point b);

/// The corner of `rect` that stays while a creation drag reaches `p`: on each
/// axis the edge farther from p, the maximum edge on a tie.
Point originOpposite(const Rect& rect, Point p);

/// The corner diagonally opposite handle `index` (0 top-left … 3 bottom-left).
Point resizeFixedCorner(const Rect& bounds, int index);

/// The shape a creation drag gives when the pointer reaches `p`: lines and
/// arrows move their end, boxes span the fixed corner and p; other shapes
/// stay as they are.
AnnotationShape draggedShape(const AnnotationShape& shape, Point p);

/// The style of every redaction box, whatever the style panel says.
AnnotationStyle redactionStyle();

/// What a drawing tool starts with at `p`, with a new identifier; none for
/// tools that draw nothing by dragging.
std::optional<Annotation> newAnnotation(EditorTool tool, Point p, const AnnotationStyle& style);

/// `p` limited to [0, width] × [0, height].
Point clampedTo(Point p, Size imageSize);

} // namespace tavrelo::app
