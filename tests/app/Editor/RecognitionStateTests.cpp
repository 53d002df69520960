// Text recognition and redaction: the recognition state on its own, over a
// recogniser the test answers, and through the editor model.

#include "EditorModelHarness.h"

#include "Editor/RecognitionState.h"

#include "Rendering/AnnotationRenderer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavrelo::test {
namespace {

using Kind = SensitiveDataKind;

// The texts come by value so that each can be moved into its line. All lines share one 10 by 10
// box, so use this only where positions do not matter.
RecognizedText linesOf(std::vector<std::string> texts) {
    RecognizedText result;
    for (std::string& t : texts) result.lines.push_back({Text(std::move(t)), QRectF(0, 0, 10, 10), 1});
    return result;
}

SensitiveRegion region(Kind kind, int x, int y, int w = 50, int h = 12) {
    return {kind, QRect(x, y, w, h)};
}

/// Restores the default locale a test changed.
struct LocaleGuard {
    // A default-constructed QLocale copies the current default, so the guard must be made before
    // the test calls setDefault; made later, it would save and restore the changed one.
    QLocale saved;
    ~LocaleGuard() { QLocale::setDefault(saved); }
};

// The session is dereferenced unchecked, so the tab must already have one. The reference points
// into the session's document; fetch it again after an edit or an undo.
const std::vector<Annotation>& annotationsOf(const app::EditorModel& model, const Uuid& id) {
    return *model.session(id)->document().annotations;
}

/// A recognition state whose host is recorded: the tab it shows (set by the
/// test), the edits asked of it, the failures and the copied texts.
struct RecognitionRig {
    FakeEditorRecognition recognition;
    Uuid tab = Uuid::random();
    // Starts out as the tab the redaction runs on, so it must be declared after tab. A test
    // assigns another id to act as if the user had switched away.
    std::optional<Uuid> shown = tab;
    AnnotationSession session{AnnotationDocument(Size{100, 80})};
    std::vector<Uuid> editedTabs;
    std::vector<QString> failures;
    std::vector<QString> copied;
    // Reading a missing key with [] gives 0, which lets a test check that a signal never fired. It
    // also inserts the key, so do no such reads between copying the whole map and comparing it.
    std::map<std::string, int> notified;
    // Declared last, so the callbacks find the other members already built and the state is
    // destroyed before them. It is optional so that a test can end it early. The callbacks capture
    // this, so the rig must stay where it was made.
    std::optional<app::RecognitionState> state{
        std::in_place, recognition,
        app::RecognitionState::Notify{
            .isRecognizingTextChanged = [this] { ++notified["recognizing"]; },
            .recognizedTextChanged = [this] { ++notified["text"]; },
            .isFindingSensitiveDataChanged = [this] { ++notified["finding"]; },
            .sensitiveDataNoticeChanged = [this] { ++notified["notice"]; },
        },
        app::RecognitionState::Host{
            .selectedTab = [this] { return shown; },
            .editTab =
                [this](const Uuid& t, const std::function<void(AnnotationSession&)>& change) {
                    // Records the tab asked for, then runs the change on the rig's one session
                    // whichever tab that is; a test must look at editedTabs to know where the edit
                    // was aimed.
                    editedTabs.push_back(t);
                    change(session);
                },
            .failed = [this](QString message) { failures.push_back(std::move(message)); },
            .copy = [this](const QString& text) { copied.push_back(text); },
        }};

