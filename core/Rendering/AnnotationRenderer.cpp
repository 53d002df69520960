/*
 * Paints a document's annotations over a screenshot and returns the visible area as a new image.
 * Rendering first refuses documents holding an oversized freehand stroke, then allocates a bitmap
 * of the cropped size, paints the image and the annotations on it in list order, and converts the
 * pixel format last. The drawing functions also work on a caller's own painter, where one unit is
 * one image pixel. The measuring helpers further down are the same ones the drawing code uses, so
 * sizes computed through them match what is painted.
 */
#include "Rendering/AnnotationRenderer.h"

#include "Editing/AnnotationGeometry.h"
#include "Foundation/Overloaded.h"
#include "Rendering/QtColors.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QPainterPath>
#include <QPen>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

namespace tavrelo {

// The views point to string literals, so they stay valid for the whole run and can be copied or
// kept freely. The switch has no default branch, which lets the compiler warn when an error is
// added without a name; the last return serves values outside the enumeration.
std::string_view renderErrorName(RenderError error) {
    switch (error) {
    case RenderError::contextCreationFailed: return "contextCreationFailed";
    case RenderError::imageCreationFailed: return "imageCreationFailed";
    }
    return "unknown";
}

namespace AnnotationRenderer {

namespace {

using Shape = AnnotationShape;

QPointF toQPointF(Point p) {
    return {p.x, p.y};
}

QRectF toQRectF(const Rect& r) {
    const Rect s = r.standardized();
    return {s.x, s.y, s.width, s.height};
}

/// The image's own colour space when it is one Qt can use and the pixels have
/// colour; grey, alpha-only and untagged images (or ones whose profile Qt
/// cannot read) come out in sRGB.
QColorSpace outputColorSpace(const QImage& image) {
    const QPixelFormat::ColorModel model = image.pixelFormat().colorModel();
    const bool hasColour = model != QPixelFormat::Grayscale && model != QPixelFormat::Alpha;
    if (hasColour && image.colorSpace().isValid()) return image.colorSpace();
    return QColorSpace::SRgb;
}

/// The model's sRGB colours as the painter's target wants them: converted
/// when it is an image in another colour space, unchanged otherwise.
class TargetColors {
public:
    // Only an image carries a colour space to convert to, and the device type is checked before
    // the cast because the cast itself checks nothing. For any other device the transform stays
    // empty and colours pass through as they are.
    explicit TargetColors(const QPainter& painter) {
        const QPaintDevice* device = painter.device();
        if (!device || device->devType() != QInternal::Image) return;
        const QColorSpace target = static_cast<const QImage*>(device)->colorSpace();
        const QColorSpace sRGB(QColorSpace::SRgb);
        if (target.isValid() && target != sRGB) toTarget_ = sRGB.transformationToColorSpace(target);
    }

