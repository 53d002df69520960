#pragma once
// The capture intake as the application runs it on a real folder: an inotify
// watcher that coalesces notices over 0.2 s, a poll every 0.35 s until a file
// has settled, and at most 20 s for one file.

#include "CaptureMonitor/CaptureIntakeService.h"

#include <memory>

namespace tavrelo {

std::shared_ptr<CaptureIntakeService> makeFolderIntake(CaptureIntakeService::IsKnown isKnown,
                                                       CaptureIntakeService::Environment environment = {});

} // namespace tavrelo
