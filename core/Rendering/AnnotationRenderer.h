#pragma once
// Draws an annotation document: flattened with its image into a new bitmap
// (what is exported, copied and recognised), or annotation by annotation into
// a painter the caller owns (the editor's canvas). Both go through the same
// drawing code, so the canvas and the exported file look alike.
//
// Geometry is in image pixels, origin top-left, y downwards, as in the model.
// Colours are sRGB; drawn into an image that carries another colour space,
// they are converted into it. Nothing here keeps state: any thread may call
// anything, several renders may run at once. Text needs a QGuiApplication.

#include "Foundation/Expected.h"
#include "Models/Annotation.h"
#include "Models/AnnotationDocument.h"
#include "Models/Geometry.h"
#include "Rendering/AnnotationFont.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <optional>
#include <string_view>
#include <vector>

namespace tavrelo {

enum class RenderError {
    contextCreationFailed, ///< the bitmap for the result cannot be made (too large, out of memory)
    imageCreationFailed,   ///< the finished bitmap cannot be turned into the result image
};

/// The case name, e.g. "contextCreationFailed".
std::string_view renderErrorName(RenderError error);

namespace AnnotationRenderer {

/// The visible area of `image` (the crop standardized, limited to the image,
/// widened to whole pixels; the whole image without a crop or when nothing of
/// it remains) with every annotation drawn on it, in list order. The result is
/// 8-bit RGBA, premultiplied, in the image's own colour space when it is an
/// RGB one Qt can use, otherwise in sRGB. The document's image size and
/// version play no part. A document with a stroke that is not drawable
/// (isDrawable) fails with contextCreationFailed before anything is made, as
/// does any memory that cannot be had while drawing.
Expected<QImage, RenderError> render(const QImage& image, const AnnotationDocument& document);

/// Draws the image upright at (0, 0) with its pixel size.
void drawImage(const QImage& image, QPainter& painter);
/// Draws the annotations in list order (later ones on top).
void drawAnnotations(const std::vector<Annotation>& annotations, QPainter& painter);
/// Draws one annotation; the painter's state is the same afterwards. A stroke
/// that is not drawable is left out.
void draw(const Annotation& annotation, QPainter& painter);

/// Qt's painter strokes a path by building its outline (round joins as
/// curves, flattened into points) in memory it does not check: its time and
/// memory grow with the outline's length, and an allocation that fails there
/// crashes the process. A stroke is drawable while the length of its path
/// plus the round joins' circumferences (π × stroke width per point) stays
/// within this many pixels: far more than a hand-drawn stroke of the most
/// points a document may hold, a few hundred megabytes at most for the
/// painter. NaN coordinates or widths are not drawable.
inline constexpr double maximumStrokeOutlineLength = 2e8;
double strokeOutlineLength(const std::vector<Point>& points, double lineWidth);
bool isDrawable(const AnnotationShape::Freehand& stroke, const AnnotationStyle& style);

/// The font of text annotations and counter labels at max(1, size) pixels.
AnnotationFont font(double size);
/// The frame a text annotation with this string and font size needs: the
/// widest line and the lines' heights with 0.3 × fontSize of padding on every
/// side, each rounded up to a whole number. Lines are split at "\n", empty
/// ones included.
Size textSize(const QString& string, double fontSize);

// The arithmetic of the drawing, for the editor and for tests.

/// Outlines are at least half a pixel wide.
double strokeWidth(double lineWidth);
/// Opacity limited to 0…1 (NaN draws nothing).
double clampedOpacity(double opacity);

struct ArrowGeometry {
    double headLength = 0;
    double headWidth = 0;
    /// The shaft runs from the arrow's start to here, 0.4 × headLength past
    /// the base of the head, so no gap shows between them.
    Point shaftEnd;
    /// The head: tip (the arrow's end) and the two corners of its base.
    Point tip;
    Point left;
    Point right;
};
/// Nothing for an arrow 0.5 long or shorter (it is not drawn).
std::optional<ArrowGeometry> arrowGeometry(Point start, Point end, double lineWidth);

struct CounterBadge {
    double radius = 0;
    double labelFontSize = 0;
};
CounterBadge counterBadge(double fontSize);

/// Where a redaction box covers: the rectangle standardized and widened to whole pixels.
Rect redactionArea(const Rect& rect);

/// The padding around text: 0.3 × fontSize.
double textPadding(double fontSize);

} // namespace AnnotationRenderer

} // namespace tavrelo
