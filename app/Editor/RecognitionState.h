#pragma once
// The state of text recognition and redaction behind the editor model: one
// run of each at a time, a newer one dropping the older one's result. The
// recognised text goes to the clipboard (through `Host`) and to
// `recognizedText`; a
// redaction covers what it found with black boxes, as one edit of the tab
// it ran on, and says what it covered in `sensitiveDataNotice`. Neither the
// text nor what was found is ever logged.
//
// Main thread only. A plain part of EditorModel: each change is reported
// through the matching callback of `Notify`, which the model turns into its
// signal, and whatever it needs of the editor comes through `Host`.
// Destroying it stops both runs; a result arriving after that is dropped.

#include "Editor/UuidMetaType.h"

// moc never sees this header, but the JSON library's headers are kept out of
// what it may include all the same.
#ifndef Q_MOC_RUN
#include "Editing/AnnotationSession.h"
#include "Editor/EditorTypes.h"
#include "Recognition/RecognizedText.h"
#endif

#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavrelo::app {

class EditorRecognition;

class RecognitionState {
public:
    /// Called after the field of the same name changed.
    struct Notify {
        std::function<void()> isRecognizingTextChanged = [] {};
        std::function<void()> recognizedTextChanged = [] {};
        std::function<void()> isFindingSensitiveDataChanged = [] {};
        std::function<void()> sensitiveDataNoticeChanged = [] {};
    };
    /// What a run needs of the editor when its result arrives.
    struct Host {
        /// The tab shown now, if any.
        std::function<std::optional<Uuid>()> selectedTab = [] { return std::nullopt; };
        /// The edit gateway of tab `tab`.
        std::function<void(const Uuid& tab, const std::function<void(AnnotationSession&)>& change)> editTab =
            [](const Uuid&, const std::function<void(AnnotationSession&)>&) {};
        /// A run failed; the message is for the user.
        std::function<void(QString message)> failed = [](QString) {};
        /// Puts recognised text on the clipboard.
        std::function<void(const QString& text)> copy = [](const QString&) {};
    };

    RecognitionState(EditorRecognition& recognition, Notify notify, Host host);
    ~RecognitionState();
    RecognitionState(const RecognitionState&) = delete;
    RecognitionState& operator=(const RecognitionState&) = delete;

    bool isRecognizingText() const { return isRecognizingText_; }
    const std::optional<TextRecognitionPresentation>& recognizedText() const { return recognizedText_; }
    /// Always notifies.
    void clearRecognizedText();
    bool isFindingSensitiveData() const { return isFindingSensitiveData_; }
    const std::optional<QString>& sensitiveDataNotice() const { return sensitiveDataNotice_; }
    void clearSensitiveDataNotice();

    /// Recognises the text of `image` flattened with `document` (of `region`,
    /// in image pixels; none = whole image).
    void recognizeText(QImage image, AnnotationDocument document, std::optional<Rect> region);
    /// Finds the sensitive data of `image` flattened with `document` and
    /// covers it on tab `tab`, while that tab is still the one shown.
    void redactSensitiveData(Uuid tab, QImage image, AnnotationDocument document);
    /// The notice telling what a redaction covered.
    static QString sensitiveSummary(const std::vector<SensitiveRegion>& regions);

private:
    QCoro::Task<void> runRecognition(QImage image, AnnotationDocument document, std::optional<QRectF> region,
                                     std::stop_token stop);
    QCoro::Task<void> runRedaction(Uuid tab, QImage image, AnnotationDocument document, std::stop_token stop);
    void setIsRecognizingText(bool value);
    void setIsFindingSensitiveData(bool value);
    void setSensitiveDataNotice(std::optional<QString> notice);

    EditorRecognition& recognition_;
    Notify notify_;
    Host host_;
    bool isRecognizingText_ = false;
    std::optional<TextRecognitionPresentation> recognizedText_;
    bool isFindingSensitiveData_ = false;
    std::optional<QString> sensitiveDataNotice_;
    std::stop_source recognitionStop_;
    std::stop_source sensitiveStop_;
    /// Expires with this object: a run that resumes after it does nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace tavrelo::app
