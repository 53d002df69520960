/*
 * Converts an annotation document to and from JSON. Annotations are written in vector order,
 * because that order decides which one lies on top.
 */
#include "Models/AnnotationDocument.h"

namespace tavrelo {

Json AnnotationDocument::toJson() const {
    Json list = Json::array();
    for (const Annotation& a : *annotations) list.push_back(a.toJson());
    Json out{{"schemaVersion", schemaVersion},
             {"imagePixelSize", imagePixelSize.toJson()},
             {"annotations", std::move(list)}};
    // Without a crop the key is left out, which decode's getOptional reads back as no crop.
    if (crop) out["crop"] = crop->toJson();
    return out;
}

AnnotationDocument AnnotationDocument::decode(const JsonIn& in) {
    AnnotationDocument doc;
    doc.schemaVersion = in.get<std::int64_t>("schemaVersion");
    doc.imagePixelSize = in.get<Size>("imagePixelSize");
    doc.crop = in.getOptional<Rect>("crop");
    doc.annotations = in["annotations"].asArrayOf<Annotation>();
    return doc;
}

} // namespace tavrelo
