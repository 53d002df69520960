/*
 * Builds the capture intake on an inotify watcher with the application's timings and passes the
 * caller's two arguments on to it.
 */
#include "Platform/FolderIntake.h"

#include "Platform/InotifyFolderWatcher.h"

namespace tavrelo {

using namespace std::chrono_literals;

std::shared_ptr<CaptureIntakeService> makeFolderIntake(CaptureIntakeService::IsKnown isKnown,
                                                       CaptureIntakeService::Environment environment) {
    // Configuration is filled by position: the poll interval first, then the limit for one file.
    return makeActor<CaptureIntakeService>(std::make_shared<InotifyFolderWatcher>(200ms),
                                           CaptureIntakeService::Configuration{350ms, 20s}, std::move(isKnown),
                                           std::move(environment));
}

} // namespace tavrelo
