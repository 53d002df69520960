/*
 * Converts annotation shapes to and from JSON, where the single kind key selects the geometry to
 * read. toJson visits the variant and decode tests the kind names one by one, so the two must use
 * the same names and inner keys. decode also limits the length of texts and strokes before it
 * builds them.
 */
#include "Models/AnnotationShape.h"

#include "Foundation/Overloaded.h"

#include <string>

namespace tavrelo {

namespace {

Json pointsToJson(const std::vector<Point>& points) {
    // Starting from an explicit array makes a stroke without points come out as [] and not as
    // null.
    Json out = Json::array();
    for (const Point& p : points) out.push_back(p.toJson());
    return out;
}

/// The characters of UTF-8 bytes: every byte that does not continue a sequence
/// starts one (malformed bytes are refused later, when the text is read).
std::size_t scalarCount(const std::string& utf8) {
    // Continuation bytes look like 10xxxxxx. For "é", bytes C3 A9, C3 & C0 is C0 and counts, A9 &
    // C0 is 80 and does not, so the result is 1.
    std::size_t count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

} // namespace

Json AnnotationShape::toJson() const {
    using S = AnnotationShape;
    return std::visit(Overloaded{
                          [](const S::Arrow& a) {
                              return Json{{"arrow", {{"start", a.start.toJson()}, {"end", a.end.toJson()}}}};
                          },
                          [](const S::Line& l) {
                              return Json{{"line", {{"start", l.start.toJson()}, {"end", l.end.toJson()}}}};
                          },
                          [](const S::Rectangle& r) {
                              // The doubled inner braces make an object with the key "_0"; a
                              // single pair would make a two-element array.
                              return Json{{"rectangle", {{"_0", r.rect.toJson()}}}};
                          },
                          [](const S::Ellipse& e) {
                              return Json{{"ellipse", {{"_0", e.rect.toJson()}}}};
                          },
                          [](const S::Text& t) {
                              return Json{{"text", {{"frame", t.frame.toJson()}, {"string", textToJson(t.string)}}}};
                          },
                          [](const S::Freehand& f) {
                              return Json{{"freehand", {{"points", pointsToJson(f.points.get())}}}};
                          },
                          [](const S::Counter& c) {
                              return Json{{"counter", {{"center", c.center.toJson()}, {"number", c.number}}}};
                          },
                          [](const S::Redaction& r) {
                              return Json{{"redaction", {{"_0", r.rect.toJson()}}}};
                          },
                      },
                      kind);
}

AnnotationShape AnnotationShape::decode(const JsonIn& in) {
    auto [name, payload] =
        in.oneKeyCase({"arrow", "line", "rectangle", "ellipse", "text", "freehand", "counter", "redaction"});
    if (name == "arrow") return Arrow{payload.get<Point>("start"), payload.get<Point>("end")};
    if (name == "line") return Line{payload.get<Point>("start"), payload.get<Point>("end")};
    if (name == "rectangle") return Rectangle{payload.get<Rect>("_0")};
    if (name == "ellipse") return Ellipse{payload.get<Rect>("_0")};
    if (name == "text") {
        const Rect frame = payload.get<Rect>("frame");
        const JsonIn string = payload["string"];
        // The limit is checked on the raw string, before a Text is built from it. Exactly 100,000
        // characters pass and 100,001 fail. A value that is not a string skips the check and is
        // left to the conversion below.
        if (string.raw().is_string()) {
            const std::size_t count = scalarCount(string.raw().get_ref<const std::string&>());
            if (count > Text::maximumCharacterCount)
                string.fail("A text has at most " + std::to_string(Text::maximumCharacterCount) +
                            " characters, found " + std::to_string(count) + ".");
        }
        // Inside this struct plain Text names the shape, so the string type needs its namespace.
        return Text{frame, string.as<tavrelo::Text>()};
    }
    if (name == "freehand") {
        const JsonIn points = payload["points"];
        // Checked before asArrayOf, so an overlong list is refused without first building its
        // points.
        if (points.raw().is_array() && points.raw().size() > Freehand::maximumPointCount)
            points.fail("A stroke has at most " + std::to_string(Freehand::maximumPointCount) + " points, found " +
                        std::to_string(points.raw().size()) + ".");
        return Freehand{points.asArrayOf<Point>()};
    }
    if (name == "counter") return Counter{payload.get<Point>("center"), payload.get<std::int64_t>("number")};
    // Seven of the eight names given to oneKeyCase are handled above, so only "redaction" is left.
    // A new kind needs its own test before this line, or it would be read as a redaction.
    return Redaction{payload.get<Rect>("_0")};
}

} // namespace tavrelo
