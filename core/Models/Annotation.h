#pragma once
// One annotation of a document: its identity, what it draws and how.
// Moving, resizing and hit testing live with the editing geometry.

#include "Foundation/Json.h"
#include "Foundation/Uuid.h"
#include "Models/AnnotationShape.h"
#include "Models/AnnotationStyle.h"
#include "Models/Geometry.h"

namespace tavrelo {

class Annotation {
    Uuid id_;

public:
    AnnotationShape shape;
    AnnotationStyle style;

    /// Callers give a fresh random id when they create an annotation.
    Annotation(Uuid id, AnnotationShape shape, AnnotationStyle style)
        : id_(id), shape(std::move(shape)), style(std::move(style)) {}

    /// The identity within its document; never changes.
    const Uuid& id() const { return id_; }

    /// The box the shape occupies, without the line width: the bounding box
    /// of the points of arrows, lines and strokes (the null rectangle for a
    /// stroke without points), the standardized rectangle or text frame, and
    /// for a counter a square of half side max(12, fontSize) around its centre.
    Rect bounds() const;

    /// id, then shape, then style.
    friend bool operator==(const Annotation&, const Annotation&) = default;

    Json toJson() const;
    static Annotation decode(const JsonIn& in);
};

} // namespace tavrelo