    QColor operator()(const RGBAColor& color) const {
        const QColor c = toQColor(color);
        return toTarget_ ? toTarget_->map(c) : c;
    }

private:
    std::optional<QColorTransform> toTarget_;
};

QPainterPath segment(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath rectanglePath(const Rect& r) {
    QPainterPath path;
    path.addRect(toQRectF(r));
    return path;
}

QPainterPath ellipsePath(const QRectF& r) {
    QPainterPath path;
    path.addEllipse(r);
    return path;
}

void drawRedaction(const Rect& rect, const AnnotationStyle& style, const TargetColors& colors, QPainter& painter) {
    // The box replaces what lies under it, alpha included, on whole pixels:
    // no opacity, no antialiased edge through which the original could show.
    const RGBAColor fill = style.fillColor
                               ? RGBAColor{style.fillColor->red, style.fillColor->green, style.fillColor->blue, 1}
                               : RGBAColor::kBlack;
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(toQRectF(redactionArea(rect)), colors(fill));
}

// Line i sits i line heights below the first baseline, which is one padding plus the ascent below
// the top of the frame. Empty lines draw nothing but still count in i, so a blank line leaves its
// gap. Nothing wraps or clips here: a long line or a small frame lets the text run past the frame.
void drawText(const Shape::Text& text, const AnnotationStyle& style, const QColor& color, QPainter& painter) {
    const Rect frame = text.frame.standardized();
    const AnnotationFont f(style.fontSize);
    const double padding = textPadding(style.fontSize);
    const QStringList lines = text.string.toQString().split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QPointF baseline(frame.minX() + padding,
                               frame.minY() + padding + f.ascent() + static_cast<double>(i) * f.lineHeight());
        painter.fillPath(f.outline(lines[i], baseline), color);
    }
}

void drawCounter(const Shape::Counter& counter, const AnnotationStyle& style, const TargetColors& colors,
                 QPainter& painter) {
    const CounterBadge badge = counterBadge(style.fontSize);
    const QPointF center = toQPointF(counter.center);
    painter.fillPath(
        ellipsePath(QRectF(center.x() - badge.radius, center.y() - badge.radius, 2 * badge.radius, 2 * badge.radius)),
        colors(style.strokeColor));
    const AnnotationFont f = font(badge.labelFontSize);
    const QString label = QString::number(counter.number);
    // Centres the label by its advance width and by its ascent-to-descent box, not by the ink of
    // the digits, so all numbers share one baseline height. With ascent 20 and descent 5 the
    // baseline lies 7.5 below the centre, and the box reaches 12.5 above and 12.5 below it.
    const QPointF baseline(center.x() - f.width(label) / 2, center.y() + (f.ascent() - f.descent()) / 2);
    painter.fillPath(f.outline(label, baseline), colors(style.strokeColor.contrastingTextColor()));
}

void drawArrow(const Shape::Arrow& arrow, const AnnotationStyle& style, const QPen& pen, const QColor& color,
               QPainter& painter) {
    const std::optional<ArrowGeometry> g = arrowGeometry(arrow.start, arrow.end, style.lineWidth);
    if (!g) return;
    painter.strokePath(segment(toQPointF(arrow.start), toQPointF(g->shaftEnd)), pen);
    QPainterPath head(toQPointF(g->tip));
    head.lineTo(toQPointF(g->left));
    head.lineTo(toQPointF(g->right));
    head.closeSubpath();
    head.setFillRule(Qt::WindingFill);
    painter.fillPath(head, color);
}

void drawFreehand(const Shape::Freehand& stroke, const AnnotationStyle& style, const QPen& pen, const QColor& color,
                  QPainter& painter) {
    const std::vector<Point>& points = *stroke.points;
    // The length test runs before the array is allocated. Each point adds at least 0.5 times pi,
    // about 1.57, to that length, so the limit bounds the number of points as well as the distance
    // they cover.
    if (points.empty() || !isDrawable(stroke, style)) return;
    if (points.size() == 1) {
        // A tap: a dot as wide as the line itself, without the half-pixel floor.
        const double d = style.lineWidth;
        const QPointF c = toQPointF(points.front());
        painter.fillPath(ellipsePath(QRectF(c.x() - d / 2, c.y() - d / 2, d, d)), color);
        return;
    }
    // A polyline over points held here rather than a QPainterPath: Qt grows
    // a path without checking its allocations, and this one is checked.
    const std::unique_ptr<QPointF[]> polyline(new (std::nothrow) QPointF[points.size()]);
    if (!polyline) throw std::bad_alloc();
    std::transform(points.begin(), points.end(), polyline.get(), toQPointF);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(polyline.get(), static_cast<int>(points.size()));
}

} // namespace

namespace {

// Checked before the bitmap is allocated, with the same test drawFreehand uses. Drawing onto a
// painter leaves an oversized stroke out without a word; a render must fail instead, so that no
// exported image lacks an annotation the document has.
bool everyAnnotationDrawable(const std::vector<Annotation>& annotations) {
    return std::all_of(annotations.begin(), annotations.end(), [](const Annotation& a) {
        const auto* stroke = a.shape.as<Shape::Freehand>();
        return !stroke || isDrawable(*stroke, a.style);
    });
}

Expected<QImage, RenderError> renderedImage(const QImage& image, const AnnotationDocument& document) {
    if (!everyAnnotationDrawable(*document.annotations)) return unexpected(RenderError::contextCreationFailed);
    const Rect area =
        visibleRect(Size{static_cast<double>(image.width()), static_cast<double>(image.height())}, document.crop);
    // Qt gives a null image, not an exception, when the pixels cannot be had.
    // Painting is done in Qt's native premultiplied layout and turned into
    // RGBA order once at the end, in place.
    QImage bitmap(static_cast<int>(area.width), static_cast<int>(area.height), QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return unexpected(RenderError::contextCreationFailed);
    // Must come before any drawing: TargetColors reads the space back from the paint device to
    // convert the annotation colours.
    bitmap.setColorSpace(outputColorSpace(image));
    bitmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the bitmap is converted, since an image must not
        // change its format while a painter is active on it.
        QPainter painter(&bitmap);
        if (!painter.isActive()) return unexpected(RenderError::contextCreationFailed);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The area's edges are whole pixels: image coordinates map onto the
        // bitmap's pixel grid, and whatever lies outside the area is cut.
        painter.translate(-area.x, -area.y);
        // The screenshot goes first and the annotations follow in list order, so a redaction
        // covers the image and the annotations before it, while later annotations appear on top of
        // it.
        drawImage(image, painter);
        drawAnnotations(*document.annotations, painter);
    }
    bitmap.convertTo(QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull() || bitmap.format() != QImage::Format_RGBA8888_Premultiplied)
        return unexpected(RenderError::imageCreationFailed);
    return bitmap;
}

} // namespace

// Exceptions end here as an error value, including the bad_alloc thrown by drawFreehand. The
// bitmap is local to renderedImage, so a half-painted one is never returned.
Expected<QImage, RenderError> render(const QImage& image, const AnnotationDocument& document) {
    try {
        return renderedImage(image, document);
    } catch (const std::exception&) {
        // Memory for a path or the painter's work that could not be had.
        return unexpected(RenderError::contextCreationFailed);
    }
}

void drawImage(const QImage& image, QPainter& painter) {
    // The explicit target rectangle keeps one image pixel per painter unit. Drawing at a point
    // instead would scale the image down by its device pixel ratio.
    painter.drawImage(QRectF(0, 0, image.width(), image.height()), image);
}

void drawAnnotations(const std::vector<Annotation>& annotations, QPainter& painter) {
    for (const Annotation& annotation : annotations) draw(annotation, painter);
}

// Saves the painter's state and restores it on both normal exits, because opacity, composition
// mode, pen and hints set for one annotation would otherwise reach the next. Redactions branch off
// before the opacity is applied, as they must stay opaque.
void draw(const Annotation& annotation, QPainter& painter) {
    const AnnotationStyle& style = annotation.style;
    const TargetColors colors(painter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto* redaction = annotation.shape.as<Shape::Redaction>()) {
        drawRedaction(redaction->rect, style, colors, painter);
        painter.restore();
        return;
    }
    painter.setOpacity(clampedOpacity(style.opacity));
    const QColor stroke = colors(style.strokeColor);
    const QPen pen(stroke, strokeWidth(style.lineWidth), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const std::optional<QColor> fill = style.fillColor ? std::optional<QColor>(colors(*style.fillColor)) : std::nullopt;
    // Fills are painted before outlines, so the inner half of an outline lies over the fill; with
    // an opacity below 1 the fill shows through it. The empty Redaction case is there because
    // std::visit needs a handler for every alternative, although redactions have already returned
    // above.
    std::visit(
        Overloaded{
            [&](const Shape::Line& l) { painter.strokePath(segment(toQPointF(l.start), toQPointF(l.end)), pen); },
            [&](const Shape::Rectangle& r) {
                const QPainterPath path = rectanglePath(r.rect);
                if (fill) painter.fillPath(path, *fill);
                painter.strokePath(path, pen);
            },
            [&](const Shape::Ellipse& e) {
                const QPainterPath path = ellipsePath(toQRectF(e.rect));
                if (fill) painter.fillPath(path, *fill);
                painter.strokePath(path, pen);
            },
            [&](const Shape::Text& t) {
                if (fill) painter.fillPath(rectanglePath(t.frame), *fill);
                drawText(t, style, stroke, painter);
            },
            [&](const Shape::Freehand& f) { drawFreehand(f, style, pen, stroke, painter); },
            [&](const Shape::Counter& c) { drawCounter(c, style, colors, painter); },
            [&](const Shape::Arrow& a) { drawArrow(a, style, pen, stroke, painter); },
            [&](const Shape::Redaction&) {},
        },
        annotation.shape.kind);
    painter.restore();
}

AnnotationFont font(double size) {
    return AnnotationFont(size);
}

// Splitting keeps empty parts, so an empty string measures as one line and a trailing newline adds
// another. Padding counts on both sides: at font size 20 it is 6, which adds 12 to the width and
// to the height before rounding up.
Size textSize(const QString& string, double fontSize) {
    const AnnotationFont f(fontSize);
    const QStringList lines = string.split(u'\n');
    double widest = 0;
    for (const QString& line : lines) widest = std::max(widest, f.width(line));
    const double padding = textPadding(fontSize);
    const double lineCount = static_cast<double>(std::max<qsizetype>(lines.size(), 1));
    return {std::ceil(widest + 2 * padding), std::ceil(f.lineHeight() * lineCount + 2 * padding)};
}

// An estimate of the work of stroking the points: one circle of the pen's width per point plus the
// distances between neighbours. Two points 10 apart with width 2 give 2 * pi * 2 + 10, about 22.6.
double strokeOutlineLength(const std::vector<Point>& points, double lineWidth) {
    double length = static_cast<double>(points.size()) * std::numbers::pi * strokeWidth(lineWidth);
    for (std::size_t i = 1; i < points.size(); ++i) length += distance(points[i - 1], points[i]);
    return length;
}

bool isDrawable(const Shape::Freehand& stroke, const AnnotationStyle& style) {
    // NaN compares false: a stroke with a NaN anywhere is not drawn either.
    return strokeOutlineLength(*stroke.points, style.lineWidth) <= maximumStrokeOutlineLength;
}

double strokeWidth(double lineWidth) {
    // Qt draws a pen of width 0 as a one-pixel line at any scale, which the floor avoids. The
    // argument order matters: std::max returns its first argument when a comparison with NaN
    // fails, so a NaN width stays NaN and isDrawable rejects the stroke.
    return std::max(lineWidth, 0.5);
}

double clampedOpacity(double opacity) {
    // NaN fails the comparison and becomes 0, so it is drawn invisible.
    return opacity > 0 ? std::min(opacity, 1.0) : 0.0;
}

// For an arrow from (0, 0) to (100, 0) with line width 4, the head is 16 long and 14.4 wide, its
// corners are at (84, -7.2) and (84, 7.2), and the shaft ends at x = 90.4. An arrow shorter than
// its head would be gets a head of its own length.
std::optional<ArrowGeometry> arrowGeometry(Point start, Point end, double lineWidth) {
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    const double length = distance(start, end);
    // Written as a negation so that a NaN length is refused too; it also keeps the divisions below
    // away from zero.
    if (!(length > 0.5)) return std::nullopt;
    ArrowGeometry g;
    g.headLength = std::min(length, std::max(12.0, 4 * lineWidth));
    g.headWidth = 0.9 * g.headLength;
    const double ux = dx / length;
    const double uy = dy / length;
    const Point base{end.x - g.headLength * ux, end.y - g.headLength * uy};
    const double half = g.headWidth / 2;
    // The shaft stops inside the head, 0.6 of its length before the tip, so that its round cap
    // does not blunt the point.
    g.shaftEnd = {end.x - 0.6 * g.headLength * ux, end.y - 0.6 * g.headLength * uy};
    g.tip = end;
    g.left = {base.x + uy * half, base.y - ux * half};
    g.right = {base.x - uy * half, base.y + ux * half};
    return g;
}

// The label grows with the radius, not the font size: font size 10 gives radius 12 and a label of
// 13.2, font size 20 gives 20 and 22.
CounterBadge counterBadge(double fontSize) {
    const double radius = std::max(12.0, fontSize);
    return {radius, std::max(1.0, 1.1 * radius)};
}

// Widens to whole pixels, so partly touched pixels are covered in full: x from 1.5 to 4.5 becomes
// 1 to 5.
Rect redactionArea(const Rect& rect) {
    return rect.standardized().integral();
}

double textPadding(double fontSize) {
    return 0.3 * fontSize;
}

} // namespace AnnotationRenderer

} // namespace tavrelo
