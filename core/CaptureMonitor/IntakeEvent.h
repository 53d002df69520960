#pragma once
// What the intake service hands the capture pipeline.

#include "Foundation/Date.h"
#include "Models/FileFingerprint.h"

#include <string>

namespace tavrelo {

/// A settled, valid image not yet in the history.
struct DetectedCapture {
    std::string path;            ///< standardised path of the accepted file (its last snapshot)
    FileFingerprint fingerprint; ///< as accepted
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::string typeIdentifier;
    Date detectedAt;        ///< the moment of acceptance
    bool isCatchUp = false; ///< found by the catch-up at start, not during the run

    friend bool operator==(const DetectedCapture&, const DetectedCapture&) = default;
};

enum class IntakeRejection { notAnImage, incompleteOrCorrupt, alreadyKnown };

struct IntakeEvent {
    enum class Kind {
        accepted,          ///< `capture`
        rejected,          ///< `path` and `reason`: the file is not offered again in this run
        folderUnavailable, ///< the folder has gone or its root was replaced
        permissionDenied,  ///< the folder may no longer be listed
    };

    Kind kind = Kind::folderUnavailable;
    DetectedCapture capture;
    std::string path;
    IntakeRejection reason = IntakeRejection::notAnImage;

    static IntakeEvent accepted(DetectedCapture capture) {
        return IntakeEvent{Kind::accepted, std::move(capture), {}, IntakeRejection::notAnImage};
    }
    static IntakeEvent rejected(std::string path, IntakeRejection reason) {
        return IntakeEvent{Kind::rejected, {}, std::move(path), reason};
    }
    static IntakeEvent folderUnavailable() { return IntakeEvent{Kind::folderUnavailable}; }
    static IntakeEvent permissionDenied() { return IntakeEvent{Kind::permissionDenied}; }

    friend bool operator==(const IntakeEvent&, const IntakeEvent&) = default;
};

const char* intakeRejectionName(IntakeRejection reason);
const char* intakeEventKindName(IntakeEvent::Kind kind);

} // namespace tavrelo
