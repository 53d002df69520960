#pragma once
// The annotation layer of one image: layout version, the image's pixel size,
// an optional crop and the annotations in drawing order (the first is drawn
// first, the last lies on top). Nothing requires unique ids, a crop inside
// the image or positive sizes.

#include "Foundation/CopyOnWrite.h"
#include "Foundation/Json.h"
#include "Models/Annotation.h"
#include "Models/Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrelo {

struct AnnotationDocument {
    static constexpr std::int64_t currentSchemaVersion = 1;

    /// Read back as written: no version is rejected or migrated.
    std::int64_t schemaVersion = currentSchemaVersion;
    Size imagePixelSize;
    /// The part of the image to keep; absent means the whole image.
    std::optional<Rect> crop;
    /// Shared between copies of the document until one of them changes it
    /// (read with `*annotations`, change with `annotations.mutate()`), so the
    /// undo history holds many documents for little more than what differs.
    CopyOnWrite<std::vector<Annotation>> annotations;

    AnnotationDocument() = default;
    AnnotationDocument(Size imagePixelSize, std::optional<Rect> crop = std::nullopt,
                       std::vector<Annotation> annotations = {})
        : imagePixelSize(imagePixelSize), crop(crop), annotations(std::move(annotations)) {}

    /// No annotations and no crop; the size and version play no part.
    bool isEmpty() const { return annotations->empty() && !crop; }

    friend bool operator==(const AnnotationDocument&, const AnnotationDocument&) = default;

    Json toJson() const;
    static AnnotationDocument decode(const JsonIn& in);
};

} // namespace tavrelo
