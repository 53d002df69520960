// Text recognition and redaction: the runs and their state are the
// RecognitionState's; the model picks what they run on (the selected tab's
// image and document) and is their way to the edit gateway and the error
// message.

#include "Editor/EditorModel.h"

#include "Platform/Clipboard.h"
#include "Foundation/MainThread.h"

namespace tavrelo::app {

RecognitionState::Notify EditorModel::recognitionNotify() {
    return {
        .isRecognizingTextChanged = [this] { Q_EMIT isRecognizingTextChanged(); },
        .recognizedTextChanged = [this] { Q_EMIT recognizedTextChanged(); },
        .isFindingSensitiveDataChanged = [this] { Q_EMIT isFindingSensitiveDataChanged(); },
        .sensitiveDataNoticeChanged = [this] { Q_EMIT sensitiveDataNoticeChanged(); },
    };
}

RecognitionState::Host EditorModel::recognitionHost() {
    return {
        .selectedTab = [this] { return selectedID_; },
        .editTab = [this](const Uuid& tab,
                          const std::function<void(AnnotationSession&)>& change) { editTab(tab, change); },
        .failed = [this](QString message) { setErrorMessage(std::move(message)); },
        .copy = [this](const QString& text) { services_.clipboard.setText(text); },
    };
}

void EditorModel::setErrorMessage(QString message) {
    if (errorMessage_ == message) return;
    errorMessage_ = std::move(message);
    Q_EMIT errorMessageChanged();
}

void EditorModel::recognizeText(std::optional<Rect> region) {
    assertMainThread();
    const QImage image = currentImage();
    const AnnotationSession* session = currentSession();
    if (image.isNull() || !session) return;
    recognition_.recognizeText(image, session->document(), region);
}

void EditorModel::redactSensitiveData() {
    assertMainThread();
    if (!selectedID_) return;
    const Uuid tab = *selectedID_;
    const QImage image = currentImage();
    const AnnotationSession* session = currentSession();
    if (image.isNull() || !session) return;
    recognition_.redactSensitiveData(tab, image, session->document());
}

} // namespace tavrelo::app
