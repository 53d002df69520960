#pragma once
// What one annotation draws and where: one of eight kinds, each with its own
// geometry in image pixels.
//
// JSON: an object with exactly one key, the kind's name ("arrow", "line",
// "rectangle", "ellipse", "text", "freehand", "counter", "redaction"), whose
// value holds the geometry. The rectangle of a rectangle, ellipse or
// redaction is unlabelled and goes under "_0". A shape object with none or
// several kind keys fails to decode with "Invalid number of keys found,
// expected one."; other keys beside the kind key are ignored.

#include "Foundation/CopyOnWrite.h"
#include "Foundation/Json.h"
#include "Foundation/Text.h"
#include "Models/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

namespace tavrelo {

struct AnnotationShape {
    struct Arrow {
        Point start;
        Point end;
        friend bool operator==(const Arrow&, const Arrow&) = default;
    };
    struct Line {
        Point start;
        Point end;
        friend bool operator==(const Line&, const Line&) = default;
    };
    /// An outline, filled when the style has a fill.
    struct Rectangle {
        Rect rect;
        friend bool operator==(const Rectangle&, const Rectangle&) = default;
    };
    /// The ellipse inscribed in the rectangle.
    struct Ellipse {
        Rect rect;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };
    /// A text box; the editor sizes the frame from the text.
    struct Text {
        /// The most characters (Unicode scalar values) a text read from a
        /// document may have. The editor's one-line entry takes at most
        /// 32,767 UTF-16 units, so anything typed or pasted fits with room to
        /// spare, while a longer text is a damaged or hostile file whose
        /// layout and painting would take gigabytes.
        static constexpr std::size_t maximumCharacterCount = 100'000;
        Rect frame;
        tavrelo::Text string;
        friend bool operator==(const Text&, const Text&) = default;
    };
    /// A stroke through the points in order. The points are shared between
    /// copies until one of them changes, so undo steps of long strokes stay cheap.
    struct Freehand {
        /// The most points a stroke read from a document may have. A hand
        /// adds a point per screen point moved: this is minutes of unbroken
        /// drawing, while a larger list is a damaged or hostile file that
        /// the painter could not stroke within bounded memory.
        static constexpr std::size_t maximumPointCount = 100'000;
        CopyOnWrite<std::vector<Point>> points;
        friend bool operator==(const Freehand&, const Freehand&) = default;
    };
    /// A numbered marker centred on `center`.
    struct Counter {
        Point center;
        std::int64_t number = 0;
        friend bool operator==(const Counter&, const Counter&) = default;
    };
    /// An area covered by an opaque box.
    struct Redaction {
        Rect rect;
        friend bool operator==(const Redaction&, const Redaction&) = default;
    };

    using Kind = std::variant<Arrow, Line, Rectangle, Ellipse, Text, Freehand, Counter, Redaction>;

    Kind kind;

    template <class K>
    requires std::is_constructible_v<Kind, K&&> &&
        (!std::is_same_v<std::remove_cvref_t<K>, AnnotationShape>)AnnotationShape(K&& k)
        : kind(std::forward<K>(k)) {}

    template <class K> bool is() const { return std::holds_alternative<K>(kind); }
    template <class K> const K* as() const { return std::get_if<K>(&kind); }
    template <class K> K* as() { return std::get_if<K>(&kind); }

    /// Same kind and equal geometry; rectangles compare by the area they cover,
    /// texts by canonical equivalence.
    friend bool operator==(const AnnotationShape&, const AnnotationShape&) = default;

    Json toJson() const;
    static AnnotationShape decode(const JsonIn& in);
};

} // namespace tavrelo
