#pragma once
// Points, sizes and rectangles in image pixels: origin at the top-left corner
// of the image, y growing downwards, 64-bit reals.
//
// A rectangle is held as given: its width or height may be negative. The
// operations below treat it by the area it covers, with the meanings of
// CoreGraphics' rectangle functions: minimum and maximum edges do not depend
// on the sign of the size, two rectangles covering the same area are equal,
// and the null rectangle stands for "no rectangle at all".
//
// JSON: a point is [x, y], a size [width, height], a rectangle
// [[x, y], [width, height]] as held (negative sizes are written as they are).

#include "Foundation/Json.h"

#include <vector>

namespace tavrelo {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;

    Json toJson() const;
    static Point decode(const JsonIn& in);
};

/// Euclidean distance between two points.
double distance(Point a, Point b);
/// Distance from p to the nearest point of the closed segment from a to b.
double distanceToSegment(Point p, Point a, Point b);

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;

    Json toJson() const;
    static Size decode(const JsonIn& in);
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double width, double height) : x(x), y(y), width(width), height(height) {}
    constexpr Rect(Point origin, Size size) : x(origin.x), y(origin.y), width(size.width), height(size.height) {}

    /// The rectangle that stands for none: origin at positive infinity, size zero.
    static Rect null();
    /// Bounding box of the points, x and y taken independently; the null
    /// rectangle when there are none.
    static Rect fromPoints(const std::vector<Point>& points);

    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }

    double minX() const;
    double maxX() const;
    double midX() const;
    double minY() const;
    double maxY() const;
    double midY() const;

    bool isNull() const;
    /// Null, or without width or height.
    bool isEmpty() const;

    /// The same area with non-negative width and height.
    Rect standardized() const;
    /// Standardized and shrunk by d on every side (grown when d is negative);
    /// the null rectangle when the result would have a negative extent.
    Rect insetBy(double d) const;
    /// Minimum edges belong to the rectangle, maximum edges do not.
    bool contains(Point p) const;
    /// The common part; the null rectangle when the two do not overlap.
    Rect intersection(const Rect& other) const;
    /// The smallest rectangle with whole-number edges that contains this one.
    Rect integral() const;
    /// Same area: standardized forms equal, or both null.
    bool equalTo(const Rect& other) const;

    /// Rectangles compare by the area they cover, so (0, 0, -10, -10)
    /// equals (-10, -10, 10, 10).
    friend bool operator==(const Rect& a, const Rect& b) { return a.equalTo(b); }

    Json toJson() const;
    static Rect decode(const JsonIn& in);
};

} // namespace tavrelo
