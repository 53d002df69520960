// Text recognition and redaction: the flattened image's text into the
// clipboard and the recognised-text sheet, and black boxes over the sensitive
// data found, as one undo step, with a notice of what they cover. Neither the
// text nor what was found is ever logged.

#include "Editor/EditorModel.h"

#include "Editor/EditorShortcuts.h"
#include "Platform/Clipboard.h"
#include "Foundation/MainThread.h"
#include "Logging/Log.h"
#include "Recognition/RecognitionLanguages.h"
#include "Recognition/TextRecognizer.h"
#include "UI/Wording.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>

#include <array>
#include <map>

namespace tavrelo::app {

namespace {

QString recognitionFailedMessage() {
    return EditorModel::tr("Text could not be recognized in this image.");
}

/// The phrase for `count` regions of `kind`; a count of 1 reads in the singular.
QString kindPhrase(SensitiveDataKind kind, qlonglong count) {
    struct Phrases {
        const char* one;
        const char* many;
    };
    static constexpr std::array<Phrases, 6> phrases{{
        {QT_TR_NOOP("%lld email"), QT_TR_NOOP("%lld emails")},
        {QT_TR_NOOP("%lld phone number"), QT_TR_NOOP("%lld phone numbers")},
        {QT_TR_NOOP("%lld card number"), QT_TR_NOOP("%lld card numbers")},
        {QT_TR_NOOP("%lld IBAN"), QT_TR_NOOP("%lld IBANs")},
        {QT_TR_NOOP("%lld key or token"), QT_TR_NOOP("%lld keys or tokens")},
        {QT_TR_NOOP("%lld IP address"), QT_TR_NOOP("%lld IP addresses")},
    }};
    const Phrases& p = phrases[static_cast<std::size_t>(kind)];
    return EditorModel::tr(count == 1 ? p.one : p.many).replace(QStringLiteral("%lld"), QString::number(count));
}

/// The locale lists are joined in: the default one, except that the "C"
/// locale (no language set) would join without "and", so English rules stand in.
QLocale listLocale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

Annotation redactionBox(const SensitiveRegion& region) {
    AnnotationStyle style;
    style.strokeColor = RGBAColor::kBlack;
    style.fillColor = RGBAColor::kBlack;
    style.lineWidth = 0;
    style.opacity = 1;
    style.fontSize = 24;
    const QRect& r = region.bounds;
    return Annotation(Uuid::random(), AnnotationShape::Redaction{Rect(r.x(), r.y(), r.width(), r.height())}, style);
}

} // namespace

QString EditorModel::sensitiveSummary(const std::vector<SensitiveRegion>& regions) {
    if (regions.empty()) return tr("No sensitive data found. You can still redact anything by hand (X).");
    std::map<SensitiveDataKind, qlonglong> counts;
    for (const SensitiveRegion& region : regions) ++counts[region.kind];
    QStringList phrases;
    for (SensitiveDataKind kind : allSensitiveDataKinds)
        if (const auto it = counts.find(kind); it != counts.end()) phrases << kindPhrase(kind, it->second);
    return Wording::text("Redacted %@. Check the image: you can undo with ⌘Z.",
                         {listLocale().createSeparatedList(phrases)},
                         EditorShortcuts::keys(EditorShortcuts::Command::undo));
}

void EditorModel::setIsRecognizingText(bool value) {
    if (isRecognizingText_ == value) return;
    isRecognizingText_ = value;
    Q_EMIT isRecognizingTextChanged();
}

void EditorModel::setIsFindingSensitiveData(bool value) {
    if (isFindingSensitiveData_ == value) return;
    isFindingSensitiveData_ = value;
    Q_EMIT isFindingSensitiveDataChanged();
}

void EditorModel::setSensitiveDataNotice(std::optional<QString> notice) {
    if (sensitiveDataNotice_ == notice) return;
    sensitiveDataNotice_ = std::move(notice);
    Q_EMIT sensitiveDataNoticeChanged();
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
    recognitionStop_.request_stop();
    recognitionStop_ = std::stop_source();
    setIsRecognizingText(true);
    std::optional<QRectF> area;
    if (region) area = QRectF(region->x, region->y, region->width, region->height);
    (void)runRecognition(image, session->document(), area, recognitionStop_.get_token());
}

QCoro::Task<void> EditorModel::runRecognition(QImage image, AnnotationDocument document, std::optional<QRectF> region,
                                              std::stop_token stop) {
    QPointer<EditorModel> self(this);
    EditorRecognition& recognition = services_.recognition;
    auto result = co_await recognition.recognizeFlattened(std::move(image), std::move(document), region, stop);
    if (!result && result.error().kind() == TextRecognitionError::Kind::cancelled) co_return;
    if (!self || stop.stop_requested()) co_return;
    setIsRecognizingText(false);
    if (result) {
        const QString text = QString::fromStdString(result->string().str());
        if (!text.isEmpty()) services_.clipboard.setText(text);
        recognizedText_ = TextRecognitionPresentation{Uuid::random(), text, !text.isEmpty()};
        Q_EMIT recognizedTextChanged();
    } else if (result.error().kind() == TextRecognitionError::Kind::emptyRegion) {
        recognizedText_ = TextRecognitionPresentation{Uuid::random(), QString(), false};
        Q_EMIT recognizedTextChanged();
    } else {
        qCCritical(Log::app(), "Text recognition failed: %s", result.error().reason().c_str());
        setErrorMessage(recognitionFailedMessage());
    }
}

void EditorModel::redactSensitiveData() {
    assertMainThread();
    if (!selectedID_) return;
    const Uuid tab = *selectedID_;
    const QImage image = currentImage();
    const AnnotationSession* session = currentSession();
    if (image.isNull() || !session) return;
    sensitiveStop_.request_stop();
    sensitiveStop_ = std::stop_source();
    setIsFindingSensitiveData(true);
    setSensitiveDataNotice(std::nullopt);
    (void)runRedaction(tab, image, session->document(), sensitiveStop_.get_token());
}

QCoro::Task<void> EditorModel::runRedaction(Uuid tab, QImage image, AnnotationDocument document, std::stop_token stop) {
    QPointer<EditorModel> self(this);
    EditorRecognition& recognition = services_.recognition;
    auto languages = TextRecognizer::recognitionLanguages(RecognitionLanguages::userPreferred());
    auto result =
        co_await recognition.findSensitiveData(std::move(image), std::move(document), std::move(languages), stop);
    if (!result && result.error().kind() == TextRecognitionError::Kind::cancelled) co_return;
    if (!self || stop.stop_requested()) co_return;
    setIsFindingSensitiveData(false);
    if (!result) {
        qCCritical(Log::app(), "Sensitive data detection failed: %s", result.error().reason().c_str());
        setErrorMessage(recognitionFailedMessage());
        co_return;
    }
    // A result for a tab no longer shown would cover what the user cannot see.
    if (selectedID_ != tab) co_return;
    const std::vector<SensitiveRegion>& regions = *result;
    if (!regions.empty())
        editTab(tab, [&regions](AnnotationSession& s) {
            s.apply([&regions](AnnotationDocument& d) {
                auto& annotations = d.annotations.mutate();
                for (const SensitiveRegion& region : regions) annotations.push_back(redactionBox(region));
            });
        });
    setSensitiveDataNotice(sensitiveSummary(regions));
}

} // namespace tavrelo::app
