/*
 * Checks rectangle, distance and JSON behaviour with exact expected numbers, most of it in tables
 * of cases that a loop runs through. A rectangle may be held with a negative width or height, so
 * many rows state one area in two ways and expect one result. Results go through fieldsOf into
 * four doubles and are compared field by field, because comparing rectangles directly looks only
 * at the area covered and would hide a wrong sign. The null rectangle is followed through each
 * operation, as it must stay apart from a finite rectangle of zero size.
 */
#include "Models/Geometry.h"

#include "support/AnnotationBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrelo;
using tavrelo::test::fieldsOf;

namespace {

using Fields = std::array<double, 4>;
const double inf = std::numeric_limits<double>::infinity();
// The null rectangle as fieldsOf gives it: infinite origin, zero size. Infinity equals itself, so
// this can be compared exactly, which NaN would not allow.
const Fields kNull{inf, inf, 0, 0};

TEST(Rect, EdgesDoNotDependOnTheSignOfTheSize) {
    struct Case {
        Rect r;
        double minX, maxX, midX, minY, maxY, midY;
    };
    // First row: x runs from 100 + (-40) = 60 to 100, with its middle at 80, and y from 80 to 100.
    // The second row holds the same area with positive sizes. The third has only a negative
    // height, so each axis must be handled by itself.
    const std::vector<Case> cases = {
        {{100, 100, -40, -20}, 60, 100, 80, 80, 100, 90},
        {{60, 80, 40, 20}, 60, 100, 80, 80, 100, 90},
        {{0, 0, 10, -4}, 0, 10, 5, -4, 0, -2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.r.minX(), c.minX);
        EXPECT_EQ(c.r.maxX(), c.maxX);
        EXPECT_EQ(c.r.midX(), c.midX);
        EXPECT_EQ(c.r.minY(), c.minY);
        EXPECT_EQ(c.r.maxY(), c.maxY);
        EXPECT_EQ(c.r.midY(), c.midY);
    }
}

TEST(Rect, StandardizedAndBoundingBoxOfPoints) {
    EXPECT_EQ(fieldsOf(Rect(100, 100, -40, -20).standardized()), (Fields{60, 80, 40, 20}));
    EXPECT_EQ(fieldsOf(Rect(1, 2, 3, 4).standardized()), (Fields{1, 2, 3, 4}));
    EXPECT_EQ(fieldsOf(Rect::null().standardized()), kNull);

    // No points give null, while one point gives a finite rectangle of zero size at that point.
    EXPECT_EQ(fieldsOf(Rect::fromPoints({})), kNull);
    EXPECT_EQ(fieldsOf(Rect::fromPoints({{7, -3}})), (Fields{7, -3, 0, 0}));
    // x and y are taken independently.
    EXPECT_EQ(fieldsOf(Rect::fromPoints({{10, 50}, {30, 20}, {-5, 40}})), (Fields{-5, 20, 35, 30}));
}

TEST(Rect, InsetShrinksTheStandardizedRectangleAndGivesNullBelowZero) {
    struct Case {
        Rect r;
        double d;
        Fields expected;
    };
    // Each side moves by d, so a size changes by twice d: 10 + 8 = 18, 100 - 16 = 84 and 50 - 16 =
    // 34. The third row is the first area held from its opposite corner. A negative d grows the
    // rectangle, but null stays null.
    const std::vector<Case> cases = {
        {{10, 10, 100, 50}, 8, {18, 18, 84, 34}},
        {{10, 10, 100, 50}, -8, {2, 2, 116, 66}},
        {{110, 60, -100, -50}, 8, {18, 18, 84, 34}},
        {{0, 0, 10, 10}, 5, {5, 5, 0, 0}}, // exactly zero is still a rectangle
        {{0, 0, 10, 10}, 6, kNull},
        {{0, 0, 100, 10}, 6, kNull}, // one axis below zero is enough
        {Rect::null(), -5, kNull},
    };
    for (const auto& c : cases) EXPECT_EQ(fieldsOf(c.r.insetBy(c.d)), c.expected) << c.d;
}

TEST(Rect, ContainsIsHalfOpenAndNullContainsNothing) {
    struct Case {
        Rect r;
        Point p;
        bool inside;
    };
    // The low edges belong to the rectangle and the high edges do not, so neighbours never share a
    // point. A size of -10 from 10 covers 0 to 10, hence (0, 0) is inside and the stored origin
    // (10, 10) is outside. A NaN coordinate is never inside.
    const std::vector<Case> cases = {
        {{0, 0, 10, 10}, {0, 0}, true},        {{0, 0, 10, 10}, {9.999, 9.999}, true},
        {{0, 0, 10, 10}, {10, 5}, false},      {{0, 0, 10, 10}, {5, 10}, false},
        {{0, 0, 10, 10}, {-0.001, 5}, false},  {{10, 10, -10, -10}, {0, 0}, true},
        {{10, 10, -10, -10}, {10, 10}, false}, {{0, 0, 0, 10}, {0, 5}, false},
        {Rect::null(), {inf, inf}, false},     {{0, 0, 10, 10}, {NAN, 5}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Rect, IntersectionIntegralAndEmptiness) {
    struct Case {
        Rect a, b;
        Fields expected;
        bool empty;
    };
    // Rectangles that touch at x = 10 give a finite result of width 0 and height 5, while separate
    // ones give null. Both are empty, so isEmpty alone does not tell them apart.
    const std::vector<Case> cases = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, false},
        {{10, 10, -10, -10}, {15, 15, -10, -10}, {5, 5, 5, 5}, false},
        {{0, 0, 10, 10}, {20, 0, 5, 5}, kNull, true},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, true}, // touching along an edge
        {{0, 0, 10, 10}, Rect::null(), kNull, true},
    };
    for (const auto& c : cases) {
        const Rect r = c.a.intersection(c.b);
        EXPECT_EQ(fieldsOf(r), c.expected);
        EXPECT_EQ(r.isEmpty(), c.empty);
    }

