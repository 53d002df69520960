#pragma once
// What the capture controller and its parts take from the platform. Every
// field is required: the composition root hands the real pieces, tests hand
// fakes, and nothing here falls back to a real clock, sleeper or clipboard.

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Capture/SystemEvents.h"

#include "Async/Clock.h"
#include "Async/Sleeper.h"
#include "CaptureMonitor/CaptureIntake.h"
#include "CaptureMonitor/CaptureIntakeService.h"
#include "CaptureMonitor/FileRoutingService.h"
#include "CaptureMonitor/UserFolders.h"
#include "Foundation/Date.h"
#include "Persistence/BookmarkProvider.h"
#include "Platform/ScreenshotToolApplier.h"
#include "Preferences/DefaultsDomain.h"
#endif

#include <chrono>
#include <functional>
#include <memory>

namespace tavrelo::app {

class Clipboard;
class FileDialogs;
class FileManager;

struct CaptureTiming {
    std::chrono::nanoseconds retry = std::chrono::seconds(5);
    std::chrono::nanoseconds heartbeat = std::chrono::seconds(30);
    std::chrono::nanoseconds testTimeout = std::chrono::seconds(90);
};

struct CaptureServices {
    using IntakeFactory = std::function<std::shared_ptr<CaptureIntake>(CaptureIntakeService::IsKnown)>;

    DefaultsDomain& defaults; ///< the application's domain, for the checkpoint
    UserFolders folders;
    ScreenshotToolApplier& applier;
    SystemEvents& systemEvents;
    FileDialogs& dialogs;
    FileManager& fileManager;
    const ContinuousClock& clock;
    Sleeper& sleeper;
    /// Where a live capture's original goes when the user asked for it on the clipboard.
    Clipboard& clipboard;
    /// Every file reference the controller and its pipeline make or resolve.
    std::shared_ptr<const BookmarkProvider> bookmarks;
    /// The folder intake; the environment's is CoreServices::makeIntake.
    IntakeFactory makeIntake;
    /// How the pipeline copies and moves new screenshots; the
    /// environment's is CoreServices::fileRouting().
    FileRoutingService fileRouting;
    /// The wall-clock moment a checkpoint records.
    std::function<Date()> now;
    CaptureTiming timing = {};
};

} // namespace tavrelo::app
