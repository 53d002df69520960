#pragma once
// Starts the text-recognition warm-up when a tab whose image has loaded is
// first selected: before any recognition can be asked for, yet never at a
// launch that only opens the editor with nothing in it. When the editor window
// closes the model is let go again (a program that sits in the background all
// day keeps no recogniser for a window nobody sees), and the next shown and
// loaded tab warms it up once more.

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
    void releaseIfClosed();

    EditorModel& editor_;
    EditorRecognition& recognition_;
    bool started_ = false;
};

} // namespace tavrelo::app