    // The low edges round down and the high edges up: 100.4 becomes 100 and 300.6 becomes 301, so
    // the width is 201, not 200.2 rounded. In the next line the area from -0.5 to 0.5 grows to -1
    // to 1.
    EXPECT_EQ(fieldsOf(Rect(100.4, 50.6, 200.2, 100.1).integral()), (Fields{100, 50, 201, 101}));
    EXPECT_EQ(fieldsOf(Rect(0.5, 0.5, -1, -1).integral()), (Fields{-1, -1, 2, 2}));
    EXPECT_EQ(fieldsOf(Rect(3, 4, 5, 6).integral()), (Fields{3, 4, 5, 6}));
    EXPECT_EQ(fieldsOf(Rect::null().integral()), kNull);

    EXPECT_TRUE(Rect(0, 0, 0, 5).isEmpty());
    EXPECT_TRUE(Rect(0, 0, 5, 0).isEmpty());
    EXPECT_FALSE(Rect(0, 0, -1, 1).isEmpty());
}

TEST(Rect, EqualityComparesTheCoveredArea) {
    EXPECT_EQ(Rect(0, 0, -10, -10), Rect(-10, -10, 10, 10));
    EXPECT_EQ(Rect(100, 100, -40, -20), Rect(60, 80, 40, 20));
    EXPECT_EQ(Rect::null(), Rect::null());
    // An infinite x is enough to make a rectangle equal to null, whatever its y, but a zero
    // rectangle at the origin is not null.
    EXPECT_EQ(Rect::null(), Rect(inf, 3, 0, 0));
    EXPECT_NE(Rect::null(), Rect(0, 0, 0, 0));
    EXPECT_NE(Rect(0, 0, 10, 10), Rect(0, 0, 10, 11));
    EXPECT_EQ(Rect(-0.0, 0, 1, 1), Rect(0, 0, 1, 1));
    EXPECT_NE(Rect(NAN, 0, 1, 1), Rect(NAN, 0, 1, 1));
}

TEST(PointDistance, ToPointAndToClosedSegment) {
    EXPECT_EQ(distance({0, 0}, {3, 4}), 5);
    struct Case {
        Point p, a, b;
        double expected;
    };
    const std::vector<Case> cases = {
        {{50, 8}, {0, 0}, {100, 0}, 8},  // beside the segment
        {{108, 0}, {0, 0}, {100, 0}, 8}, // beyond the end: to the end point
        {{-3, -4}, {0, 0}, {100, 0}, 5}, // before the start: to the start point
        {{3, 4}, {0, 0}, {0, 0}, 5},     // a segment of one point
    };
    // The nearest point is held within the segment: for (108, 0) it is the end (100, 0), 8 away.
    // The row with equal ends covers a length of zero, by which a projection must not divide.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(distanceToSegment(c.p, c.a, c.b), c.expected);
}

TEST(GeometryJson, PointsSizesAndRectanglesAreArraysAsHeld) {
    EXPECT_EQ(*encodeJson(Point{1.5, -2}.toJson()), "[1.5,-2.0]");
    EXPECT_EQ(*encodeJson(Rect(100, 100, -40, -20).toJson()), "[[100.0,100.0],[-40.0,-20.0]]");

    // Elements after the expected ones are ignored and whole numbers are accepted as doubles. The
    // negative sizes come back unchanged, so decoding does not standardize.
    auto rect = decodeJsonText<Rect>("[[100,100],[-40,-20],\"ignored\"]");
    ASSERT_TRUE(rect.hasValue());
    EXPECT_EQ(fieldsOf(*rect), (Fields{100, 100, -40, -20}));
    auto size = decodeJsonText<Size>("[3, 4.5, 99]");
    ASSERT_TRUE(size.hasValue());
    EXPECT_EQ(*size, (Size{3, 4.5}));

    for (const char* bad : {"[1]", "[]", "{\"x\":1,\"y\":2}", "[1,\"2\"]", "[1,null]"})
        EXPECT_FALSE(decodeJsonText<Point>(bad).hasValue()) << bad;
    EXPECT_FALSE(decodeJsonText<Rect>("[[1,2]]").hasValue());
}

} // namespace
