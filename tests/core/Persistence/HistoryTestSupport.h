#pragma once
// Records and a task runner for the history and draft tests.

#include "Models/CaptureRecord.h"
#include "support/AsyncTest.h"

#include <optional>
#include <string>

namespace tavrelo::test {

inline CaptureRecord makeRecord(double capturedAt, CaptureSource source = CaptureSource::nativeWatcher,
                                std::optional<FileFingerprint> fingerprint = std::nullopt, Uuid id = Uuid::random(),
                                std::string path = "/home/ada/Desktop/shot.png") {
    return CaptureRecord(id, Date(capturedAt), StoredFileReference(std::move(path)), std::nullopt, fingerprint,
                         std::nullopt, std::nullopt, source, std::nullopt);
}

/// Runs a task to its end from the test's (main) thread.
template <class T> T run(QCoro::Task<T> task) {
    return runUntilDone(std::move(task));
}

} // namespace tavrelo::test
