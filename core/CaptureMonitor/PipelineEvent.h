#pragma once
// What the capture pipeline reports to the application, one event per
// outcome: a capture routed and recorded (with a routing warning when
// something went wrong on the way, and where its original file is, found once
// here so that no one after the pipeline looks for it again), a file the
// intake rejected, or the loss of the watched folder.

#include "CaptureMonitor/FileRoutingService.h"
#include "CaptureMonitor/IntakeEvent.h"
#include "Models/CaptureRecord.h"

#include <optional>
#include <string>
#include <variant>

namespace tavrelo {

class PipelineEvent {
public:
    struct Captured {
        CaptureRecord record;
        std::optional<RoutingWarning> warning;
        bool isCatchUp = false;
        /// Where the record's original file is, resolved when the record was
        /// made; nothing when it could not be found.
        std::optional<std::string> originalFile;
        friend bool operator==(const Captured&, const Captured&) = default;
    };
    struct Rejected {
        std::string path;
        IntakeRejection reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    struct FolderUnavailable {
        friend bool operator==(FolderUnavailable, FolderUnavailable) = default;
    };
    struct PermissionDenied {
        friend bool operator==(PermissionDenied, PermissionDenied) = default;
    };
    using Value = std::variant<Captured, Rejected, FolderUnavailable, PermissionDenied>;

    static PipelineEvent captured(CaptureRecord record, std::optional<RoutingWarning> warning, bool isCatchUp,
                                  std::optional<std::string> originalFile) {
        return PipelineEvent(Captured{std::move(record), warning, isCatchUp, std::move(originalFile)});
    }
    static PipelineEvent rejected(std::string path, IntakeRejection reason) {
        return PipelineEvent(Rejected{std::move(path), reason});
    }
    static PipelineEvent folderUnavailable() { return PipelineEvent(FolderUnavailable{}); }
    static PipelineEvent permissionDenied() { return PipelineEvent(PermissionDenied{}); }

    const Value& value() const { return value_; }
    const Captured* asCaptured() const { return std::get_if<Captured>(&value_); }
    const Rejected* asRejected() const { return std::get_if<Rejected>(&value_); }

    /// Same case and equal payloads (records by their own equality).
    friend bool operator==(const PipelineEvent&, const PipelineEvent&) = default;

private:
    explicit PipelineEvent(Value value) : value_(std::move(value)) {}
    Value value_;
};

} // namespace tavrelo
