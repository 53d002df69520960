/*
 * Gives the intake's rejection reasons and event kinds fixed names, each equal to its enumerator's
 * spelling.
 */
#include "CaptureMonitor/IntakeEvent.h"

namespace tavrelo {

const char* intakeRejectionName(IntakeRejection reason) {
    switch (reason) {
    case IntakeRejection::notAnImage: return "notAnImage";
    case IntakeRejection::incompleteOrCorrupt: return "incompleteOrCorrupt";
    case IntakeRejection::alreadyKnown: return "alreadyKnown";
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn when a
    // new case has no name.
    return "notAnImage";
}

const char* intakeEventKindName(IntakeEvent::Kind kind) {
    switch (kind) {
    case IntakeEvent::Kind::accepted: return "accepted";
    case IntakeEvent::Kind::rejected: return "rejected";
    case IntakeEvent::Kind::folderUnavailable: return "folderUnavailable";
    case IntakeEvent::Kind::permissionDenied: return "permissionDenied";
    }
    return "folderUnavailable";
}

} // namespace tavrelo
