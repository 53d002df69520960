#pragma once
// Starts the text-recognition warm-up when a tab whose image has loaded is
// first selected: before any recognition can be asked for, yet never at a
// launch that only opens the editor with nothing in it (which would load the
// recognition model for the whole run). Once per run.

#include <QObject>

namespace tavrelo::app {

class EditorModel;
class EditorRecognition;

class RecognitionWarmUp : public QObject {
    Q_OBJECT
public:
    RecognitionWarmUp(EditorModel& editor, EditorRecognition& recognition, QObject* parent = nullptr);

    bool started() const { return started_; }

private:
    void warmIfLoaded();

    EditorModel& editor_;
    EditorRecognition& recognition_;
    bool started_ = false;
};

} // namespace tavrelo::app
