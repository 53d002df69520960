// The test capture: watch the source folder for a while, even with watching
// switched off, and report the first live capture.

#include "Capture/ScreenshotSetup.h"

#include "Capture/CaptureWatching.h"
#include "Foundation/Paths.h"

namespace tavrelo::app {

void ScreenshotSetup::setTestCapture(TestCaptureState state) {
    if (state == testCapture_) return;
    testCapture_ = std::move(state);
    // The watcher learns of the change before the signal goes out, so a slot that looks at both
    // finds them in agreement. An equal state never gets here.
    watching_.setWatchingForTest(testCapture_.is(TestCaptureState::Kind::waiting));
    Q_EMIT testCaptureChanged();
}

void ScreenshotSetup::beginTestCapture() {
    setTestCapture(TestCaptureState::waiting());
    watching_.applyPreferences();
    const std::stop_token stop = testTimeout_.renew();
    tasks_.repeatEvery(services_.timing.testTimeout, stop, [self = QPointer(this)] {
        // A capture may have completed the test, or this object may be gone, before the timeout
        // runs; then nothing changes.
        if (self && self->testCapture_.is(TestCaptureState::Kind::waiting)) {
            self->setTestCapture(TestCaptureState::timedOut());
            self->watching_.applyPreferences();
        }
        return false;
    });
}

void ScreenshotSetup::liveCaptureArrived(const CaptureRecord& record) {
    // Without this check a capture that comes after the timeout would turn timedOut into
    // succeeded.
    if (!testCapture_.is(TestCaptureState::Kind::waiting)) return;
    setTestCapture(TestCaptureState::succeeded(paths::lastComponent(record.original().path())));
    testTimeout_.cancel();
    watching_.applyPreferences();
}

} // namespace tavrelo::app
