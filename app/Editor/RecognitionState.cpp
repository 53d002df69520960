/*
 * Runs text recognition and redaction as two independent coroutines, each started by a public
 * method that first stops the earlier run of its kind. The start raises a busy flag, the
 * recogniser works on the image and document, and the resumed coroutine checks that it still
 * counts before it touches a member. Recognised text goes to the clipboard and `recognizedText_`,
 * while found regions become black boxes in one edit plus a notice. A stopped run leaves the flag
 * alone, since the newer run has raised it for itself.
 */
#include "Editor/RecognitionState.h"

#include "Editor/EditorServices.h"
#include "Editor/EditorShortcuts.h"
#include "Foundation/MainThread.h"
#include "Logging/Log.h"
#include "Recognition/RecognitionLanguages.h"
#include "Recognition/TextRecognizer.h"
#include "UI/Wording.h"

#include <QCoreApplication>
#include <QLocale>

#include <array>
#include <map>

namespace tavrelo::app {

namespace {

/// The texts keep the editor model's context, where their translations are.
QString editorText(const char* text) {
    return QCoreApplication::translate("tavrelo::app::EditorModel", text);
}

QString recognitionFailedMessage() {
    return editorText(QT_TR_NOOP("Text could not be recognized in this image."));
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
    // The kind's numeric value picks the row, so the rows must follow the enum's order and a new
    // kind needs a row here.
    const Phrases& p = phrases[static_cast<std::size_t>(kind)];
    return editorText(count == 1 ? p.one : p.many).replace(QStringLiteral("%lld"), QString::number(count));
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
    // `width()` counts pixels: x 10 to 19 gives 10, so the box reaches the last column, which
    // `right() - left()` would miss.
    const QRect& r = region.bounds;
    return Annotation(Uuid::random(), AnnotationShape::Redaction{Rect(r.x(), r.y(), r.width(), r.height())}, style);
}

} // namespace

RecognitionState::RecognitionState(EditorRecognition& recognition, Notify notify, Host host)
    : recognition_(recognition), notify_(std::move(notify)), host_(std::move(host)) {}

// The stops let running work end early; a result that still arrives is dropped because `alive_`
// expires with the members.
RecognitionState::~RecognitionState() {
    recognitionStop_.request_stop();
    sensitiveStop_.request_stop();
}

QString RecognitionState::sensitiveSummary(const std::vector<SensitiveRegion>& regions) {
    if (regions.empty())
        return editorText(QT_TR_NOOP("No sensitive data found. You can still redact anything by hand (X)."));
    // Counting first and then walking the kinds in their fixed order makes the wording independent
    // of the order of detection: email, IBAN, email gives "2 emails" and "1 IBAN", and kinds not
    // found are left out.
    std::map<SensitiveDataKind, qlonglong> counts;
    for (const SensitiveRegion& region : regions) ++counts[region.kind];
    QStringList phrases;
    for (SensitiveDataKind kind : allSensitiveDataKinds)
        if (const auto it = counts.find(kind); it != counts.end()) phrases << kindPhrase(kind, it->second);
    return Wording::text("Redacted %@. Check the image: you can undo with ⌘Z.",
                         {listLocale().createSeparatedList(phrases)},
                         EditorShortcuts::keys(EditorShortcuts::Command::undo));
}

void RecognitionState::clearRecognizedText() {
    assertMainThread();
    recognizedText_.reset();
    notify_.recognizedTextChanged();
}

void RecognitionState::clearSensitiveDataNotice() {
    assertMainThread();
    setSensitiveDataNotice(std::nullopt);
}

void RecognitionState::setIsRecognizingText(bool value) {
    if (isRecognizingText_ == value) return;
    isRecognizingText_ = value;
    notify_.isRecognizingTextChanged();
}

void RecognitionState::setIsFindingSensitiveData(bool value) {
    if (isFindingSensitiveData_ == value) return;
    isFindingSensitiveData_ = value;
    notify_.isFindingSensitiveDataChanged();
}

void RecognitionState::setSensitiveDataNotice(std::optional<QString> notice) {
    if (sensitiveDataNotice_ == notice) return;
    sensitiveDataNotice_ = std::move(notice);
    notify_.sensitiveDataNoticeChanged();
}

void RecognitionState::recognizeText(QImage image, AnnotationDocument document, std::optional<Rect> region) {
    assertMainThread();
    recognitionStop_.request_stop();
    // A stop source cannot be reset once stopped, so each run gets a fresh one; reusing the old
    // one would drop the new run at once.
    recognitionStop_ = std::stop_source();
    // Raised before the call below, as the coroutine runs within it up to its first suspension and
    // could otherwise lower the flag first.
    setIsRecognizingText(true);
    std::optional<QRectF> area;
    if (region) area = QRectF(region->x, region->y, region->width, region->height);
    (void)runRecognition(std::move(image), std::move(document), area, recognitionStop_.get_token());
}

QCoro::Task<void> RecognitionState::runRecognition(QImage image, AnnotationDocument document,
                                                   std::optional<QRectF> region, std::stop_token stop) {
    // A weak pointer in the coroutine's own frame outlives this object, so it can be asked after
    // the wait, when `this` may be gone.
    const std::weak_ptr<char> alive = alive_;
    EditorRecognition& recognition = recognition_;
    auto result = co_await recognition.recognizeFlattened(std::move(image), std::move(document), region, stop);
    if (!result && result.error().kind() == TextRecognitionError::Kind::cancelled) co_return;
    // A finished result can still arrive after a stop. The check for a live object comes first,
    // since the code below uses members, and a superseded run must not lower the flag the newer
    // one raised.
    if (alive.expired() || stop.stop_requested()) co_return;
    setIsRecognizingText(false);
    if (result) {
        const QString text = QString::fromStdString(result->string().str());
        // Empty text leaves the clipboard as it was, yet is still published, with `copied` false.
        if (!text.isEmpty()) host_.copy(text);
        recognizedText_ = TextRecognitionPresentation{Uuid::random(), text, !text.isEmpty()};
        notify_.recognizedTextChanged();
    } else if (result.error().kind() == TextRecognitionError::Kind::emptyRegion) {
        recognizedText_ = TextRecognitionPresentation{Uuid::random(), QString(), false};
        notify_.recognizedTextChanged();
    } else {
        qCCritical(Log::app(), "Text recognition failed: %s", result.error().reason().c_str());
        host_.failed(recognitionFailedMessage());
    }
}

void RecognitionState::redactSensitiveData(Uuid tab, QImage image, AnnotationDocument document) {
    assertMainThread();
    sensitiveStop_.request_stop();
    sensitiveStop_ = std::stop_source();
    setIsFindingSensitiveData(true);
    // Cleared at the start, so that a run that fails or ends on another tab leaves no notice from
    // the one before.
    setSensitiveDataNotice(std::nullopt);
    (void)runRedaction(tab, std::move(image), std::move(document), sensitiveStop_.get_token());
}

QCoro::Task<void> RecognitionState::runRedaction(Uuid tab, QImage image, AnnotationDocument document,
                                                 std::stop_token stop) {
    const std::weak_ptr<char> alive = alive_;
    EditorRecognition& recognition = recognition_;
    auto languages = TextRecognizer::recognitionLanguages(RecognitionLanguages::userPreferred());
    auto result =
        co_await recognition.findSensitiveData(std::move(image), std::move(document), std::move(languages), stop);
    if (!result && result.error().kind() == TextRecognitionError::Kind::cancelled) co_return;
    if (alive.expired() || stop.stop_requested()) co_return;
    // Lowered before the outcome is looked at, so a failure and a changed tab both end the busy
    // state too.
    setIsFindingSensitiveData(false);
    if (!result) {
        qCCritical(Log::app(), "Sensitive data detection failed: %s", result.error().reason().c_str());
        host_.failed(recognitionFailedMessage());
        co_return;
    }
    // A result for a tab no longer shown would cover what the user cannot see.
    if (host_.selectedTab() != tab) co_return;
    const std::vector<SensitiveRegion>& regions = *result;
    if (!regions.empty())
        host_.editTab(tab, [&regions](AnnotationSession& s) {
            // One `apply` takes all boxes. The regions are captured by reference from this
            // coroutine's frame, so the gateway has to call the function before it returns.
            s.apply([&regions](AnnotationDocument& d) {
                auto& annotations = d.annotations.mutate();
                for (const SensitiveRegion& region : regions) annotations.push_back(redactionBox(region));
            });
        });
    // Set for an empty result too, which then reads that nothing was found.
    setSensitiveDataNotice(sensitiveSummary(regions));
}

} // namespace tavrelo::app
