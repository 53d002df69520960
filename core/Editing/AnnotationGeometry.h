#pragma once
// What the canvas asks of the annotation model: moving and resizing an
// annotation, whether the pointer touches it, the topmost annotation under the
// pointer, the number of a new counter and the part of the image a document
// shows. Pure functions of values; an annotation's id and style never change.
//
// Coordinates and tolerances are in image pixels; the canvas passes a
// tolerance of 6 screen points divided by its magnification.

#include "Models/Annotation.h"
#include "Models/AnnotationDocument.h"
#include "Models/Geometry.h"

#include <cstdint>
#include <optional>

namespace tavrelo {

/// The annotation moved by (dx, dy). Rectangles and text frames come back
/// standardized.
Annotation translated(const Annotation& annotation, double dx, double dy);

/// The annotation fitted into `rect` (taken standardized), scaled from its
/// bounds on each axis. An axis whose extent is 1e-4 or less keeps it and only
/// moves; a counter moves to the middle of the target and keeps its size; a
/// stroke without points comes back unchanged. No minimum size is enforced.
Annotation resized(const Annotation& annotation, const Rect& rect);

/// Whether `point` touches the annotation. Stroked shapes reach half the line
/// width plus the tolerance around their outline; text, counters and
/// redactions are hit anywhere in their bounds grown by the tolerance alone.
bool hitTest(const Annotation& annotation, Point point, double tolerance);

/// One more than the largest counter number, 1 without counters. Gaps are not
/// filled. The largest 64-bit number has no successor: it is returned as is.
std::int64_t nextCounterNumber(const AnnotationDocument& document);

/// The topmost annotation that `point` touches (the last in drawing order), or none.
std::optional<Annotation> annotationAt(const AnnotationDocument& document, Point point, double tolerance);

/// The whole image without a crop; otherwise the crop standardized, limited to
/// the image and widened to whole pixels, or the whole image again when
/// nothing of the crop remains.
Rect visibleRect(const AnnotationDocument& document);
/// The same rule for an image of the given pixel size (the renderer goes by
/// the pixels it is handed, not by the size the document recorded).
Rect visibleRect(Size imagePixelSize, const std::optional<Rect>& crop);

} // namespace tavrelo
