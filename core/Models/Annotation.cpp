/*
 * Computes the box an annotation occupies and converts annotations to and from JSON. The shape and
 * style handle their own encoding; toJson and decode only have to agree on the three keys.
 */
#include "Models/Annotation.h"

#include "Foundation/Overloaded.h"

#include <algorithm>

namespace tavrelo {

Rect Annotation::bounds() const {
    using S = AnnotationShape;
    // Every kind in the variant needs a branch that returns a Rect; a new kind without one does
    // not compile.
    return std::visit(Overloaded{
                          [](const S::Arrow& a) {
                              return Rect::fromPoints({a.start, a.end});
                          },
                          [](const S::Line& l) {
                              return Rect::fromPoints({l.start, l.end});
                          },
                          [](const S::Rectangle& r) { return r.rect.standardized(); },
                          [](const S::Ellipse& e) { return e.rect.standardized(); },
                          [](const S::Text& t) { return t.frame.standardized(); },
                          [](const S::Freehand& f) { return Rect::fromPoints(f.points.get()); },
                          [this](const S::Counter& c) {
                              // Never smaller than 24 x 24, whatever the font size.
                              const double h = std::max(12.0, style.fontSize);
                              // h is half the side: font size 24 gives a 48 x 48 square, while
                              // font size 8 is raised to 12 and gives 24 x 24.
                              return Rect(c.center.x - h, c.center.y - h, 2 * h, 2 * h);
                          },
                          [](const S::Redaction& r) { return r.rect.standardized(); },
                      },
                      shape.kind);
}

Json Annotation::toJson() const {
    return Json{{"id", uuidToJson(id_)}, {"shape", shape.toJson()}, {"style", style.toJson()}};
}

Annotation Annotation::decode(const JsonIn& in) {
    // Braces evaluate their arguments left to right, so a faulty id is met before a faulty shape
    // or style.
    return Annotation{in.get<Uuid>("id"), in.get<AnnotationShape>("shape"), in.get<AnnotationStyle>("style")};
}

} // namespace tavrelo