    static QImage picture() {
        // Same size as the session's document, 100 by 80. A new QImage has undefined pixels, hence
        // the fill.
        QImage image(100, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    void recognize(std::optional<Rect> region = std::nullopt) {
        state->recognizeText(picture(), session.document(), region);
    }
    void redact() { state->redactSensitiveData(tab, picture(), session.document()); }
    // The order matters: the state goes first, so cancelling the calls that are still open finds
    // no live state to report to. The last settle runs what is left while the members that the
    // callbacks use still exist.
    ~RecognitionRig() {
        state.reset();
        recognition.cancelAll();
        settle();
    }
};

TEST(RecognitionState, TextGoesToTheClipboardOnlyWhenThereIsSomeAndAFailureToTheHost) {
    struct Case {
        const char* name;
        Expected<RecognizedText, TextRecognitionError> result;
        std::vector<QString> copied;
        // Three states are told apart here: no sheet, a sheet with empty text, and a sheet with
        // text.
        std::optional<QString> sheet; ///< the sheet's text, none for no sheet
        std::vector<QString> failures;
    };
    // An empty region counts as finding no text rather than as a failure: it shows an empty sheet,
    // copies nothing and reports nothing to the host.
    const std::vector<Case> cases = {
        {"two lines", linesOf({"a", "b"}), {QStringLiteral("a\nb")}, QStringLiteral("a\nb"), {}},
        {"no text", RecognizedText{}, {}, QString(), {}},
        {"empty region", unexpected(TextRecognitionError::emptyRegion()), {}, QString(), {}},
        {"failure",
         unexpected(TextRecognitionError::failed("boom")),
         {},
         std::nullopt,
         {QStringLiteral("Text could not be recognized in this image.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecognitionRig r;
        r.recognize(Rect(1, 2, 30, 40));
        EXPECT_TRUE(r.state->isRecognizingText());
        ASSERT_EQ(r.recognition.textCalls.size(), 1u);
        EXPECT_EQ(r.recognition.textCalls[0].region, QRectF(1, 2, 30, 40));
        r.recognition.answerText(c.result);
        // The answer reaches the state only once the pending work has run, so every check of the
        // outcome comes after this.
        settle();
        EXPECT_FALSE(r.state->isRecognizingText());
        // One notification when the run starts and one when it ends, whatever the outcome.
        EXPECT_EQ(r.notified["recognizing"], 2);
        EXPECT_EQ(r.copied, c.copied);
        EXPECT_EQ(r.failures, c.failures);
        if (c.sheet) {
            ASSERT_TRUE(r.state->recognizedText());
            EXPECT_EQ(r.state->recognizedText()->text, *c.sheet);
            EXPECT_EQ(r.state->recognizedText()->copied, !c.copied.empty());
            EXPECT_EQ(r.notified["text"], 1);
        } else {
            EXPECT_FALSE(r.state->recognizedText());
            EXPECT_EQ(r.notified["text"], 0);
        }
        r.state->clearRecognizedText();
        EXPECT_FALSE(r.state->recognizedText());
        // With a sheet, the result and the clearing give 2. After the failure no sheet was shown,
        // so the clearing alone gives 1.
        EXPECT_EQ(r.notified["text"], c.sheet ? 2 : 1) << "clearing always notifies";
    }
}

TEST(RecognitionState, ARedactionEditsTheTabItRanOnOnlyWhileThatTabIsShown) {
    for (const bool stillShown : {true, false}) {
        SCOPED_TRACE(stillShown);
        RecognitionRig r;
        r.redact();
        EXPECT_TRUE(r.state->isFindingSensitiveData());
        // The switch happens after the run has begun, so the shown tab has to be compared when the
        // result arrives, not when the run starts.
        if (!stillShown) r.shown = Uuid::random();
        const std::vector<SensitiveRegion> found = {region(Kind::email, 1, 1), region(Kind::iban, 5, 30)};
        r.recognition.answerRegions(found);
        settle();
        EXPECT_FALSE(r.state->isFindingSensitiveData());
        if (stillShown) {
            // Two regions, but one edit: the state asks the host once and adds both boxes inside
            // that call.
            EXPECT_EQ(r.editedTabs, std::vector<Uuid>{r.tab});
            EXPECT_EQ(r.session.document().annotations->size(), 2u);
            EXPECT_EQ(r.state->sensitiveDataNotice(), app::RecognitionState::sensitiveSummary(found));
        } else {
            EXPECT_TRUE(r.editedTabs.empty());
            EXPECT_FALSE(r.state->sensitiveDataNotice());
        }
        r.state->clearSensitiveDataNotice();
        EXPECT_FALSE(r.state->sensitiveDataNotice());
        // Setting the notice and clearing it make 2. When the result was dropped there was no
        // notice to clear, and unlike clearing the recognized text, clearing nothing here stays
        // silent.
        EXPECT_EQ(r.notified["notice"], stillShown ? 2 : 0);
    }
}

TEST(RecognitionState, DestroyingTheStateStopsBothRunsAndDropsTheirResults) {
    RecognitionRig r;
    r.recognize();
    r.redact();
    ASSERT_EQ(r.recognition.textCalls.size(), 1u);
    ASSERT_EQ(r.recognition.regionsCalls.size(), 1u);
    // Taken after both runs have started, so the notifications for their flags going on are
    // already in it and any difference later comes from the late answers.
    const auto notifiedBefore = r.notified;
    r.state.reset();
    // The fake keeps each call's stop token, which shows that destroying the state itself asks the
    // running work to stop.
    EXPECT_TRUE(r.recognition.textCalls[0].stop.stop_requested());
    EXPECT_TRUE(r.recognition.regionsCalls[0].stop.stop_requested());
    // Answers that come in spite of the stop request must be ignored as well; work may already be
    // past the point where it looks at the token.
    r.recognition.answerText(linesOf({"late"}));
    r.recognition.answerRegions(std::vector<SensitiveRegion>{region(Kind::email, 1, 1)});
    settle();
    EXPECT_EQ(r.notified, notifiedBefore);
    EXPECT_TRUE(r.copied.empty());
    EXPECT_TRUE(r.editedTabs.empty());
}

// Through the editor model.

TEST(EditorRecognition, AQuickSecondRequestDropsTheFirstResultAndKeepsTheFlagUntilItsOwn) {
    // Runs are told apart here by answering them late: both requests are open at once, and the
    // earlier one is answered first. Its text must not show, and its end must not switch off the
    // flag, which by then belongs to the second run.
    EditorHarness h;
    h.loadedCapture(10);
    QSignalSpy flag(h.model.get(), &app::EditorModel::isRecognizingTextChanged);
    QSignalSpy shown(h.model.get(), &app::EditorModel::recognizedTextChanged);

    h.model->recognizeText(Rect(1, 2, 30, 40));
    h.model->recognizeText(std::nullopt);
    ASSERT_EQ(h.recognition.textCalls.size(), 2u);
    // Starting a new run asks the one before it to stop, and the new one has its own token that is
    // not touched.
    EXPECT_TRUE(h.recognition.textCalls[0].stop.stop_requested());
    EXPECT_FALSE(h.recognition.textCalls[1].stop.stop_requested());
    EXPECT_EQ(h.recognition.textCalls[0].region, QRectF(1, 2, 30, 40));
    EXPECT_EQ(h.recognition.textCalls[1].region, std::nullopt);
    EXPECT_EQ(h.recognition.textCalls[0].image.size(), QSize(800, 600));

    // The first answers after the second started, with text: dropped.
    h.recognition.answerText(linesOf({"first"}));
    settle();
    EXPECT_TRUE(h.model->isRecognizingText());
    EXPECT_EQ(shown.count(), 0);

    h.recognition.answerText(linesOf({"second"}));
    settle();
    EXPECT_FALSE(h.model->isRecognizingText());
    EXPECT_EQ(flag.count(), 2); // on once, off once
    // Fatal on failure, because the next line dereferences the recognized text.
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(h.model->recognizedText()->text, "second");
}

TEST(EditorRecognition, EachOutcomeShowsCopiesOrReportsAsItShould) {
    struct Case {
        const char* name;
        Expected<RecognizedText, TextRecognitionError> result;
        std::optional<QString> sheet; ///< the sheet's text, none for no sheet
        bool copied;
        // What the clipboard holds at the end: the text from before when nothing was copied.
        QString clipboard;
        std::optional<QString> error;
        std::vector<std::string> appLog;
    };
    const QString earlier = QStringLiteral("earlier");
    const std::vector<Case> cases = {
        {"two lines", linesOf({"a", "b"}), QStringLiteral("a\nb"), true, QStringLiteral("a\nb"), {}, {}},
        {"no text", RecognizedText{}, QString(), false, earlier, {}, {}},
        {"empty region", unexpected(TextRecognitionError::emptyRegion()), QString(), false, earlier, {}, {}},
        {"failure",
         unexpected(TextRecognitionError::failed("boom")),
         std::nullopt,
         false,
         earlier,
         QStringLiteral("Text could not be recognized in this image."),
         {"Text recognition failed: boom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorHarness h;
        h.loadedCapture(10);
        // Seeds the clipboard, so that leaving it alone and overwriting it with an empty text give
        // different results.
        h.clipboard.setText(earlier);
        // Has to exist before the request, or the failure's log line would be written before
        // anyone collects it.
        LogCapture log;
        QSignalSpy shown(h.model.get(), &app::EditorModel::recognizedTextChanged);
        h.model->recognizeText(std::nullopt);
        h.recognition.answerText(c.result);
        settle();
        EXPECT_FALSE(h.model->isRecognizingText());
        if (c.sheet) {
            ASSERT_TRUE(h.model->recognizedText());
            EXPECT_EQ(h.model->recognizedText()->text, *c.sheet);
            EXPECT_EQ(h.model->recognizedText()->copied, c.copied);
            EXPECT_EQ(shown.count(), 1);
        } else {
            EXPECT_FALSE(h.model->recognizedText());
        }
        EXPECT_EQ(h.clipboard.text(), c.clipboard);
        // The user sees a general sentence, while the engine's own reason, "boom", goes only to
        // the log checked below.
        EXPECT_EQ(h.model->errorMessage(), c.error);
        EXPECT_EQ(log.messages("app"), c.appLog);
    }
}

TEST(EditorRecognition, EverySheetIsNewsEvenWithTheSameText) {
    EditorHarness h;
    h.loadedCapture(10);
    std::vector<Uuid> ids;
    for (int i = 0; i < 2; ++i) {
        h.model->recognizeText(std::nullopt);
        h.recognition.answerText(linesOf({"same"}));
        settle();
        ids.push_back(h.model->recognizedText()->id);
    }
    // The text is equal in both rounds, so the id is the only thing here that tells a new sheet
    // from the one before.
    EXPECT_NE(ids[0], ids[1]);
}

TEST(EditorRecognition, RedactionCoversEveryRegionInOneUndoStepAndSaysWhat) {
    LocaleGuard guard;
    // The notice below is built with the default locale, so the test fixes one instead of
    // depending on the machine's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EditorHarness h;
    const CaptureRecord tab = h.loadedCapture(10);
    h.addRectangle(); // an earlier annotation stays first
    const std::vector<SensitiveRegion> found = {region(Kind::email, 5, 5), region(Kind::phone, 5, 30),
                                                region(Kind::email, 5, 60, 80, 14), region(Kind::email, 100, 5)};
    h.model->redactSensitiveData();
    EXPECT_TRUE(h.model->isFindingSensitiveData());
    ASSERT_EQ(h.recognition.regionsCalls.size(), 1u);
    // The model has to hand the recogniser at least one language; which ones is left open.
    EXPECT_FALSE(h.recognition.regionsCalls[0].languages.empty());
    h.recognition.answerRegions(found);
    settle();

    EXPECT_FALSE(h.model->isFindingSensitiveData());
    const auto& annotations = annotationsOf(*h.model, tab.id());
    ASSERT_EQ(annotations.size(), 5u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The rectangle added earlier holds index 0, so the box for region i is at i + 1. Boxes
        // are appended in the order in which the regions were found.
        const Annotation& box = annotations[i + 1];
        const QRect& r = found[i].bounds;
        EXPECT_EQ(box.shape, AnnotationShape(AnnotationShape::Redaction{Rect(r.x(), r.y(), r.width(), r.height())}));
        // The boxes get a fixed look of their own, black and fully opaque with no outline width,
        // instead of the style that is set for the tools.
        EXPECT_EQ(box.style.strokeColor, RGBAColor::kBlack);
        EXPECT_EQ(box.style.fillColor, RGBAColor::kBlack);
        EXPECT_EQ(box.style.lineWidth, 0);
        EXPECT_EQ(box.style.opacity, 1);
        EXPECT_EQ(box.style.fontSize, 24);
    }
    // Found were email, phone, email and email: counts are added up by kind, not by position, and
    // each count picks the singular or the plural.
    EXPECT_EQ(h.model->sensitiveDataNotice(),
              QStringLiteral("Redacted 3 emails and 1 phone number. Check the image: you can undo with Ctrl+Z."));
    h.model->undo();
    // One undo takes all four boxes away, from 5 annotations to 1, and leaves the rectangle that
    // was there before.
    EXPECT_EQ(annotationsOf(*h.model, tab.id()).size(), 1u);
}

TEST(EditorRecognition, ARedactionResultForATabNoLongerSelectedIsDropped) {
    EditorHarness h;
    const CaptureRecord first = h.addCapture(10);
    const CaptureRecord second = h.addCapture(20);
    h.reload();
    // Both tabs are selected once so that each has a session, which the checks at the end
    // dereference. The first is selected last, because the redaction runs on the selected tab.
    h.selectLoaded(second.id());
    h.selectLoaded(first.id());
    h.idle();
    h.model->redactSensitiveData();
    // The selection moves while the run is open. The result must land in neither tab: not in the
    // first, which is no longer shown, and not in the second, whose image was never searched.
    h.model->select(second.id());
    h.recognition.answerRegions(std::vector<SensitiveRegion>{region(Kind::iban, 1, 1)});
    settle();
    EXPECT_FALSE(h.model->isFindingSensitiveData());
    EXPECT_FALSE(h.model->sensitiveDataNotice());
    EXPECT_TRUE(annotationsOf(*h.model, first.id()).empty());
    EXPECT_TRUE(annotationsOf(*h.model, second.id()).empty());
}

TEST(EditorRecognition, NothingFoundSaysSoWithoutAnUndoStepAndANewRunClearsTheNotice) {
    EditorHarness h;
    const CaptureRecord tab = h.loadedCapture(10);
    h.model->redactSensitiveData();
    h.recognition.answerRegions(std::vector<SensitiveRegion>{});
    settle();
    EXPECT_EQ(h.model->sensitiveDataNotice(),
              QStringLiteral("No sensitive data found. You can still redact anything by hand (X)."));
    // An edit without boxes would still leave a step that undoes nothing visible, so none may be
    // made.
    EXPECT_FALSE(h.model->session(tab.id())->canUndo());

    h.model->redactSensitiveData();
    // Checked before the answer: the old notice goes when the run starts, so it cannot be read as
    // the result of the new one.
    EXPECT_FALSE(h.model->sensitiveDataNotice());
    h.recognition.answerRegions(unexpected(TextRecognitionError::failed("no engine")));
    settle();
    EXPECT_FALSE(h.model->isFindingSensitiveData());
    // A failed redaction reports the same sentence as a failed text recognition, and the flag
    // still goes off.
    EXPECT_EQ(h.model->errorMessage(), QStringLiteral("Text could not be recognized in this image."));
}

TEST(EditorRecognition, SummaryCountsKindsInTheirFixedOrderInTheLocalesList) {
    LocaleGuard guard;
    struct Case {
        QLocale locale;
        std::vector<SensitiveRegion> regions;
        // Only the list part of the sentence; the loop puts it into the full one.
        const char* list;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    // The regions are given out of order on purpose. Card, phone, card, email, phone still comes
    // out as email, phone numbers, card numbers. Two regions with the same rectangle count as two,
    // since nothing is merged. The American and C locales put a comma before the last "and", the
    // British one does not.
    const std::vector<Case> cases = {
        {us, {region(Kind::secret, 0, 0)}, "1 key or token"},
        {us, {region(Kind::ipAddress, 0, 0), region(Kind::ipAddress, 0, 0)}, "2 IP addresses"},
        {us, {region(Kind::iban, 0, 0), region(Kind::email, 0, 0)}, "1 email and 1 IBAN"},
        {us,
         {region(Kind::card, 0, 0), region(Kind::phone, 0, 0), region(Kind::card, 0, 0), region(Kind::email, 0, 0),
          region(Kind::phone, 0, 0)},
         "1 email, 2 phone numbers, and 2 card numbers"},
        {uk,
         {region(Kind::card, 0, 0), region(Kind::phone, 0, 0), region(Kind::email, 0, 0)},
         "1 email, 1 phone number and 1 card number"},
        {QLocale::c(),
         {region(Kind::secret, 0, 0), region(Kind::phone, 0, 0), region(Kind::email, 0, 0)},
         "1 email, 1 phone number, and 1 key or token"},
    };
    for (const Case& c : cases) {
        // The summary takes no locale argument; it uses the default one at the time of the call,
        // so this must come first.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(
            app::RecognitionState::sensitiveSummary(c.regions),
            QStringLiteral("Redacted %1. Check the image: you can undo with Ctrl+Z.").arg(QString::fromUtf8(c.list)));
    }
}

TEST(EditorRecognitionWithTesseract, RedactsTheMailAndTheIbanAndCopiesTheText) {
    LocaleGuard guard;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Made before the harness, so it outlives the model.
    app::CoreEditorRecognition real;
    EditorHarness h;
    // Ends the harness's model before the new one is built. Assigning alone would construct the
    // second while the first was still alive, with both working on the same history and drafts.
    h.model.reset();
    h.model = std::make_unique<app::EditorModel>(h.history, h.drafts, h.preferences,
                                                 app::EditorServices{.sleeper = h.sleeper,
                                                                     .images = h.images.source(),
                                                                     .thumbnailPool = h.thumbnailPool,
                                                                     .fileDialogs = h.dialogs,
                                                                     .bookmarks = h.bookmarks,
                                                                     .recognition = real,
                                                                     .clipboard = h.clipboard});
    h.model->windowDidShow();
    const CaptureRecord tab = h.loadedCapture(10, 1000, 240);
    // The text is drawn by the core renderer, as annotations the recogniser flattens.
    AnnotationStyle style = AnnotationStyle::kDefault;
    style.strokeColor = RGBAColor::kBlack;
    style.fontSize = 32;
    // The two lines start 100 apart, far more than one line of this font size is high, so a box
    // can be matched to its line by its vertical position.
    const std::vector<std::pair<QString, Point>> lines = {{"Mail jane.doe@example.com", {20, 20}},
                                                          {"IBAN GB82 WEST 1234 5698 7654 32", {20, 120}}};
    std::vector<Rect> frames;
    for (const auto& [string, at] : lines) {
        // Measured with the same size, 32, as the style above. If the two differ, the frames no
        // longer match the drawn text and the position checks below lose their meaning.
        frames.push_back(Rect(at, AnnotationRenderer::textSize(string, 32)));
        const Annotation text = annotation(textBox(frames.back(), Text(string.toStdString())), style);
        h.model->edit([&](AnnotationSession& s) {
            s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(text); });
        });
    }

    h.model->redactSensitiveData();
    // Real recognition takes its own time, so the test waits for the flag instead of settling
    // once.
    ASSERT_TRUE(runUntil([&] { return !h.model->isFindingSensitiveData(); }));
    // Stops here when the engine itself failed, so that this is not mistaken for boxes in the
    // wrong place.
    ASSERT_FALSE(h.model->errorMessage());
    const auto& annotations = annotationsOf(*h.model, tab.id());
    ASSERT_EQ(annotations.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Indexes 0 and 1 are the drawn texts, so the redactions follow at 2 and 3, in the order
        // of the lines.
        const auto* box = std::get_if<AnnotationShape::Redaction>(&annotations[2 + i].shape.kind);
        ASSERT_NE(box, nullptr);
        const Rect& line = frames[i];
        // On its own line, and the line's first word ("Mail", "IBAN") stays readable.
        EXPECT_GE(box->rect.y + box->rect.height, line.y);
        EXPECT_LE(box->rect.y, line.y + line.height);
        EXPECT_GT(box->rect.x, line.x + 0.12 * line.width);
    }
    EXPECT_EQ(h.model->sensitiveDataNotice(),
              QStringLiteral("Redacted 1 email and 1 IBAN. Check the image: you can undo with Ctrl+Z."));
    h.model->undo();
    // Both boxes go in one step and the two texts stay. The undo is needed for the next part too:
    // with the boxes still in place the address would be covered when the text is read.
    EXPECT_EQ(annotationsOf(*h.model, tab.id()).size(), 2u);

    h.model->recognizeText(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return !h.model->isRecognizingText(); }));
    ASSERT_TRUE(h.model->recognizedText());
    EXPECT_TRUE(h.model->recognizedText()->copied);
    // Looks for the address only, because the rest of what the engine reads may vary in spacing or
    // line breaks.
    EXPECT_TRUE(h.model->recognizedText()->text.contains("jane.doe@example.com"));
    EXPECT_TRUE(h.clipboard.text().contains("jane.doe@example.com"));
}

} // namespace
} // namespace tavrelo::test
