/*
 * Builds capture records, converts them to and from JSON and hashes them. toJson leaves out
 * optional fields that have no value, and decode reads those same keys as optional, so an absent
 * value stays absent through a round trip. A new field has to be added to the constructor, toJson,
 * decode and hashValue together.
 */
#include "Models/CaptureRecord.h"

#include "Foundation/Hash.h"

namespace tavrelo {

// Stores the values as given and checks none of them against another. Parameters are taken by
// value and the larger ones moved into place, so temporaries are not copied again.
CaptureRecord::CaptureRecord(Uuid id, Date capturedAt, StoredFileReference original,
                             std::optional<StoredFileReference> managedCopy,
                             std::optional<FileFingerprint> fingerprint, std::optional<Text> annotationsFileName,
                             std::optional<Text> thumbnailFileName, CaptureSource source,
                             std::optional<Date> lastOpenedAt)
    : id_(id), capturedAt_(capturedAt), original_(std::move(original)), managedCopy_(std::move(managedCopy)),
      fingerprint_(std::move(fingerprint)), annotationsFileName_(std::move(annotationsFileName)),
      thumbnailFileName_(std::move(thumbnailFileName)), source_(source), lastOpenedAt_(lastOpenedAt) {}

Json CaptureRecord::toJson() const {
    Json out = Json::object();
    out["id"] = uuidToJson(id_);
    out["capturedAt"] = dateToJson(capturedAt_);
    out["original"] = original_.toJson();
    if (managedCopy_) out["managedCopy"] = managedCopy_->toJson();
    if (fingerprint_) out["fingerprint"] = fingerprint_->toJson();
    if (annotationsFileName_) out["annotationsFileName"] = textToJson(*annotationsFileName_);
    if (thumbnailFileName_) out["thumbnailFileName"] = textToJson(*thumbnailFileName_);
    out["source"] = captureSourceToJson(source_);
    if (lastOpenedAt_) out["lastOpenedAt"] = dateToJson(*lastOpenedAt_);
    return out;
}

CaptureRecord CaptureRecord::decode(const JsonIn& in) {
    // Read in field order so that the first faulty field is the one reported.
    auto id = in.get<Uuid>("id");
    auto capturedAt = in.get<Date>("capturedAt");
    auto original = in.get<StoredFileReference>("original");
    auto managedCopy = in.getOptional<StoredFileReference>("managedCopy");
    auto fingerprint = in.getOptional<FileFingerprint>("fingerprint");
    auto annotationsFileName = in.getOptional<Text>("annotationsFileName");
    auto thumbnailFileName = in.getOptional<Text>("thumbnailFileName");
    auto source = in.get<CaptureSource>("source");
    auto lastOpenedAt = in.getOptional<Date>("lastOpenedAt");
    // The two file names are neighbours of the same type, as are the two file references apart
    // from the optional, so keep the argument order in step with the constructor.
    return CaptureRecord(id, capturedAt, std::move(original), std::move(managedCopy), std::move(fingerprint),
                         std::move(annotationsFileName), std::move(thumbnailFileName), source, lastOpenedAt);
}

std::size_t hashValue(const CaptureRecord& r) {
    // Dates are hashed through their seconds. A missing date stays an empty optional and does not
    // become 0, which is itself a valid date.
    auto seconds = [](const std::optional<Date>& d) {
        return d ? std::optional<double>(d->secondsSinceReferenceDate) : std::nullopt;
    };
    // Covers fields that have setters, so a record's hash can change during its life; only id and
    // capturedAt are fixed.
    return hashFields(r.id(), r.capturedAt().secondsSinceReferenceDate, r.original(), r.managedCopy(),
                      r.fingerprint(), r.annotationsFileName(), r.thumbnailFileName(), r.source(),
                      seconds(r.lastOpenedAt()));
}

} // namespace tavrelo
