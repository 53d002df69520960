/*
 * Joins the watcher and the screenshot set-up into one object: builds both over the same services
 * and task set, passes their signals on and hands each capture from the watcher to those who need
 * it.
 */
#include "Capture/CaptureController.h"

namespace tavrelo::app {

// The parameter is moved into services_ first, so the parts are built from the member and not from
// the emptied parameter.
CaptureController::CaptureController(PreferencesModel& preferences, std::shared_ptr<HistoryRepository> history,
                                     const ScreenshotLocationResolver& resolver,
                                     ScreenshotSystemSettings& systemSettings, Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), tasks_(services_.clock, services_.sleeper),
      watching_(preferences, std::move(history), services_, tasks_),
      setup_(preferences, resolver, systemSettings, services_, watching_, tasks_) {
    connect(&watching_, &CaptureWatching::statusChanged, this, &CaptureController::statusChanged);
    connect(&watching_, &CaptureWatching::lastWarningChanged, this, &CaptureController::lastWarningChanged);
    connect(&setup_, &ScreenshotSetup::testCaptureChanged, this, &CaptureController::testCaptureChanged);
    connect(&setup_, &ScreenshotSetup::systemLocationChanged, this, &CaptureController::systemLocationChanged);
    connect(&setup_, &ScreenshotSetup::showsFloatingThumbnailChanged, this,
            &CaptureController::showsFloatingThumbnailChanged);
    connect(&setup_, &ScreenshotSetup::lastSettingsWriteErrorChanged, this,
            &CaptureController::lastSettingsWriteErrorChanged);
    watching_.onCapture = [this](const PipelineEvent::Captured& captured) {
        // Only a live capture can answer a test; the set-up hears of it before the outside
        // callback does.
        if (!captured.isCatchUp) setup_.liveCaptureArrived(captured.record);
        if (onCapture) onCapture(captured);
    };
}

CaptureController::~CaptureController() {
    // Every sleeping task ends before the parts go; none runs a step any more.
    tasks_.close();
}

QCoro::Task<void> CaptureController::shutdown() {
    watching_.stop();
    // Cancelled before the waits, so the wait for the tasks does not last until the test's
    // timeout.
    setup_.cancelTestTimeout();
    co_await watching_.whenIdle();
    co_await tasks_.whenIdle();
}

} // namespace tavrelo::app
