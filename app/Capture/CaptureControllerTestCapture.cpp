// The test capture: watch the source folder for a while, even with watching
// switched off, and report the first live capture.

#include "Capture/CaptureController.h"

#include "Foundation/Paths.h"

namespace tavrelo::app {

void CaptureController::setTestCapture(TestCaptureState state) {
    if (state == testCapture_) return;
    testCapture_ = std::move(state);
    Q_EMIT testCaptureChanged();
}

void CaptureController::beginTestCapture() {
    setTestCapture(TestCaptureState::waiting());
    applyPreferences();
    const std::stop_token stop = testTimeout_.renew();
    track(repeatEvery(QPointer(this), &Timing::testTimeout, stop, [](CaptureController& self) {
        if (self.testCapture_.is(TestCaptureState::Kind::waiting)) {
            self.setTestCapture(TestCaptureState::timedOut());
            self.applyPreferences();
        }
        return false;
    }));
}

void CaptureController::completeTestCapture(const CaptureRecord& record) {
    setTestCapture(TestCaptureState::succeeded(paths::lastComponent(record.original().path())));
    testTimeout_.cancel();
    applyPreferences();
}

} // namespace tavrelo::app
