/*
 * Provides the points, sizes and rectangles of the models, with their measurements and JSON form.
 * A rectangle may have a negative width or height; minX, maxX and their vertical counterparts
 * resolve the sign, and the other operations build on them or on standardized. The null rectangle,
 * marked by an infinite origin, is handled first in these operations so that it does not enter
 * their arithmetic.
 */
#include "Models/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrelo {

namespace {

/// The first two elements of a JSON array; extra elements are ignored.
std::pair<JsonIn, JsonIn> pairOf(const JsonIn& in) {
    auto elements = in.elements();
    if (elements.size() < 2)
        in.fail("Unkeyed container is at end: expected 2 elements but found " + std::to_string(elements.size()) + ".");
    return {elements[0], elements[1]};
}

} // namespace

Json Point::toJson() const {
    return Json::array({x, y});
}

Point Point::decode(const JsonIn& in) {
    auto [first, second] = pairOf(in);
    return {first.as<double>(), second.as<double>()};
}

double distance(Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

double distanceToSegment(Point p, Point a, Point b) {
    const double abx = b.x - a.x;
    const double aby = b.y - a.y;
    const double len2 = abx * abx + aby * aby;
    // A segment whose ends coincide has no direction, and dividing by its zero length would fail,
    // so it is treated as the point a. The negated test also catches NaN.
    if (!(len2 > 0)) return distance(p, a);
    // t is where p projects onto the line, 0 at a and 1 at b. With a (0,0) and b (10,0), p (4,3)
    // gives t = 40/100 = 0.4 and distance 3; p (13,4) gives 1.3, cut to 1, and distance 5 from b.
    double t = ((p.x - a.x) * abx + (p.y - a.y) * aby) / len2;
    if (t < 0)
        t = 0;
    else if (t >= 1)
        t = 1;
    return distance(p, Point{a.x + t * abx, a.y + t * aby});
}

Json Size::toJson() const {
    return Json::array({width, height});
}

Size Size::decode(const JsonIn& in) {
    auto [first, second] = pairOf(in);
    return {first.as<double>(), second.as<double>()};
}

Rect Rect::null() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return Rect(inf, inf, 0, 0);
}

Rect Rect::fromPoints(const std::vector<Point>& points) {
    // front() below needs at least one point.
    if (points.empty()) return null();
    double lowX = points.front().x, highX = lowX;
    double lowY = points.front().y, highY = lowY;
    for (const Point& p : points) {
        lowX = std::min(lowX, p.x);
        highX = std::max(highX, p.x);
        lowY = std::min(lowY, p.y);
        highY = std::max(highY, p.y);
    }
    return Rect(lowX, lowY, highX - lowX, highY - lowY);
}

double Rect::minX() const {
    // With x = 10 and width = -4 the rectangle runs from 6 to 10, so minX is 6 and maxX is 10.
    return width < 0 ? x + width : x;
}
double Rect::maxX() const {
    return width < 0 ? x : x + width;
}
double Rect::midX() const {
    return (minX() + maxX()) * 0.5;
}
double Rect::minY() const {
    return height < 0 ? y + height : y;
}
double Rect::maxY() const {
    return height < 0 ? y : y + height;
}
double Rect::midY() const {
    return (minY() + maxY()) * 0.5;
}

bool Rect::isNull() const {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // One coordinate at positive infinity is enough; the size is not looked at.
    return x == inf || y == inf;
}

bool Rect::isEmpty() const {
    return isNull() || width == 0 || height == 0;
}

Rect Rect::standardized() const {
    if (isNull()) return null();
    return Rect(minX(), minY(), std::fabs(width), std::fabs(height));
}

Rect Rect::insetBy(double d) const {
    if (isNull()) return null();
    const Rect r = standardized();
    const Rect out(r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d);
    // Insetting a 10 x 10 rectangle by 5 leaves a valid one of size zero, but by 6 gives width -2.
    // That must become null here, since a negative width would otherwise read as a rectangle
    // extending the other way.
    if (out.width < 0 || out.height < 0) return null();
    return out;
}

bool Rect::contains(Point p) const {
    if (isNull()) return false;
    // The low edges belong to the rectangle and the high edges do not, so a point on the border
    // between two adjoining rectangles lies in just one of them.
    return minX() <= p.x && p.x < maxX() && minY() <= p.y && p.y < maxY();
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    const Rect a = standardized();
    const Rect b = other.standardized();
    const double left = std::max(a.minX(), b.minX());
    const double right = std::min(a.maxX(), b.maxX());
    const double top = std::max(a.minY(), b.minY());
    const double bottom = std::min(a.maxY(), b.maxY());
    // Rectangles that only touch along an edge share a rectangle without
    // width or height; only disjoint ones have nothing in common.
    if (!(left <= right) || !(top <= bottom)) return null();
    return Rect(left, top, right - left, bottom - top);
}

Rect Rect::integral() const {
    if (isNull()) return null();
    const double left = std::floor(minX());
    const double top = std::floor(minY());
    // Rounds the edges outward, not the width: from 1.9 to 4.2 becomes 1 to 5, width 4, where
    // rounding the width 2.3 up to 3 would fall short.
    return Rect(left, top, std::ceil(maxX()) - left, std::ceil(maxY()) - top);
}

bool Rect::equalTo(const Rect& other) const {
    if (isNull() || other.isNull()) return isNull() && other.isNull();
    // Compares the area covered, so x = 10 with width -4 equals x = 6 with width 4.
    const Rect a = standardized();
    const Rect b = other.standardized();
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

Json Rect::toJson() const {
    return Json::array({origin().toJson(), size().toJson()});
}

Rect Rect::decode(const JsonIn& in) {
    auto [origin, size] = pairOf(in);
    return Rect(origin.as<Point>(), size.as<Size>());
}

} // namespace tavrelo
