/*
 * Turns three editor signals into paired warmUp and release calls. The flag started_ keeps the
 * pairing: repeated signals after a warm-up do nothing, and a close without a warm-up releases
 * nothing.
 */
#include "App/RecognitionWarmUp.h"

#include "Editor/EditorModel.h"
#include "Editor/EditorServices.h"

namespace tavrelo::app {

RecognitionWarmUp::RecognitionWarmUp(EditorModel& editor, EditorRecognition& recognition, QObject* parent)
    : QObject(parent), editor_(editor), recognition_(recognition) {
    // The selected tab's image may still be loading when it is selected.
    connect(&editor_, &EditorModel::selectedIDChanged, this, &RecognitionWarmUp::warmIfLoaded);
    connect(&editor_, &EditorModel::loadStateChanged, this, &RecognitionWarmUp::warmIfLoaded);
    connect(&editor_, &EditorModel::windowShownChanged, this, &RecognitionWarmUp::releaseIfClosed);
}

void RecognitionWarmUp::warmIfLoaded() {
    if (started_ || editor_.currentLoadState() != ImageLoadState::loaded) return;
    started_ = true;
    recognition_.warmUp();
}

// The signal reports a change either way, so the window's state is asked before letting go.
void RecognitionWarmUp::releaseIfClosed() {
    if (editor_.isWindowShown() || !started_) return;
    started_ = false;
    recognition_.release();
}

} // namespace tavrelo::app
